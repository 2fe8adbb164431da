#include "run/run_sequence.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "config/configuration.h"
#include "dos/ascii_case.h"
#include "dos/channels.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/host_paths.h"
#include "dos/host_words.h"
#include "dos/storage/run_storage.h"
#include "dos/storage/work_folder_holder.h"
#include "dos/test_hooks.h"
#include "rebuild/rebuild.h"
#include "rebuild/repair.h"
#include "run/error_trap.h"
#include "run/exits.h"
#include "run/run_state.h"
#include "scan/message_scan.h"
#include "scan/spool_intake.h"
#include "scan/work_folder.h"

#ifndef ATTXFER_SUPPORT_ADDRESS_DEFAULT
#define ATTXFER_SUPPORT_ADDRESS_DEFAULT "attxfer-support@example.org"
#endif

namespace run {

using context::RunContext;
using dos::run_files::kLogChannel;
namespace {

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string RunLogName(const dos::LocalTime& time) {
  return TwoDigits(time.month) + TwoDigits(time.day) + TwoDigits(time.hour) +
         TwoDigits(time.minute);
}

// Runs one stage of the main line; a failure goes to the trap, which outside
// the per-entry loop always ends the run.
template <typename Stage>
bool RunStage(RunState& state, Stage stage) {
  try {
    stage();
    return true;
  } catch (const dos::DosError& error) {
    ErrorTrap(state, error, /*in_entry=*/false);
  } catch (const std::bad_alloc&) {
    ErrorTrap(state, dos::kOutOfMemory, /*in_entry=*/false);
  }
  return false;
}

// One entry: ProcessAttachment, then Delivery, with the trap's recovery in
// between when the entry fails. False when the run must end.
bool ProcessEntry(RunState& state) {
  RunContext& context = state.context;
  TrapResult result = TrapResult::kDelivery;
  try {
    rebuild::ProcessAttachment(context, state.settings, state.table,
                               state.rebuild);
  } catch (const dos::DosError& error) {
    result = ErrorTrap(state, error, /*in_entry=*/true);
  } catch (const std::bad_alloc&) {
    result = ErrorTrap(state, dos::kOutOfMemory, /*in_entry=*/true);
  }
  if (result == TrapResult::kErrorExit) return false;
  // Delivery runs only commands and log lines; a failure there cannot be
  // an entry's missing file, so it ends the run.
  return RunStage(state, [&] {
    rebuild::Delivery(context, state.settings, state.table, state.rebuild);
  });
}

// From the intake on, the files the run makes in the work folder are held
// by the storage (in memory, or in spill files without a name) and those
// still there at the end are written out then; the work folder's files
// after the run are the same, and none of the work in between reaches the
// disk. Not when the work folder is also the spool or the backup folder:
// their files must stand on the disk as they are written. Called after the
// folders were probed, so the probe still meets the real work folder.
void HoldWorkFiles(dos::WorkFolderHolder* holder, RunState& state) {
  if (holder == nullptr) return;
  dos::DosPaths& paths = state.context.paths;
  const config::Settings& settings = state.settings;
  try {
    for (const std::string* other :
         {&settings.OriginalPath, &settings.BackupPath}) {
      if (paths.SameFolder(settings.WorkPath, *other)) return;
    }
    holder->KeepScratch(paths.Directory(settings.WorkPath));
  } catch (const dos::DosError&) {
    // A folder that vanished since the probe: the run meets it as before.
  }
}

// Writes out the held work files that the run left; a file that cannot be
// written is named on standard error (its mail is still in the spool: an
// original leaves the spool only after its work copies), and a run that
// would have ended with status 0 ends with status 3.
int WriteOutWorkFiles(dos::WorkFolderHolder* holder, dos::Console& console,
                      const RunContext& context, int status) {
  if (holder == nullptr) return status;
  for (const dos::WorkFolderHolder::Failure& failure : holder->WriteOut()) {
    context::StandardErrorLine(
        console,
        "attxfer: the work file " + context.ForPerson(failure.path) +
            " could not be written: " + context::DescribeError(failure.number) +
            "; see " + context.ForPerson(context.RunLogFile));
    if (status == kNormalStatus) status = kPartialStatus;
  }
  return status;
}

void FinishLines(RunState& state) {
  RunContext& context = state.context;
  context.Log(" ");
  context.Screen(" ");
  if (state.table.Count() > 0) {
    context.Log(" Finished processing messages with file attachments.");
    context.Screen("Finished processing messages with file attachments.");
  } else {
    context.Log(" No messages with attachments to process.");
    context.Screen("No messages with attachments to process.");
  }
}

// Everything after the run log is open. Returns the exit status.
int RunStages(RunState& state, dos::WorkFolderHolder* holder) {
  RunContext& context = state.context;
  try {
    context.Log("OPEN #9: " + context.RunLogFile + " for " +
                context.LogOpenMode + " as #9");
    context.Log(context::IdentificationLine() +
                (context.DryRun ? " (a dry run: no file is changed)" : ""));
    context.Log(" ");
    context.ShowBanner();
  } catch (const dos::DosError& error) {
    ErrorTrap(state, error, false);
    return ErrorExit(state);
  }

  try {
    bool ok = RunStage(state, [&] {
      config::ReadConfiguration(context, state.settings);
      config::CheckDirectories(context, state.settings);
      state.work_folder_in_use = true;
      rebuild::RepairInterruptedRun(context, state.settings, state.rebuild);
      state.work_files_before = scan::RemoveLeftovers(context, state.settings);
      HoldWorkFiles(holder, state);
      // What the intake reads of each message, before it reads it.
      rebuild::StampIntake(context, state.settings, state.rebuild);
      scan::CollectSpoolFiles(context, state.settings);
      rebuild::StampIntakeCopies(context, state.settings, state.rebuild);
      rebuild::PlanIntake(context, state.settings, state.rebuild);
      scan::ScanMessages(context, state.settings, state.scan, state.table);
      // The scan dump of the table, then the banner before the first entry.
      state.table.WriteScanDump(
          [&context](const std::string& line) { context.Log(line); });
      context.ShowBanner();
    });
    if (!ok) return ErrorExit(state);
  } catch (const context::ErrorExitSignal&) {
    return ErrorExit(state);
  }

  // NextAttachment: the table does not change after the scan.
  for (int entry = 1; entry <= state.table.Count(); ++entry) {
    context.CurrentEntry = entry;
    // Originals whose replacements the disk now holds leave the spool.
    if (!RunStage(
            state,
            [&] { rebuild::RemoveFlushedOriginals(context, state.rebuild); }) ||
        !ProcessEntry(state)) {
      return ErrorExit(state);
    }
  }
  context.CurrentEntry = state.table.Count() + 1;

  int status = 0;
  bool ok = RunStage(state, [&] {
    rebuild::FinishRemovals(context, state.rebuild);
    scan::RemoveRunFiles(context, state.settings, state.table,
                         state.work_files_before);
    FinishLines(state);
    status = NormalExit(state);
  });
  return ok ? status : ErrorExit(state);
}

void PrintHelp(dos::Console& console) {
  static const char* const kLines[] = {
      "Usage: attxfer [-C DIR] [--dry-run]",
      "",
      "Rebuilds every MIME attachment of the mail in the UUCP spool as a",
      "message of its own with the attachment UU-encoded. Reads attxfer.cfg",
      "from the current folder and writes the run log MMDDHHMM.log there.",
      "",
      "  -C DIR     run as if started in the folder DIR",
      "  --dry-run  do the whole run on a private copy of the folders in",
      "             memory: print the run log it would write and what it",
      "             would deliver, and change no file anywhere",
      "  --help     show this text and exit",
      "  --version  show the version and exit",
      "",
      "Environment:",
  };
  // Then the host's lines on ATTXFER_DRIVE_X.
  static const char* const kTail[] = {
      "  ATTXFER_CODEPAGE         the reader's code page for decoded names and",
      "                           text: 437 (default), 850 or utf-8",
      "  ATTXFER_SUPPORT_ADDRESS  support address shown by the error messages",
      "                           (default " ATTXFER_SUPPORT_ADDRESS_DEFAULT
      ")",
      "",
      "Exit status:",
      "  0  finished (also after a missing control file or attachment,",
      "     counted as recoverable errors in the log)",
      "  1  error exit: nothing more was done (a bad configuration, a",
      "     missing folder, a failure the run cannot go on from); also when",
      "     another run is working on the same folders",
      "  2  a bad argument; no run was started",
      "  3  finished, but a command failed on a host error (disk full,",
      "     permission, input/output): some mail stays in the spool for a",
      "     later run",
  };
  // Then the host's own statuses, if any.
  static const char* const kEnd[] = {
      "A status other than 0 comes with one line on standard error that says",
      "what failed, where, and which run log tells more.",
      "See attxfer(1).",
  };
  for (const char* line : kLines) console.WriteLine(line);
  for (const char* line : dos::DriveHelpLines()) console.WriteLine(line);
  for (const char* line : kTail) console.WriteLine(line);
  for (const char* line : dos::StatusHelpLines()) console.WriteLine(line);
  for (const char* line : kEnd) console.WriteLine(line);
}

// What the command line asks for.
struct Options {
  bool help = false;
  bool version = false;
  bool dry_run = false;
  std::optional<std::string> folder;  // -C DIR
};

// False, after the usage lines on standard error, for anything else.
bool ParseOptions(dos::Console& console, int argc, char** argv,
                  Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" && argc == 2) {
      options.help = true;
    } else if (arg == "--version" && argc == 2) {
      options.version = true;
    } else if (arg == "-C" && i + 1 < argc && !options.folder) {
      options.folder = argv[++i];
    } else if (arg == "--dry-run" && !options.dry_run) {
      options.dry_run = true;
    } else {
      // Whatever was meant, it was not a run.
      context::StandardErrorLine(
          console, "attxfer: unexpected argument '" + arg +
                       "'; a run takes no arguments but -C DIR and --dry-run.");
      context::StandardErrorLine(
          console,
          "attxfer: usage: attxfer [-C DIR] [--dry-run]   (or attxfer "
          "--help)");
      return false;
    }
  }
  return true;
}

