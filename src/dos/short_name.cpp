#include "dos/short_name.h"
#include "dos/ascii_case.h"
#include "dos/charsets.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/run_files.h"

namespace dos {

namespace {

std::string Safe(std::string_view part) {
  std::string safe(part);
  for (char& c : safe) {
    if (!IsDosNameCharacter(c)) c = '_';
  }
  return safe;
}

bool IsDeviceName(std::string_view base) {
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "NUL",
                                                               "PRN", "AUX"};
  for (std::string_view device : kDevices) {
    if (EqualsIgnoreCase(base, device)) return true;
  }
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    return EqualsIgnoreCase(base.substr(0, 3), "COM") ||
           EqualsIgnoreCase(base.substr(0, 3), "LPT");
  }
  return false;
}

// A spool name as "0*.?" matches it: the run copies and deletes these.
bool LooksLikeSpoolName(const ShortName& name) {
  return !name.file.empty() && name.file[0] == '0' && name.ext.size() <= 1;
}

// How many bytes of `text` a cut to at most `limit` keeps: for UTF-8, not
// the bytes of a character the cut would split.
std::size_t CutLength(std::string_view text, std::size_t limit, bool utf8) {
  if (utf8) return CutUtf8(text, limit).size();
  return std::min(limit, text.size());
}

bool IsTaken(const ShortName& name, const std::vector<ShortName>& taken) {
  return std::any_of(taken.begin(), taken.end(), [&](const ShortName& t) {
    return EqualsIgnoreCase(t.file, name.file) &&
           EqualsIgnoreCase(t.ext, name.ext);
  });
}

}  // namespace

ShortName SplitShortName(std::string_view name, bool utf8) {
  ShortName split;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  split.file = Safe(base.substr(0, CutLength(base, kBaseWidth, utf8)));
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    split.ext = Safe(ext.substr(0, CutLength(ext, kExtWidth, utf8)));
  }
  // No short name may be empty, a dot alone, or a hidden host file.
  if (split.file.empty()) split.file.push_back('_');
  return split;
}

bool IsReservedShortName(const ShortName& name) {
  const std::string whole = name.file + "." + name.ext;
  for (std::string_view work_file : run_files::kWorkFiles) {
    if (EqualsIgnoreCase(whole, work_file)) return true;
  }
  return LooksLikeSpoolName(name) || name.ext == run_files::kEncodedExtension ||
         IsDeviceName(name.file);
}

namespace {

// The first change of a reserved name, which keeps it recognisable: an
// encoder output keeps its base and loses the extension the encoder would
// write; a spool name gets "_" in front of its leading "0".
ShortName Unreserved(const ShortName& name, bool utf8) {
  ShortName changed = name;
  if (changed.ext == run_files::kEncodedExtension) changed.ext = "_01";
  if (LooksLikeSpoolName(changed)) {
    changed.file.insert(changed.file.begin(), '_');
    changed.file.resize(CutLength(changed.file, kBaseWidth, utf8));
  }
  return changed;
}

// The name with the numbered tail "~n": as much of the base as leaves room.
ShortName Numbered(const ShortName& changed, unsigned n, bool utf8) {
  std::string tail = std::to_string(n);
  tail.insert(tail.begin(), '~');
  if (tail.size() > kBaseWidth) {
    // Ten million attachments of one base in one message: no 8.3 name is
    // left, and the names given so far fill memory anyway.
    throw DosError(kOutOfMemory, "no short name left for " + changed.file);
  }
  ShortName numbered = changed;
  numbered.file =
      changed.file.substr(
          0, CutLength(changed.file, kBaseWidth - tail.size(), utf8)) +
      tail;
  return numbered;
}

// UniqueShortName with the numbering started at `n`; `n` is left at the
// number given. `is_taken` tells the names of the message.
template <typename IsTaken>
ShortName Unique(const ShortName& name, IsTaken is_taken, unsigned& n,
                 bool utf8) {
  if (!IsReservedShortName(name) && !is_taken(name)) return name;
  const ShortName changed = Unreserved(name, utf8);
  if (!IsReservedShortName(changed) && !is_taken(changed)) return changed;
  for (;; ++n) {
    ShortName numbered = Numbered(changed, n, utf8);
    if (!IsReservedShortName(numbered) && !is_taken(numbered)) return numbered;
  }
}

std::string Key(const ShortName& name) {
  return UpperAsciiCopy(name.file + "." + name.ext);
}

}  // namespace

ShortName UniqueShortName(const ShortName& name,
                          const std::vector<ShortName>& taken, bool utf8) {
  unsigned n = 1;
  return Unique(
      name,
      [&](const ShortName& candidate) { return IsTaken(candidate, taken); }, n,
      utf8);
}

ShortName MessageShortNames::Give(const ShortName& name) {
  const auto is_taken = [&](const ShortName& candidate) {
    return taken_.count(Key(candidate)) != 0;
  };
  // Names are only ever added within a message, so a number found taken
  // stays taken: the next search for the same base starts where this one
  // ended, which keeps a message of many equal names linear.
  unsigned& n =
      next_number_.try_emplace(Key(Unreserved(name, utf8_)), 1).first->second;
  ShortName given = Unique(name, is_taken, n, utf8_);
  taken_.insert(Key(given));
  given_.push_back(given);
  return given;
}

void MessageShortNames::Clear() {
  given_.clear();
  taken_.clear();
  next_number_.clear();
}

}  // namespace dos
