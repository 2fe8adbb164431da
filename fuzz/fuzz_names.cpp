// The name checks live apart from the rest of the support code so targets
// that never see a short name do not link the short-name code.
#include <algorithm>

#include "fuzz_support.h"

namespace fuzzing {

bool IsSafeNameByte(char c) {
  // As unsigned values, bytes 128 to 255 pass; where char is signed they would be negative and
  // fail the test against 32.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u == 127) return false;
  return std::string_view(" .\"*+,/:;<=>?[\\]|").find(c) ==
         std::string_view::npos;
}

bool LooksReserved(const dos::ShortName& name) {
  // The literals below are upper case, so "nul" is caught only through these copies.
  const std::string file = dos::UpperAsciiCopy(name.file);
  const std::string ext = dos::UpperAsciiCopy(name.ext);
  const std::string whole = file + "." + ext;
  for (const char* own : {"TEMP.TXT", "MIME.TXT", "ZFILES.TXT", "DFILES.TXT",
                          "CODE.TXT", "JUNK.TXT"}) {
    if (whole == own) return true;
  }
  if (ext == "001") return true;  // encoder output
  // An empty extension counts too: "0ABC" and "0ABC.D" are reserved, "0ABC.TXT" is not.
  if (!file.empty() && file[0] == '0' && ext.size() <= 1) return true;  // 0*.?
  // Only the base is compared, so "NUL.TXT" is as reserved as "NUL".
  for (const char* device : {"CON", "NUL", "PRN", "AUX"}) {
    if (file == device) return true;
  }
  // The size test comes first so that file[3] exists; COM1 to COM9 match, COM0 and COM10 do not.
  if (file.size() == 4 &&
      (file.rfind("COM", 0) == 0 || file.rfind("LPT", 0) == 0) &&
      file[3] >= '1' && file[3] <= '9') {
    return true;
  }
  return false;
}

void CheckSafeShortName(const dos::ShortName& name, std::string_view context) {
  const std::string shown =
      std::string(context) + ": \"" + name.file + "." + name.ext + "\"";
  Check(!name.file.empty() && name.file.size() <= 8, "base is 1-8 bytes",
        shown);
  Check(name.ext.size() <= 3, "extension is 0-3 bytes", shown);
  Check(std::all_of(name.file.begin(), name.file.end(), IsSafeNameByte) &&
            std::all_of(name.ext.begin(), name.ext.end(), IsSafeNameByte),
        "only safe bytes", shown);
  // Either rule set alone is enough to abort, so a name that only one of them reserves still shows
  // up.
  Check(!dos::IsReservedShortName(name), "not reserved (IsReservedShortName)",
        shown);
  Check(!LooksReserved(name), "not reserved (independent rules)", shown);
  (void)context;
}

dos::ShortName ParseFileName(std::string_view file_name) {
  Check(file_name.find('/') == std::string_view::npos,
        "no slash in a file name", file_name);
  dos::ShortName name;
  // Splitting at the first dot leaves a second one in the extension: "A.B.C" gives "A" and "B.C",
  // which the check below stops. ".TXT" gets through with an empty base, which CheckSafeShortName
  // refuses.
  const std::size_t dot = file_name.find('.');
  if (dot == std::string_view::npos) {
    name.file = std::string(file_name);
  } else {
    name.file = std::string(file_name.substr(0, dot));
    name.ext = std::string(file_name.substr(dot + 1));
    Check(name.ext.find('.') == std::string::npos, "one dot in a file name",
          file_name);
  }
  return name;
}

}  // namespace fuzzing
