/*
 * Gives an interpreter its built-in commands first, then ties the MIME decoder and uuencoder
 * functions to command names.
 */
#include "dos/platform.h"

#include "dos/mime/decoder.h"
#include "dos/uu/uu_encoder.h"

namespace dos {

void RegisterStandardCommands(Interpreter& interpreter) {
  RegisterBuiltinCommands(interpreter);
  interpreter.Register("uudeview", 4, mime::DecoderCommand);
  interpreter.Register("uuenview", 4, uu::EncoderCommand);
}

}  // namespace dos
