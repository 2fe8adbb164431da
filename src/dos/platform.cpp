#include "dos/platform.h"

#include "dos/mime/decoder.h"
#include "dos/uu/uu_encoder.h"

namespace dos {

void RegisterStandardCommands(Interpreter& interpreter, CodePage page,
                              std::vector<std::string>* not_decoded) {
  RegisterBuiltinCommands(interpreter);
  interpreter.Register(
      "uudeview", 4,
      [page, not_decoded](CommandContext& context,
                          const std::vector<std::string>& args) {
        mime::DecoderCommand(context, args, page, not_decoded);
      });
  interpreter.Register("uuenview", 4, uu::EncoderCommand);
}

}  // namespace dos
