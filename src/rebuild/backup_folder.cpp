/*
 * Compares a message's files in the incoming directory with those of the same name in BackupPath,
 * and renames the latter when the coming backup copy would lose bytes. MakeRoomForBackup settles
 * every check that needs no change first, then asks the caller's before_change, and only then
 * renames. KeptName reads the folder anew for each file, so it sees the renames already done.
 * Names are compared in upper case, so a difference in case alone does not hide a match.
 */
#include "rebuild/backup_folder.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/host_paths.h"

namespace rebuild {

namespace {

using context::InFolder;

// The numbers of the kept names: two digits after the extension letter.
constexpr int kLastKept = 99;

// The extension of a host name, as it is held ("" when it has none).
std::string ExtensionOf(const std::string& host_name) {
  // Splits at the first dot, as MakeRoomForBackup does for the base name, so the two parts and a
  // dot give the held name again.
  const std::size_t dot = host_name.find('.');
  return dot == std::string::npos ? std::string() : host_name.substr(dot + 1);
}

// "NAME." and the extension, then the lowest two-digit number that no
// entry of BackupPath holds for that extension in any case.
std::string KeptName(context::RunContext& context,
                     const config::Settings& settings, const std::string& name,
                     const std::string& ext) {
  std::set<std::string> taken;
  const std::string pattern =
      InFolder(settings.BackupPath, name + "." + ext + "??");
  for (const std::string& path : context.paths.Match(pattern)) {
    taken.insert(dos::UpperAsciiCopy(dos::HostBaseName(path)));
  }
  // An entry that is not a regular file occupies its name too, so its number is passed over.
  for (const std::string& path : context.paths.MatchSpecial(pattern)) {
    taken.insert(dos::UpperAsciiCopy(dos::HostBaseName(path)));
  }
  // Gaps are filled: with .d01 and .d03 taken the result ends in .d02, so the numbers need not
  // show the order of arrival.
  for (int number = 1; number <= kLastKept; ++number) {
    const std::string kept =
        name + "." + ext + (number < 10 ? "0" : "") + std::to_string(number);
    if (taken.count(dos::UpperAsciiCopy(kept)) == 0) return kept;
  }
  return "";
}

}  // namespace

bool MakeRoomForBackup(context::RunContext& context,
                       const config::Settings& settings,
                       const std::string& name,
                       const std::function<bool()>& before_change) {
  const std::string pattern = InFolder(settings.BackupPath, name + ".?");
  const std::vector<std::string> specials = context.paths.MatchSpecial(pattern);
  if (!specials.empty()) {
    context.Log(
        " " +
        InFolder(settings.BackupPath, dos::HostBaseName(specials.front())) +
        " is not a regular file: it is left alone, and message " + name +
        " stays in the incoming directory as it arrived.");
    return false;
  }
  // The message's files by upper-case name, and whether a backup of the
  // same name holds other bytes.
  std::map<std::string, std::string> incoming;
  for (const std::string& path :
       context.paths.Match(InFolder(settings.OriginalPath, name + ".?"))) {
    incoming[dos::UpperAsciiCopy(dos::HostBaseName(path))] = path;
  }
  const std::vector<std::string> earlier = context.paths.Match(pattern);
  bool differs = false;
  for (const std::string& backup : earlier) {
    auto same_name =
        incoming.find(dos::UpperAsciiCopy(dos::HostBaseName(backup)));
    // One mismatch is enough to rename the whole set: if .d is identical but the backup's .x has
    // no incoming partner, both are renamed.
    if (same_name == incoming.end() ||
        !dos::SameContent(context.paths.fs(), same_name->second, backup)) {
      differs = true;
    }
  }
  // Also the way out when BackupPath holds nothing of this name; before_change is not asked then.
  if (!differs) return true;
  if (!before_change()) return false;

  context.Log(" The backup directory holds an earlier message " + name +
              ": it is kept under other names.");
  for (const std::string& backup : earlier) {
    const std::string held(dos::HostBaseName(backup));
    const std::string kept = KeptName(
        context, settings, held.substr(0, held.find('.')), ExtensionOf(held));
    if (kept.empty()) {
      context.Log(" No name is left to keep " +
                  InFolder(settings.BackupPath, held) + " under, so message " +
                  name + " stays in the incoming directory as it arrived.");
      return false;
    }
    const bool done = context.LogAndRunOnMail(
        "ren " + InFolder(settings.BackupPath, held) + " " + kept,
        " - an earlier message of that name, kept.");
    // The new name must also be found in the folder, not just the command reported as done. On
    // failure, files renamed earlier in this loop keep their new names.
    if (!done ||
        context.paths.Match(InFolder(settings.BackupPath, kept)).empty()) {
      context.Log(" Message " + name +
                  " stays in the incoming directory as it arrived.");
      return false;
    }
  }
  return true;
}

}  // namespace rebuild
