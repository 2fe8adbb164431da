#include "rebuild/repair.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/temp_names.h"
#include "rebuild/sequence_codes.h"

namespace rebuild {
namespace {

using context::InFolder;

// The regular files of a host folder, by upper-case name: the name as the
// host holds it.
std::map<std::string, std::string> FilesOf(dos::FileSystem& fs,
                                           const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const dos::DirEntry& entry : fs.List(dir)) {
    if (!entry.is_directory && !entry.is_special)
      files[dos::UpperAsciiCopy(entry.name)] = entry.name;
  }
  return files;
}

struct Folders {
  std::string spool, backup, work;
};

// The size of the file `upper` of `files` in `dir`, or nullopt when there
// is none.
std::optional<std::uint64_t> SizeOf(
    dos::FileSystem& fs, const std::string& dir,
    const std::map<std::string, std::string>& files, const std::string& upper) {
  auto it = files.find(upper);
  if (it == files.end()) return std::nullopt;
  return StampOf(fs, dos::HostChild(dir, it->second), false).size;
}

// New messages the journal names. Returns the entries whose new messages
// stand whole, by (original, entry), and adds a "drop" line for each one
// removed.
std::map<std::pair<std::string, int>, std::string> RepairNewMessages(
    context::RunContext& context, const config::Settings& settings,
    const Folders& folders, const JournalHistory& history,
    std::vector<std::string>& lines) {
  dos::FileSystem& fs = context.paths.fs();
  const std::map<std::string, std::string> files = FilesOf(fs, folders.spool);
  std::map<std::pair<std::string, int>, std::string> delivered;
  for (const std::string& code : history.codes) {
    const std::optional<std::uint64_t> data =
        SizeOf(fs, folders.spool, files, code + ".D");
    const std::optional<std::uint64_t> control =
        SizeOf(fs, folders.spool, files, code + ".X");
    // Nothing there: never made, withdrawn again, or taken away; its entry
    // is made (again) by this run.
    if (!data && !control) continue;
    auto make = history.makes.find(code);
    bool unfinished = false;
    if (make != history.makes.end()) {
      const JournalHistory::Make& m = make->second;
      if (m.made) {
        // Its "made" line is on the disk, so its bytes are too: they were
        // all written before it.
        delivered[{m.message, m.entry}] = code;
        continue;
      }
      // The run was making it and never said it was done: cut short by a
      // kill between its renames, or by the power before the disk got its
      // bytes, or whole but unconfirmed. It is made again either way.
      unfinished = true;
    } else {
      // Only planned: an empty file is all a run can have left there
      // without a "make" line (the power failed before the disk got the
      // line, and so before it got the bytes too).
      unfinished = data.value_or(0) == 0 && control.value_or(0) == 0;
    }
    if (!unfinished) continue;
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.OriginalPath, code) + ".?",
        " - a new pair an interrupted run left unfinished; it is made"
        " again.");
    if (make != history.makes.end()) lines.push_back("drop " + code);
  }
  return delivered;
}

