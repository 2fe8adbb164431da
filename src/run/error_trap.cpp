/*
 * Turns one failure number into the lines for screen and log, the reason kept in ExitReason, and a
 * TrapResult that picks the caller's next step. Both ErrorTrap overloads end in Dispatch, which
 * chooses by the number and, for a missing file, by what CurrentFile holds at that moment, so
 * CurrentFile must still name the file being opened when the failure arrives. ErrorExit later
 * prints ExitReason on standard error.
 */
#include "run/error_trap.h"

#include <new>
#include <string>

#include "dos/host_paths.h"
#include "rebuild/rebuild.h"
#include "run/exits.h"

namespace run {

using context::Num;
using context::RunContext;
namespace {

// Screen and log name TestPath whichever folder failed. An empty TestPath is not probed, so
// ExitReason then carries the host's detail instead.
void MissingDirectory(RunState& state, const std::string& detail) {
  RunContext& context = state.context;
  const std::string& path = state.settings.TestPath;
  // The folder probed last is what the classic lines name; the line on
  // standard error says so only when that is the folder that is missing.
  if (!path.empty() && !context.paths.IsDirectory(path)) {
    context.ExitReason =
        path + " is not a folder (" + context.WhereOnHost(path) + ")";
  } else {
    context.ExitReason = "a folder of a path is missing (" + detail + ")";
  }
  context.Screen(" ");
  context.Screen(" ERROR: '" + path + "' is an invalid path.");
  context.Screen(" You must specify a vaild path in the configuration file.");
  context.Log(" ERROR: '" + path + "' is an invalid path.");
  context.Log(" You must specify a vaild path in the configuration file.");
}

void MissingConfiguration(RunState& state) {
  RunContext& context = state.context;
  context.ExitReason = context.CurrentFile + " is missing (looked for " +
                       context.ForPerson(dos::JoinHostPath(
                           context.HostFolder, context.CurrentFile)) +
                       ")";
  context.Screen(" ");
  context.Screen("ERROR: The '" + context.CurrentFile + "' file is missing.");
  context.Screen(
      "There must be a configuration file for this program to work.");
  context.Log(" ERROR: The '" + context.CurrentFile + "' file is missing.");
  context.Log(" There must be a configuration file for this program to work.");
}

// A path takes precedence over the detail: when both are given, the detail is dropped from
// ExitReason. With neither, as after running out of memory, the error's description stands alone.
void Unrecoverable(RunState& state, int number, const std::string& path,
                   const std::string& detail) {
  RunContext& context = state.context;
  context.ExitReason = "unrecoverable " + context::DescribeError(number);
  if (!path.empty()) {
    context.ExitReason += " on " + context.ForPerson(path);
  } else if (!detail.empty()) {
    context.ExitReason += ": " + detail;
  }
  const std::string lines[] = {
      " Unrecoverable error" + Num(number),
      // No device errors exist on the host: code 0, no device name.
      " ERDEV value is" + Num(0),
      " Device name is",
  };
  for (const std::string& line : lines) {
    context.Screen(line);
    // Logged quietly because this also runs inside ErrorTrap's catch handlers, where a DosError
    // from the log would leave the trap; the log may be the very thing that failed.
    LogQuietly(context, line);
  }
  context.Screen(" ");
  context.Screen(
      " Please ZIP the LOG file, the *.X and *.D file that caused this "
      "problem");
  context.Screen(" and email to: " + context.SupportContactAddress);
  context.Screen(
      " along with anything else (explain) that you think might be useful.");
}

// The branches that write lines; may throw when a line cannot be written.
TrapResult Dispatch(RunState& state, int number, bool in_entry,
                    const std::string& path, const std::string& detail) {
  RunContext& context = state.context;
  if (number == dos::kPathNotFound) {
    MissingDirectory(state, detail);
    return TrapResult::kErrorExit;
  }
  if (number == dos::kFileNotFound) {
    if (context.CurrentFile == "attxfer.cfg") {
      MissingConfiguration(state);
      return TrapResult::kErrorExit;
    }
    // Outside the entry loop there is no entry to finish, so the same missing file falls through
    // to Unrecoverable. The result is kDelivery only if the recovery call returns; if it throws,
    // ErrorTrap answers with kErrorExit.
    if (in_entry && context.CurrentFile == context.MessageName) {
      rebuild::MissingControlFile(context, state.settings, state.table,
                                  state.rebuild);
      return TrapResult::kDelivery;
    }
    if (in_entry && context.CurrentFile == state.rebuild.AttachmentBaseName) {
      rebuild::MissingEncodedAttachment(context, state.settings, state.table,
                                        state.rebuild);
      return TrapResult::kDelivery;
    }
  }
  // Any other number, and a 53 that names none of the files the trap can
  // explain: reported, never a silent end.
  Unrecoverable(state, number, path, detail);
  return TrapResult::kErrorExit;
}

}  // namespace

TrapResult ErrorTrap(RunState& state, int number, bool in_entry,
                     const std::string& path, const std::string& detail) {
  // Counted before the branch is chosen, so failures that resume at Delivery are included in the
  // total NormalExit reports.
  ++state.context.ErrorCount;
  try {
    return Dispatch(state, number, in_entry, path, detail);
  } catch (const dos::DosError& nested) {
    // A second failure counts on its own: a missing folder whose log line then fails adds two. The
    // nested error also replaces the ExitReason already set, so standard error names the later
    // failure.
    ++state.context.ErrorCount;
    Unrecoverable(state, nested.number(), nested.path(), nested.context());
  } catch (const std::bad_alloc&) {
    ++state.context.ErrorCount;
    Unrecoverable(state, dos::kOutOfMemory, {}, {});
  }
  return TrapResult::kErrorExit;
}

TrapResult ErrorTrap(RunState& state, const dos::DosError& error,
                     bool in_entry) {
  return ErrorTrap(state, error.number(), in_entry, error.path(),
                   error.context());
}

}  // namespace run