// What an existing log's last line lacks of its CR LF: "" when the log ends
// with a whole line (or cannot be read: its opening then says why). A log
// cut where it lives (its disk filled, the machine stopped in the middle of
// a write) ends inside a line, and the next run's first line must not be
// glued onto it.
std::string MissingLineEnd(dos::DosPaths& paths, const std::string& log) {
  char last = '\n';
  try {
    const std::optional<std::string> host = paths.HostPathFor(log);
    if (!host) return {};
    std::unique_ptr<dos::ReadStream> in = paths.fs().OpenRead(*host);
    std::string buffer(64 * 1024, '\0');
    for (std::size_t got; (got = in->Read(buffer.data(), buffer.size())) > 0;) {
      last = buffer[got - 1];
    }
  } catch (const dos::DosError&) {
    return {};
  }
  if (last == '\n') return {};
  return last == '\r' ? "\n" : "\r\n";
}

// What a dry run reports once the run on the private copy has ended.
struct Preview {
  std::string log_path;                // the run log, as the host would name it
  std::uint64_t log_offset = 0;        // where this run's lines begin in it
  std::set<std::string> spool_before;  // the spool's messages, upper case
  std::set<std::string> spool_after;
};

// The names of the messages in the spool ("0ABC01", upper case), by the
// configuration's first item; none when it cannot be read.
std::set<std::string> SpoolMessages(dos::DosPaths& paths) {
  std::set<std::string> names;
  const std::vector<std::string> folders = config::FoldersToLock(paths);
  if (folders.empty()) return names;
  try {
    for (const std::string& path :
         paths.Match(context::InFolder(folders.front(), "0*.d"))) {
      std::string name = dos::UpperAsciiCopy(dos::HostBaseName(path));
      names.insert(name.substr(0, name.find('.')));
    }
  } catch (const dos::DosError&) {
  }
  return names;
}

