/*
 * Clears the work folder with del commands at two moments of a run. RemoveLeftovers comes first
 * and returns the upper-case names still in the folder afterwards; RemoveRunFiles takes that set
 * at the end, so a decoded attachment is deleted only when its name was not there before. Both
 * share RemoveOwnKinds for the fixed patterns, and neither deletes anything when the work folder
 * is also the spool or backup folder.
 */
#include "scan/work_folder.h"

#include <set>
#include <string>
#include <string_view>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/run_files.h"

namespace scan {
namespace {

using context::InFolder;

// Deletes what `pattern` matches in WorkPath, when it matches anything.
void DeleteIfThere(context::RunContext& context,
                   const config::Settings& settings, std::string_view pattern,
                   std::string_view tail) {
  const std::string path = InFolder(settings.WorkPath, pattern);
  if (context.paths.Match(path).empty()) return;
  context.LogAndRun("del " + path, tail);
}

// Whether the work folder is a folder of its own: never clean the spool or
// the backup folder as if it were the work folder.
bool WorkFolderOfItsOwn(context::RunContext& context,
                        const config::Settings& settings) {
  try {
    return !context.paths.SameFolder(settings.WorkPath,
                                     settings.OriginalPath) &&
           !context.paths.SameFolder(settings.WorkPath, settings.BackupPath);
  } catch (const dos::DosError&) {
    // When the folders cannot be compared, the answer is no, so a doubtful work folder is left as
    // it is rather than cleaned.
    return false;
  }
}

void RemoveOwnKinds(context::RunContext& context,
                    const config::Settings& settings, std::string_view tail) {
  if (!WorkFolderOfItsOwn(context, settings)) return;
  DeleteIfThere(context, settings, "0*.?", tail);
  DeleteIfThere(context, settings,
                "*." + std::string(dos::run_files::kEncodedExtension), tail);
  for (std::string_view work_file : dos::run_files::kWorkFiles) {
    DeleteIfThere(context, settings, work_file, tail);
  }
}

}  // namespace

std::set<std::string> RemoveLeftovers(context::RunContext& context,
                                      const config::Settings& settings) {
  // The removal has to precede the listing: a leftover still present would enter the returned set
  // and count as a file to keep at the end of the run.
  RemoveOwnKinds(context, settings, " - left behind by an interrupted run.");
  std::set<std::string> names;
  try {
    for (const std::string& path :
         context.paths.Match(InFolder(settings.WorkPath, "*.*"))) {
      names.insert(dos::UpperAsciiCopy(dos::HostBaseName(path)));
    }
  } catch (const dos::DosError&) {
  }
  return names;
}

void RemoveRunFiles(context::RunContext& context,
                    const config::Settings& settings,
                    const AttachmentTable& table,
                    const std::set<std::string>& there_before) {
  constexpr std::string_view kTail = " - left in the working directory.";
  if (!WorkFolderOfItsOwn(context, settings)) return;
  RemoveOwnKinds(context, settings, kTail);
  std::set<std::string> seen;
  for (int number = 1; number <= table.Count(); ++number) {
    const AttachmentEntry& entry = table.Entry(number);
    const std::string name = entry.File.Trimmed() + "." + entry.Ext.Trimmed();
    // "FOO." is FOO, as the folder holds it.
    std::string key = dos::UpperAsciiCopy(name);
    // The dot added above keeps the key from being empty here, so back() is valid.
    if (key.back() == '.') key.pop_back();
    if (there_before.count(key) != 0) continue;
    // Entries that differ only in case share a key: after "Foo.txt", "FOO.TXT" is skipped.
    if (seen.insert(key).second) {
      DeleteIfThere(context, settings, name, kTail);
    }
  }
}

}  // namespace scan
