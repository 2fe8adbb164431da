/*
 * Clears the spool, backup and work directories of what an interrupted run left, judging by file
 * names, sizes and contents. RepairInterruptedRun lists the spool and passes the listing from step
 * to step; a step deletes a message file only where the names or the backup show that its message
 * can still be had. Those deletions run as logged "del" commands, while temporary files are
 * removed directly, at the very end, because the first step still needs their names.
 */
#include "scan/repair.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/commands/replacement_file.h"
#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/host_paths.h"

namespace scan {
namespace {

using context::InFolder;

// The regular files of a host folder, by upper-case name: the name as the
// host holds it.
std::map<std::string, std::string> FilesOf(dos::FileSystem& fs,
                                           const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const dos::DirEntry& entry : fs.List(dir)) {
    if (!entry.is_directory)
      files[dos::UpperAsciiCopy(entry.name)] = entry.name;
  }
  return files;
}

// A new message's name: "0C", two digits, two capital letters.
bool IsSequenceName(std::string_view base) {
  const auto letter = [](char c) {
    c = dos::UpperAsciiChar(c);
    return c >= 'A' && c <= 'Z';
  };
  // The size is tested first, so positions 4 and 5 exist. The search from position 2 must stop at
  // exactly 4: "0C07AB" passes, while "0C7ABC" stops at 3 and fails.
  return base.size() == 6 && dos::EqualsIgnoreCase(base.substr(0, 2), "0C") &&
         base.find_first_not_of("0123456789", 2) == 4 && letter(base[4]) &&
         letter(base[5]);
}

// "NAME.D" <-> "NAME.X"; "" for any other extension.
std::string PartnerOf(std::string_view upper_name) {
  // Only capitals match, so callers pass names already in upper case.
  if (upper_name.ends_with(".D")) {
    return std::string(upper_name.substr(0, upper_name.size() - 1)) + "X";
  }
  if (upper_name.ends_with(".X")) {
    return std::string(upper_name.substr(0, upper_name.size() - 1)) + "D";
  }
  return "";
}

// Finds new pairs of which one half got its final name while the other is still a temporary file.
// If a temporary file was meant to become 0C07AB.X, and 0C07AB.D is there but 0C07AB.X is not,
// 0C07AB.D is deleted. The temporary file itself stays for RemoveTemporaryFiles.
void RemoveHalfPairs(context::RunContext& context,
                     const config::Settings& settings,
                     const std::map<std::string, std::string>& files) {
  for (const auto& [upper, name] : files) {
    std::string target;
    if (!dos::IsTemporaryName(name, &target) || target.empty()) continue;
    const std::string meant = dos::UpperAsciiCopy(target);
    std::string_view base, ext;
    dos::SplitAtFirstDot(meant, base, ext);
    const std::string partner = PartnerOf(meant);
    // When the meant name exists already, the temporary file says nothing about the pair, which is
    // then left alone.
    if (!IsSequenceName(base) || partner.empty() || files.count(meant) != 0) {
      continue;
    }
    auto half = files.find(partner);
    if (half == files.end()) continue;
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.OriginalPath, half->second),
        " - half a new pair left by an interrupted run; its message is"
        " rebuilt again.");
  }
}

// The power failed before the disk held the bytes of a new pair that had
// its names already: its files are empty. Its original is still in the
// spool (an original leaves only once its new pairs are on the disk), and
// this run rebuilds it.
void RemoveUnfinishedNewPairs(context::RunContext& context,
                              const config::Settings& settings,
                              const std::string& spool,
                              const std::map<std::string, std::string>& files) {
  dos::FileSystem& fs = context.paths.fs();
  std::set<std::string> removed;
  for (const auto& [upper, name] : files) {
    std::string_view base, ext;
    dos::SplitAtFirstDot(upper, base, ext);
    // Once a pair is deleted its other half is still in `files`, so `removed` keeps the loop from
    // asking the size of a file that is gone.
    if (!IsSequenceName(base) || PartnerOf(upper).empty() ||
        removed.count(std::string(base)) != 0 || !dos::IsShortName(name)) {
      continue;
    }
    // One empty half condemns both: with 900 bytes in 0C07AB.D and none in 0C07AB.X, the first is
    // passed over and the second deletes the pair through ".?".
    if (fs.Info(dos::HostChild(spool, name)).size != 0) continue;
    removed.insert(std::string(base));
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.OriginalPath, std::string(base)) + ".?",
        " - a new pair an interrupted run left unfinished; its message is"
        " rebuilt again.");
  }
}

