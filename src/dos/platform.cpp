#include "dos/platform.h"

#include "dos/mime/decoder.h"
#include "dos/uu/uu_encoder.h"

namespace dos {

void RegisterStandardCommands(Interpreter& interpreter, CodePage page) {
  RegisterBuiltinCommands(interpreter);
  interpreter.Register(
      "uudeview", 4,
      [page](CommandContext& context, const std::vector<std::string>& args) {
        mime::DecoderCommand(context, args, page);
      });
  interpreter.Register("uuenview", 4, uu::EncoderCommand);
}

}  // namespace dos