// A dry run's console: the screen, the commands' messages with it, is left
// out (standard output carries the log instead); the program's own lines
// for standard error stay.
class PreviewConsole : public dos::Console {
 public:
  explicit PreviewConsole(dos::Console& inner) : inner_(inner) {}
  void WriteLine(std::string_view) override {}
  void Clear() override {}
  void ErrorLine(std::string_view text) override { inner_.ErrorLine(text); }

 private:
  dos::Console& inner_;
};

int RunOnce(dos::Platform& platform, Preview* preview);

// The whole run on a private copy of every folder in memory: the host's
// files are read, never changed (no log is written either). Standard output
// gets the log the run would write, then what it would deliver.
int DryRun(dos::Platform& platform) {
  std::unique_ptr<dos::RunStorage> copy = platform.storage.PrivateCopy();
  PreviewConsole console(platform.console);
  dos::Platform private_platform{*copy,
                                 console,
                                 platform.clock,
                                 platform.env,
                                 platform.current_dir,
                                 platform.lock,
                                 platform.permissions};
  Preview preview;
  const int status = RunOnce(private_platform, &preview);
  if (!preview.log_path.empty()) {
    std::string log;
    try {
      log = dos::ReadWholeFile(copy->fs(), preview.log_path);
    } catch (const dos::DosError&) {
      // No log was made (it could not be created): nothing to show.
    }
    platform.console.WriteBytes(log.substr(std::min<std::size_t>(
        log.size(), static_cast<std::size_t>(preview.log_offset))));
  }
  std::size_t rebuilt = 0;
  std::size_t stay = 0;
  for (const std::string& name : preview.spool_before) {
    (preview.spool_after.count(name) != 0 ? stay : rebuilt) += 1;
  }
  std::size_t added = 0;
  for (const std::string& name : preview.spool_after) {
    if (preview.spool_before.count(name) == 0) ++added;
  }
  platform.console.WriteLine(
      "attxfer --dry-run: " + std::to_string(preview.spool_before.size()) +
      " messages in the spool: " + std::to_string(rebuilt) +
      " would be rebuilt into " + std::to_string(added) +
      " new messages (one an attachment), " + std::to_string(stay) +
      " would stay; nothing was changed.");
  return status;
}

