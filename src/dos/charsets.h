// Text of attachment names in the character sets mail declares for them
// (RFC 2231 parameters, RFC 2047 encoded words), turned into UTF-8 by the
// program's own tables: no locale or host library can change a byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// `bytes` in charset `charset` (any case, e.g. "ISO-8859-1", "latin1",
// "utf-8", "windows-1252") as UTF-8; nullopt when the charset is not one of
// those the program knows: US-ASCII, UTF-8, ISO-8859-1, ISO-8859-15 and
// Windows-1252 with their common aliases. A byte that is not text in the
// charset (an 8-bit byte in US-ASCII, a broken UTF-8 sequence, a byte
// Windows-1252 leaves undefined) becomes "_".
std::optional<std::string> ToUtf8(std::string_view charset,
                                  std::string_view bytes);

// For bytes in a charset the program does not know: kept when they are
// valid UTF-8 (mail programs often label UTF-8 wrongly), otherwise every
// byte from 128 up becomes "_", so the name keeps its ASCII letters and its
// extension.
std::string UnknownCharsetToUtf8(std::string_view bytes);

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// The longest start of `text` of at most `limit` bytes that does not end
// inside a UTF-8 sequence: a name cut to a field's width stays readable.
std::string_view CutUtf8(std::string_view text, std::size_t limit);

}  // namespace dos
