// Text in the character sets mail declares for it (RFC 2231 parameters,
// RFC 2047 encoded words, a body's charset parameter), turned into UTF-8,
// and UTF-8 written in the DOS code page a reader's machine shows, by the
// program's own tables: no locale or host library can change a byte.
#pragma once

#include <cstdint>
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

// The code page a reader's text and names are written in.
enum class CodePage { kCp437, kCp850, kUtf8 };

// The code page a name stands for ("437", "cp437", "850", "cp850", "utf-8",
// "utf8", in any case; blanks around it ignored); nullopt for any other.
std::optional<CodePage> CodePageNamed(std::string_view name);

// The run's code page from the value of ATTXFER_CODEPAGE: CP437 when it is
// unset or names none of the code pages above.
CodePage RunCodePage(const std::optional<std::string>& setting);

// UTF-8 text written in `page`. A character the code page holds is its
// byte; one it lacks is spelled in ASCII (U+0119, e with ogonek, gives "e",
// U+0153 "oe", the quotation marks U+201C and U+201D '"', U+2026 "..."), or
// "?" when no spelling is known; a character that shows nothing (a soft hyphen,
// a zero-width space or joiner, a byte-order mark) is left out. A byte that
// begins no valid UTF-8 sequence becomes "?". For kUtf8 the text is kept as
// it is. Bytes below 128 are always kept.
std::string Utf8ToCodePage(std::string_view utf8, CodePage page);

// Text in a declared charset written in `page`: through ToUtf8 when the
// charset is one the program knows; otherwise (no charset, or one unknown)
// the bytes as they are, which nothing declared a meaning for.
std::string CharsetToCodePage(std::string_view charset, std::string_view bytes,
                              CodePage page);

// The longest start of a name in `page` of at most `limit` bytes that ends
// at a character's end (CutUtf8 for kUtf8; a plain cut for the one-byte
// code pages).
std::string_view CutInCodePage(std::string_view text, std::size_t limit,
                               CodePage page);

// Appends the UTF-8 bytes of character `code` (U+FFFD for a surrogate or a
// number past U+10FFFF).
void AppendUtf8(std::uint32_t code, std::string& out);

// The character Windows-1252 gives byte `byte` (the byte itself outside
// 0x80-0x9F, and where Windows-1252 defines none).
std::uint32_t Windows1252Character(unsigned char byte);

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// The longest start of `text` of at most `limit` bytes that does not end
// inside a UTF-8 sequence: a name cut to a field's width stays readable.
std::string_view CutUtf8(std::string_view text, std::size_t limit);

}  // namespace dos
