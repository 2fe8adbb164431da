#include "config/configuration.h"

#include <iterator>
#include <string>

#include "dos/channels.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/run_files.h"

namespace config {
namespace {

using dos::run_files::kConfigChannel;
using dos::run_files::kConfigFile;
using dos::run_files::kProbeChannel;
using dos::run_files::kProbeFile;

// The screen lines of a bad directory item; the run then ends.
[[noreturn]] void InvalidNameExit(context::RunContext& context,
                                  const std::string& item) {
  context.Screen(" ");
  context.Screen(" " + item + " is an invalid file name (including path).");
  context.Screen(" ");
  context.ExitReason = std::string(kConfigFile) + ": '" + item +
                       "' is no folder with a drive letter, such as C:\\SPOOL";
  throw context::ErrorExitSignal{};
}

// Notepad, and other Windows editors, begin a UTF-8 file with a byte-order
// mark; read as part of the first folder it makes that folder no DOS path,
// and it cannot be seen in an editor nor in a message that quotes the
// folder. It is no part of any item.
void SkipByteOrderMark(dos::Channels& channels) {
  channels.SkipIfNext(kConfigChannel, context::kByteOrderMark);
}

void CloseConfig(context::RunContext& context) {
  context.Close(kConfigChannel);
  context.CurrentFile = context::kNoFileInUse;
}

// An address needs six characters, an "@" and a "."; anything else becomes
// "error", which no later test can take for an address.
bool AcceptedAddress(const std::string& candidate) {
  return candidate.size() >= 6 && candidate.find('@') != std::string::npos &&
         candidate.find('.') != std::string::npos;
}

// Why AcceptedAddress refuses `candidate`, in words for a person: the "@"
// first, as a local name ("root") is the usual slip.
std::string AddressFault(const std::string& candidate) {
  if (candidate.find('@') == std::string::npos) return "has no \"@\"";
  if (candidate.find('.') == std::string::npos) return "has no \".\"";
  return "is shorter than six characters";
}

// A refused address notifies nobody, which the run never said: a line in
// the log and a warning on standard error (cron mails it), and the run goes
// on as before. An empty fourth line asks for no address and gets no word.
void WarnOfUnusedAddress(context::RunContext& context,
                         const std::string& candidate) {
  const std::string fault = AddressFault(candidate);
  context.Log(" The notice address '" + context::Visible(candidate) + "' " +
              fault + ", so it is not used.");
  context::StandardErrorLine(
      context.console,
      "attxfer: warning: the notice address '" + candidate + "' in " +
          context.ForPerson(
              dos::JoinHostPath(context.HostFolder, std::string(kConfigFile))) +
          " " + fault +
          ", so it is not used: no notice goes out for an attachment that "
          "cannot be decoded.");
}

// Refuses a configuration in which two of the three folders are one host
// folder, however they are written: the work folder's clean-up would delete
// the spool's mail, a backup into the spool is no backup, and work copies
// deleted from the backup folder take the backups with them. Each folder is
// known to exist (the probes came first), so each has a host folder.
void CheckFoldersDiffer(context::RunContext& context,
                        const Settings& settings) {
  struct Folder {
    const char* label;
    const std::string& path;
  };
  const Folder folders[] = {{"OriginalPath", settings.OriginalPath},
                            {"WorkPath", settings.WorkPath},
                            {"BackupPath", settings.BackupPath}};
  bool refused = false;
  for (std::size_t i = 0; i < std::size(folders); ++i) {
    for (std::size_t j = i + 1; j < std::size(folders); ++j) {
      const Folder& a = folders[i];
      const Folder& b = folders[j];
      if (!context.paths.SameFolder(a.path, b.path)) continue;
      if (!refused) {
        context.Screen(" ");
        context.ExitReason =
            std::string(kConfigFile) + ": " + a.label + " " + a.path + " and " +
            b.label + " " + b.path + " are one folder (" +
            context.ForPerson(context.paths.Directory(a.path)) + ")";
      }
      refused = true;
      const std::string line = std::string(" ERROR: ") + a.label + " '" +
                               a.path + "' and " + b.label + " '" + b.path +
                               "' are the same folder.";
      context.Screen(line);
      context.Log(line);
    }
  }
  if (!refused) return;
  const std::string reason =
      " The spool, work and backup folders must be three different folders.";
  context.Screen(reason);
  context.Log(reason);
  throw context::ErrorExitSignal{};
}

}  // namespace

void ReadConfiguration(context::RunContext& context, Settings& settings) {
  context.CurrentFile = kConfigFile;

  // The first opening only proves that the file is there.
  context.OpenInput(kConfigChannel, context.CurrentFile);
  context.Close(kConfigChannel);
  context.Screen(context.CurrentFile +
                 " exists, so we will proceed with testing for valid "
                 "directories.");
  context.Log(" " + context.CurrentFile +
              " exists, so we will proceed with testing for valid "
              "directories.");

  int items = 0;
  std::string item;
  context.Log(" ");
  context.OpenInput(kConfigChannel, context.CurrentFile);
  SkipByteOrderMark(context.channels);
  for (;;) {
    if (context.channels.Eof(kConfigChannel)) {
      CloseConfig(context);
      break;
    }
    item = context.channels.ReadItem(kConfigChannel);
    ++items;
    if (items > 3) {  // the address candidate: not a directory
      CloseConfig(context);
      break;
    }
    // Too short: the classic program logs nothing and leaves the file open
    // until the run ends; the log's last line stays the OPEN line.
    if (item.size() < 3) InvalidNameExit(context, item);
    if (item[1] != ':') {
      context.Close(kConfigChannel);
      context.Log(" Invalid file name.");
      InvalidNameExit(context, item);
    }
    if (items == 1) settings.OriginalPath = item;
    if (items == 2) settings.WorkPath = item;
    if (items == 3) settings.BackupPath = item;
  }

  // Four items are needed although the message speaks of three: the three
  // directories and the address.
  if (items < 4) {
    context.Screen(" ");
    context.Screen(
        " You need to enter 3 file names (including path) in the "
        "configuration file.");
    context.Screen(" ");
    context.ExitReason =
        std::string(kConfigFile) +
        " needs four lines: the spool, work and backup folders and an"
        " address for notices";
    throw context::ErrorExitSignal{};
  }

  context.Log(" Checking for valid e-mail address");
  context.Screen(" Checking for valid e-mail address");
  if (AcceptedAddress(item)) {
    settings.NotifyAddress = item;
  } else {
    settings.NotifyAddress = "error";
    if (!item.empty()) WarnOfUnusedAddress(context, item);
  }
}

void CheckDirectories(context::RunContext& context, Settings& settings) {
  struct Probe {
    const std::string* path;
    const char* label;
    const char* tail;
  };
  const Probe probes[] = {
      {&settings.OriginalPath, " testing OriginalPath: '", "'"},
      {&settings.WorkPath, " testing WorkPath: '", "' for output as #1"},
      {&settings.BackupPath, " testing BackupPath: '", "'"},
  };
  for (const Probe& probe : probes) {
    settings.TestPath = *probe.path;
    context.Log(" ");
    context.Log(probe.label + settings.TestPath + probe.tail);
    ProbeDirectory(context, settings);
  }
  CheckFoldersDiffer(context, settings);
  context.Log(" ");
  context.Log(" All directories in configuration file exist.");
  context.Log(" ");
  context.Screen(" All directories in configuration file exist.");
}

std::vector<std::string> FoldersToLock(dos::DosPaths& paths) {
  std::vector<std::string> folders;
  dos::Channels channels(paths);
  try {
    channels.OpenInput(kConfigChannel, kConfigFile);
    SkipByteOrderMark(channels);
    for (int items = 1; items <= 3 && !channels.Eof(kConfigChannel); ++items) {
      const std::string item = channels.ReadItem(kConfigChannel);
      if (item.size() < 3 || item[1] != ':') break;
      if (items != 2) folders.push_back(item);
    }
  } catch (const dos::DosError&) {
  }
  return folders;
}

void ProbeDirectory(context::RunContext& context, Settings& settings) {
  const std::string junk = context::InFolder(settings.TestPath, kProbeFile);
  context.OpenOutput(kProbeChannel, junk);
  context.Close(kProbeChannel);
  context.Command("del " + junk);
  context.Log(" '" + settings.TestPath + "' is a valid path.");
}

}  // namespace config
