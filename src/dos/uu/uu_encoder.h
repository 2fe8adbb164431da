// The UU encoder, run as "uuenview -u FILE -od DIR": writes DIR\BASE.001
// (BASE being FILE's name before its first dot) holding "begin 644 NAME",
// the data in standard uuencoding (45 bytes a line, a backquote for zero),
// a backquote line and "end", every line ended by CR LF. Streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/commands/interpreter.h"
#include "dos/file_system.h"

namespace dos::uu {

// Encodes all of `input` as a UU block named `name` into `output`.
void UuEncode(ReadStream& input, std::string_view name, WriteStream& output);

// The "uuenview" command: uuenview -u FILE -od DIR.
void EncoderCommand(CommandContext& context,
                    const std::vector<std::string>& args);

}  // namespace dos::uu
