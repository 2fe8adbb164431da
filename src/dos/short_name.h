// The one way a name from mail becomes a file name. The message scan and the
// decoder both call these functions, so the decoder always writes an
// attachment under exactly the short name the scan recorded, and no
// attachment name can change what a command does or where a file goes.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dos {

struct ShortName {
  std::string file;  // 1 to 8 safe characters
  std::string ext;   // 0 to 3 safe characters
  // "file.ext"; an empty extension leaves the trailing dot ("file.").
  std::string FileName() const { return file + "." + ext; }
  bool operator==(const ShortName&) const = default;
};

// The 8.3 split of an attachment name: blanks become "_", the name is split
// at its first dot (base: up to 8 characters before it; extension: up to 3
// after it), every character a DOS file name cannot hold or the interpreter
// treats specially becomes "_" (bytes 0-31 and 127, blank, tab,
// " * + , / : ; < = > ? [ \ ] |, and a dot inside the extension), and an
// empty base becomes "_". With `utf8` (the reader's code page is UTF-8) a
// cut never falls inside a character: the base and extension end at the
// last character's end within 8 and 3 bytes ("日本語.pdf" gives "日本" and
// "pdf", not the first two bytes of 語), so the file a decoder makes has a
// name that is UTF-8 too.
ShortName SplitShortName(std::string_view name, bool utf8 = false);

// Whether the run itself could use this name in the work folder (its list
// and work files, a spool name matching 0*.?, an encoder output *.001) or it
// is a DOS device name (CON, NUL, PRN, AUX, COM1-9, LPT1-9).
bool IsReservedShortName(const ShortName& name);

// `name` itself when it is neither reserved nor among `taken` (the short
// names already given in the same message, compared ignoring case);
// otherwise a changed name that is neither: recognisable, within 8.3, the
// base changed and the extension kept (unless the extension is what is
// reserved). In this order: an extension "001" becomes "_01"; a base
// beginning with "0" whose extension has at most one character gets "_" in
// front (cut to 8); if still reserved or taken, the base becomes its first
// 8 - len("~N") characters and "~N", for the first N = 1, 2, ... that gives
// a free name ("longname.pdf" taken: "longna~1.pdf"). Throws DosError 7 in
// the one case no 8.3 name is left (ten million names of one base).
// `utf8`: the base is cut at a character's end, as SplitShortName does.
ShortName UniqueShortName(const ShortName& name,
                          const std::vector<ShortName>& taken,
                          bool utf8 = false);

// The short names given in one message, for a caller that names many
// attachments: Give(name) returns exactly UniqueShortName(name, given())
// and appends it, in amortized constant time where UniqueShortName's cost
// grows with the names already given (a hostile message may repeat one
// name a hundred thousand times).
class MessageShortNames {
 public:
  // `utf8`: names in a UTF-8 code page, cut at a character's end.
  explicit MessageShortNames(bool utf8 = false) : utf8_(utf8) {}
  ShortName Give(const ShortName& name);
  const std::vector<ShortName>& given() const { return given_; }
  // Forgets every name, for the next message.
  void Clear();

 private:
  bool utf8_;
  std::vector<ShortName> given_;
  std::unordered_set<std::string> taken_;  // "FILE.EXT", upper case
  // For each changed name, the first tail number not yet known as taken.
  std::unordered_map<std::string, unsigned> next_number_;
};

}  // namespace dos