// One run on `platform`. With `preview`, it is a dry run: the log names it
// so, and `preview` gets what the dry run reports.
int RunOnce(dos::Platform& platform, Preview* preview) {
  if (platform.lock != nullptr &&
      !platform.lock->TryAcquire(platform.current_dir)) {
    context::StandardErrorLine(
        platform.console,
        "attxfer: another run is working in this folder; nothing was done.");
    return 1;
  }

  dos::FileSystem& fs = platform.storage.fs();
  dos::DriveMap drives =
      dos::DriveMapFromEnvironment(platform.env, fs, platform.current_dir);
  dos::DosPaths paths(fs, drives, platform.current_dir);
  // A dry run's private copy refuses nothing; the host is asked what it
  // would refuse the real run, so that the dry run fails where that would.
  if (preview != nullptr) {
    paths.CheckWritesWith(platform.permissions);
    // A run that does not start (its log cannot be made, another run holds
    // the spool) leaves every message where it is.
    preview->spool_before = SpoolMessages(paths);
    preview->spool_after = preview->spool_before;
  }
  dos::Channels channels(paths);
  dos::Interpreter interpreter(paths, platform.console);
  // The reader's code page: names and text the rebuild decodes are
  // written in it.
  const dos::CodePage code_page =
      dos::RunCodePage(platform.env.Get("ATTXFER_CODEPAGE"));

  RunContext context(paths, channels, interpreter, platform.console);
  context.SupportContactAddress =
      platform.env.Get("ATTXFER_SUPPORT_ADDRESS")
          .value_or(ATTXFER_SUPPORT_ADDRESS_DEFAULT);
  RunState state(context);
  // The rebuild learns from the decoder which attachments it could not
  // decode.
  dos::RegisterStandardCommands(interpreter, code_page,
                                &state.rebuild.NotDecoded);
  dos::ArmKillSwitch(interpreter, platform.env);
  state.scan.code_page = code_page;
  state.rebuild.code_page = code_page;
  context.DryRun = preview != nullptr;

  context.HostFolder = platform.env.WorkingFolder();
  if (platform.current_dir != ".") {
    context.HostFolder = context.ForPerson(platform.current_dir);
  }

  // The spool and the backup folder are locked too, however the
  // configuration names them, before anything is written: a run from
  // another folder on the same spool must not take the same codes.
  if (platform.lock != nullptr) {
    for (const std::string& folder : config::FoldersToLock(paths)) {
      std::string host;
      try {
        host = paths.Directory(folder);
      } catch (const dos::DosError&) {
        continue;  // the configuration stage reports it
      }
      if (!platform.lock->TryAcquire(host)) {
        context::StandardErrorLine(
            platform.console, "attxfer: another run is working on " + folder +
                                  " (" + context.ForPerson(host) +
                                  "); nothing was done.");
        return kErrorStatus;
      }
    }
  }

  // The clock is read once: the log's name. A second run in the same minute
  // adds its lines to the first one's log rather than replace them.
  const std::string log_name = RunLogName(platform.clock.Now());
  context.CurrentFile = log_name;
  context.RunLogFile = log_name + ".log";
  const bool appending = !paths.Match(context.RunLogFile).empty();
  try {
    if (appending) {
      const std::string line_end = MissingLineEnd(paths, context.RunLogFile);
      channels.OpenAppend(kLogChannel, context.RunLogFile);
      if (!line_end.empty()) channels.Write(kLogChannel, line_end);
    } else {
      channels.OpenOutput(kLogChannel, context.RunLogFile);
    }
  } catch (const dos::DosError& error) {
    context::StandardErrorLine(
        platform.console,
        "attxfer: cannot create the run log " +
            context.ForPerson(paths.HostPathFor(context.RunLogFile)
                                  .value_or(context.RunLogFile)) +
            ": " + context::DescribeError(error.number()) +
            "; nothing was done.");
    return kErrorStatus;
  }
  context.LogOpenMode = appending ? "append" : "output";
  if (preview != nullptr) {
    preview->log_path =
        paths.HostPathFor(context.RunLogFile).value_or(context.RunLogFile);
    preview->log_offset = appending ? fs.Info(preview->log_path).size : 0;
  }
  dos::WorkFolderHolder* holder = platform.storage.work_folder_holder();
  int status = RunStages(state, holder);
  channels.CloseAll();
  status = WriteOutWorkFiles(holder, platform.console, context, status);
  if (preview != nullptr) preview->spool_after = SpoolMessages(paths);
  return status;
}

}  // namespace

int Main(dos::Platform& platform, int argc, char** argv) {
  Options options;
  if (!ParseOptions(platform.console, argc, argv, options)) {
    return kUsageStatus;
  }
  if (options.help) {
    PrintHelp(platform.console);
    return kNormalStatus;
  }
  if (options.version) {
    platform.console.WriteLine(std::string("attxfer ") + context::Version());
    return kNormalStatus;
  }
  if (options.folder) {
    std::string error;
    if (!platform.env.ChangeWorkingFolder(*options.folder, error)) {
      context::StandardErrorLine(platform.console,
                                 "attxfer: cannot work in " + *options.folder +
                                     ": " + error + "; nothing was done.");
      return kUsageStatus;
    }
  }
  if (options.dry_run) return DryRun(platform);
  return RunOnce(platform, nullptr);
}

}  // namespace run