// The originals the journal names.
void RepairOriginals(
    context::RunContext& context, const config::Settings& settings,
    const Folders& folders, const JournalHistory& history,
    const std::map<std::pair<std::string, int>, std::string>& delivered,
    RebuildState& state, std::vector<std::string>& lines) {
  dos::FileSystem& fs = context.paths.fs();
  const std::map<std::string, std::string> files = FilesOf(fs, folders.spool);
  const std::map<std::string, std::string> backups =
      FilesOf(fs, folders.backup);
  std::set<std::string> names = history.plans;
  for (const auto& [key, begun] : history.begun) names.insert(key);
  for (const std::string& key : names) {
    const auto path = [&](const char* ext) {
      auto it = files.find(key + ext);
      return it == files.end() ? std::string()
                               : dos::HostChild(folders.spool, it->second);
    };
    const std::string data_path = path(".D");
    const std::string control_path = path(".X");
    const FileStamp data = data_path.empty()
                               ? FileStamp{}
                               : StampOf(fs, data_path, /*identity=*/true);
    const FileStamp control =
        control_path.empty() ? FileStamp{}
                             : StampOf(fs, control_path, /*identity=*/true);
    const auto stamps = history.begun.find(key);

    if (history.removing.count(key) != 0 && stamps != history.begun.end() &&
        data.present != control.present) {
      // The run was between the two removals of the pair, which come only
      // once its replacements are on the disk.
      const std::string& lone = data.present ? data_path : control_path;
      const FileStamp& then =
          data.present ? stamps->second.data : stamps->second.control;
      const FileStamp& now = data.present ? data : control;
      auto kept = backups.find(
          dos::UpperAsciiCopy(std::string(dos::HostBaseName(lone))));
      if (now != then || kept == backups.end() ||
          !dos::SameContent(fs, lone,
                            dos::HostChild(folders.backup, kept->second))) {
        continue;
      }
      state.Journal.MarkUsed();
      context.LogAndRunCleanUp(
          "del " + InFolder(settings.OriginalPath,
                            std::string(dos::HostBaseName(lone))),
          " - left behind by an interrupted run; its pair is in the backup"
          " directory.");
      continue;
    }
    if (!data.present || !control.present) continue;
    // A backup copy that took its name but never got its bytes, of an
    // original the journal planned (an earlier message's backup of the name
    // that is empty holds nothing to lose either).
    for (const auto& [ext, original] :
         {std::pair{".D", data}, std::pair{".X", control}}) {
      auto backup = backups.find(key + ext);
      if (backup == backups.end() || original.size == 0) continue;
      const std::string backup_path =
          dos::HostChild(folders.backup, backup->second);
      if (StampOf(fs, backup_path, false).size != 0) continue;
      state.Journal.MarkUsed();
      context.LogAndRunCleanUp(
          "del " + InFolder(settings.BackupPath, backup->second),
          " - a backup copy an interrupted run left unfinished; its original"
          " is still in the incoming directory.");
    }
    if (stamps == history.begun.end()) continue;
    InheritedMessage inherited;
    inherited.entries = stamps->second.entries;
    inherited.data = stamps->second.data;
    inherited.control = stamps->second.control;
    for (const auto& [entry, code] : delivered) {
      if (entry.first == key && entry.second <= inherited.entries &&
          ParseNewMessageName(code)) {
        inherited.delivered[entry.second] = code;
      }
    }
    if (inherited.delivered.empty()) continue;
    const SinceBegun since =
        CompareToBegun(inherited.data, inherited.control, data, control);
    // Written to since that run read it (a data file still being written):
    // what it made is of bytes the message no longer holds. Not where the
    // run had come to the removal (and did not call it off with a "keep"
    // line), which it asks for only once the files are still what it
    // read: what changed after that may be another file that took the name
    // and identity of one that went.
    if (since == SinceBegun::kWrittenTo && history.removing.count(key) == 0) {
      std::vector<std::string> codes;
      for (const auto& [place, code] : inherited.delivered) {
        codes.push_back(code);
        lines.push_back("drop " + code);
      }
      state.Journal.MarkUsed();
      const std::string shown(dos::HostBaseName(data_path));
      WithdrawStalePairs(context, settings, shown.substr(0, shown.find('.')),
                         data != inherited.data
                             ? shown
                             : std::string(dos::HostBaseName(control_path)),
                         codes);
      continue;
    }
    // Still the message the journal speaks of, as its first change found
    // it: what was delivered of it stays delivered.
    if (since != SinceBegun::kUnchanged) continue;
    state.Inherited[key] = std::move(inherited);
    // Its new messages stand beside it until this run finishes it.
    state.Journal.Begin(key);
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
    context.WriteOutLog();
    try {
      fs.Remove(dos::HostChild(host_folder, entry.name));
    } catch (const dos::DosError& error) {
      if (dos::IsHostFailure(error.number())) {
        context.RecordHostFailure({"remove " + entry.name, error.number(),
                                   dos::HostChild(host_folder, entry.name),
                                   error.context()});
      }
    }
  }
}

}  // namespace

void WithdrawStalePairs(context::RunContext& context,
                        const config::Settings& settings,
                        const std::string& message, const std::string& file,
                        const std::vector<std::string>& codes) {
  context.Log(" " + file +
              " changed in the incoming directory after an interrupted run"
              " read it: the new messages that run made of it leave the"
              " incoming directory again, and message " +
              message + " is rebuilt as it is now.");
  for (const std::string& code : codes) {
    context.LogAndRunCleanUp(
        "del " + InFolder(settings.OriginalPath, code) + ".?",
        " - withdrawn from the incoming directory.");
  }
}

void RepairInterruptedRun(context::RunContext& context,
                          const config::Settings& settings,
                          RebuildState& state) {
  dos::FileSystem& fs = context.paths.fs();
  const Folders folders{context.paths.Directory(settings.OriginalPath),
                        context.paths.Directory(settings.BackupPath),
                        context.paths.Directory(settings.WorkPath)};
  const std::string journal_path =
      dos::HostChild(folders.work, journal::kFileName);
  JournalHistory history;
  if (fs.Stat(journal_path) == dos::EntryKind::kFile) {
    try {
      history = JournalHistory::Parse(dos::ReadWholeFile(fs, journal_path));
    } catch (const dos::DosError&) {
      // Unreadable: as if no journal had survived.
    }
  }
  std::vector<std::string> lines;
  if (history.valid) {
    const auto delivered =
        RepairNewMessages(context, settings, folders, history, lines);
    RepairOriginals(context, settings, folders, history, delivered, state,
                    lines);
  }
  std::set<std::string> done;
  for (const auto& [dos_folder, host_folder] :
       {std::pair{settings.OriginalPath, folders.spool},
        std::pair{settings.WorkPath, folders.work},
        std::pair{settings.BackupPath, folders.backup}}) {
    if (done.insert(host_folder).second) {
      RemoveTemporaryFiles(context, dos_folder, host_folder);
    }
  }
  try {
    state.Journal.Open(fs, journal_path, history.valid, !history.ends_whole);
  } catch (const dos::DosError&) {
    // Without a journal nothing is rebuilt: each message says so when it
    // comes (PlanOnDisk).
    return;
  }
  for (const std::string& line : lines) state.Journal.Add(line);
  if (!lines.empty()) state.Journal.WriteOut();
}

}  // namespace rebuild