// A backup copy the disk never got the bytes of, while its original is
// still in the spool: the original is backed up again by this run.
void RemoveUnfinishedBackups(context::RunContext& context,
                             const config::Settings& settings,
                             const std::string& backup,
                             const std::map<std::string, std::string>& files) {
  dos::FileSystem& fs = context.paths.fs();
  for (const auto& [upper, name] : FilesOf(fs, backup)) {
    // A partner exists only for names ending in .D or .X, so front() never meets an empty name. An
    // empty copy without its original in the spool is kept.
    if (PartnerOf(upper).empty() || upper.front() != '0' ||
        !dos::IsShortName(name) || files.count(upper) == 0) {
      continue;
    }
    if (fs.Info(dos::HostChild(backup, name)).size != 0) continue;
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.BackupPath, name),
        " - a backup copy an interrupted run left unfinished; its original is"
        " still in the incoming directory.");
  }
}

// Deletes an original whose other half has already left the spool, as when a run stopped between
// two deletions. Names of new messages are passed over, since those are not originals.
void RemoveLoneOriginals(context::RunContext& context,
                         const config::Settings& settings,
                         const std::string& spool, const std::string& backup,
                         const std::map<std::string, std::string>& files) {
  dos::FileSystem& fs = context.paths.fs();
  // Listed here, after RemoveUnfinishedBackups, so that a copy just deleted does not count as a
  // backup.
  const std::map<std::string, std::string> backups = FilesOf(fs, backup);
  for (const auto& [upper, name] : files) {
    const std::string partner = PartnerOf(upper);
    std::string_view base, ext;
    dos::SplitAtFirstDot(upper, base, ext);
    if (partner.empty() || upper.front() != '0' || IsSequenceName(base) ||
        !dos::IsShortName(name) || files.count(partner) != 0) {
      continue;
    }
    auto kept = backups.find(upper);
    auto kept_partner = backups.find(partner);
    // Both halves must be in the backup, or deleting this one could leave the message incomplete.
    if (kept == backups.end() || kept_partner == backups.end()) continue;
    // An equal name is not enough: if the contents differ, the backup holds something else and the
    // spool file stays.
    if (!dos::SameContent(fs, dos::HostChild(spool, name),
                          dos::HostChild(backup, kept->second))) {
      continue;
    }
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.OriginalPath, name),
        " - left behind by an interrupted run; its pair is in the backup"
        " directory.");
  }
}

void RemoveTemporaryFiles(context::RunContext& context,
                          const std::string& dos_folder,
                          const std::string& host_folder) {
  dos::FileSystem& fs = context.paths.fs();
  for (const dos::DirEntry& entry : fs.List(host_folder)) {
    if (entry.is_directory || !dos::IsTemporaryName(entry.name)) continue;
    context.Log(" Remove the temporary file " + entry.name + " from " +
                dos_folder + ": an interrupted run left it.");
    // Comes before the removal, so the log names the file even if the run ends there.
    context.WriteOutLog();
    try {
      fs.Remove(dos::HostChild(host_folder, entry.name));
    } catch (const dos::DosError& error) {
      // A failed removal does not end the repair: a host failure is recorded, any other DosError
      // is passed over, and the loop goes on with the next file.
      if (dos::IsHostFailure(error.number())) {
        context.RecordHostFailure({"remove " + entry.name, error.number(),
                                   dos::HostChild(host_folder, entry.name),
                                   error.context()});
      }
    }
  }
}

}  // namespace

void RepairInterruptedRun(context::RunContext& context,
                          const config::Settings& settings) {
  dos::FileSystem& fs = context.paths.fs();
  const std::string spool = context.paths.Directory(settings.OriginalPath);
  const std::string backup = context.paths.Directory(settings.BackupPath);
  const std::string work = context.paths.Directory(settings.WorkPath);
  const std::map<std::string, std::string> files = FilesOf(fs, spool);
  RemoveHalfPairs(context, settings, files);
  // The spool is listed afresh because the step before may have deleted files from it, and again
  // below for the same reason. The last two steps share one listing, as the first of them deletes
  // by BackupPath only.
  RemoveUnfinishedNewPairs(context, settings, spool, FilesOf(fs, spool));
  const std::map<std::string, std::string> left = FilesOf(fs, spool);
  RemoveUnfinishedBackups(context, settings, backup, left);
  RemoveLoneOriginals(context, settings, spool, backup, left);
  std::set<std::string> done;
  for (const auto& [dos_folder, host_folder] :
       {std::pair{settings.OriginalPath, spool},
        std::pair{settings.WorkPath, work},
        std::pair{settings.BackupPath, backup}}) {
    // Two settings may lead to the same host folder. It is then cleaned once, and logged under the
    // first setting's name in the order spool, work, backup.
    if (done.insert(host_folder).second) {
      RemoveTemporaryFiles(context, dos_folder, host_folder);
    }
  }
}

}  // namespace scan
