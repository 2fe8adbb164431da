// How a MIME part's header lines are read: the one reading of a parameter
// value that the scan, the decoder and the rebuild share, and the reader of
// a part's whole header block (folded lines, Content-Type,
// Content-Disposition and Content-Transfer-Encoding, RFC 2231 parameters,
// RFC 2047 encoded words). Pure functions on bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The parameter value that stands at the start of `text` (the bytes right
// after "name=", say): quoted, the bytes after the opening quote up to the
// next quote, or to the end when there is none; bare, up to the first ";",
// blank or tab.
std::string_view ParameterValueAt(std::string_view text);

// A name as a file name: the text after its last backslash, so a Windows
// path ("C:\TEMP\x.png") gives its last component ("x.png"); the name as
// it is when it holds no backslash or ends in one.
std::string_view LastPathComponent(std::string_view name);

// The value of the first "name=" in `line` (found without regard to the
// case of A-Z, by a plain substring search, so "filename=" counts too),
// read by ParameterValueAt, with its bytes as they stand in `line`. nullopt
// when the line holds no "name="; "" when the value is empty.
std::optional<std::string> NameParameterValue(std::string_view line);

// `text` with its RFC 2047 encoded words (=?charset?B?...?= and
// =?charset?Q?...?=, a language after "*" allowed) decoded into UTF-8;
// blanks between two encoded words are dropped. A word that is not well
// formed stays as written; a charset the program does not know is read by
// UnknownCharsetToUtf8 (charsets.h).
std::string DecodeEncodedWords(std::string_view text);

// A structured field's value ("attachment; filename=x.pdf"): its first
// word and its parameters.
class FieldValue {
 public:
  explicit FieldValue(std::string_view value);

  // The first word, lower case: "application/pdf", "attachment".
  const std::string& token() const { return token_; }

  // Parameter `name` (lower case) as written with "name=", read as
  // ParameterValueAt reads it: the quoted string (a backslash kept as it
  // stands; to the end when the closing quote is missing) or the bare value
  // (up to a ";", blank or tab). nullopt when absent.
  std::optional<std::string> Plain(std::string_view name) const;

  // Parameter `name` in its RFC 2231 form, "name*=charset'language'value"
  // or numbered sections "name*0", "name*1*", ... joined in order up to the
  // first missing one; percent escapes decoded (a malformed escape stays as
  // written) and the charset turned into UTF-8. nullopt when absent.
  std::optional<std::string> Extended(std::string_view name) const;

 private:
  struct Parameter {
    std::string name;   // lower case, with any "*..." suffix
    std::string value;  // unquoted
  };
  std::string token_;
  std::vector<Parameter> parameters_;
};

// The header block of one part: its lines in order, continuation lines
// (those beginning with a blank or tab) joined to the field before them.
class PartHeader {
 public:
  explicit PartHeader(const std::vector<std::string_view>& lines);

  // "type/subtype" of the first Content-Type field, lower case; "" when
  // there is none.
  const std::string& content_type() const { return content_type_; }
  // The first Content-Disposition's type, lower case ("attachment").
  const std::string& disposition() const { return disposition_; }
  // The first Content-Transfer-Encoding's value, lower case ("base64").
  const std::string& transfer_encoding() const { return transfer_encoding_; }
  // A parameter of the first Content-Type field as written with "name="
  // (FieldValue::Plain): "charset", "boundary". nullopt when absent.
  std::optional<std::string> TypeParameter(std::string_view name) const;
  // Whether the header holds a Content-ID field (an inline part of an HTML
  // body that the HTML refers to).
  bool has_content_id() const { return has_content_id_; }

  // The file name the header gives, in this order of preference:
  // Content-Disposition filename* (RFC 2231), filename, then Content-Type
  // name*, name; RFC 2047 words in the plain forms decoded. UTF-8, control
  // characters (bytes 0-31 and 127) made "_". nullopt when none gives a
  // name that is not empty.
  std::optional<std::string> FileName() const;

 private:
  std::string content_type_;
  std::string disposition_;
  std::string transfer_encoding_;
  bool has_content_id_ = false;
  std::optional<FieldValue> type_field_;
  std::optional<FieldValue> disposition_field_;
};

}  // namespace dos
