// Decoders and encoders of the tests' own, written apart from the program's
// code, for the Windows build: there the tests cannot run the Linux
// programs (sharutils' uudecode, Python, coreutils' base64) that check the
// program's bytes on Linux, so they check against these instead. Each
// follows its standard as plainly as it can, with no shortcut of the
// program's.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The bytes of the first UU block in `text` ("begin MODE NAME" to "end",
// lines ended by LF or CR LF), as uudecode writes them; a text that holds
// no whole block gives "<uudecode failed: ...>".
std::string DecodeUuBlock(std::string_view text);

// `bytes` in quoted-printable (RFC 2045): every byte that is not printable
// ASCII, "=" itself, and a blank or tab before a line end as =XX; lines of
// at most 76 characters, soft-broken with "=". Line feeds are the text's
// line breaks.
std::string EncodeQuotedPrintable(std::string_view bytes);

}  // namespace testing_support
