// The one way a name from mail becomes a file name. The message scan and the
// decoder both call these functions, so the decoder always writes an
// attachment under exactly the short name the scan recorded, and no
// attachment name can change what a command does or where a file goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct ShortName {
  std::string file;  // 1 to 8 safe characters
  std::string ext;   // 0 to 3 safe characters
  // "file.ext"; an empty extension leaves the trailing dot ("file.").
  std::string FileName() const { return file + "." + ext; }
  bool operator==(const ShortName&) const = default;
};

// The value of the first "name=" in `lower_line` (a plain substring search,
// so "filename=" counts too), read as a MIME parameter value: quoted, the
// text between the quotes (to the line's end when the closing quote is
// missing); unquoted, up to the first ";", blank or tab, or the line's end.
// nullopt when the line holds no "name="; an empty string when the value is
// empty.
std::optional<std::string> NameParameterValue(std::string_view lower_line);

// The 8.3 split of an attachment name: blanks become "_", the name is split
// at its first dot (base: up to 8 characters before it; extension: up to 3
// after it), every character a DOS file name cannot hold or the interpreter
// treats specially becomes "_" (bytes 0-31 and 127, blank, tab,
// " * + , / : ; < = > ? [ \ ] |, and a dot inside the extension), and an
// empty base becomes "_".
ShortName SplitShortName(std::string_view name);

// Whether the run itself could use this name in the work folder (its list
// and work files, a spool name matching 0*.?, an encoder output *.001) or it
// is a DOS device name (CON, NUL, PRN, AUX, COM1-9, LPT1-9).
bool IsReservedShortName(const ShortName& name);

// `name` itself when it is neither reserved nor among `taken` (the short
// names already given in the same message); otherwise a changed name that is
// neither: recognisable, within 8.3, the base changed and the extension kept
// (unless the extension is what is reserved).
ShortName UniqueShortName(const ShortName& name,
                          const std::vector<ShortName>& taken);

}  // namespace dos
