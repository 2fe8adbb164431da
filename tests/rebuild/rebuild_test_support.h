// Helpers for the rebuild's tests: table entries as the scan would append
// them, the per-entry loop with the run's error trap, and
// stand-ins for the decoder and the encoder so the tests see exactly which
// files exist.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "rebuild/rebuild.h"
#include "rebuild/repair.h"
#include "run/error_trap.h"
#include "run/run_state.h"
#include "scan/attachment_table.h"
#include "support/stage_fixture.h"

namespace rebuild_test {

struct EntryFields {
  std::string msg_name;
  std::string orig_name;
  std::string file;
  std::string ext;
  std::string type;  // "binary" or "-text-"
  int att_no;
  int text_lines;
};

inline void AddEntry(scan::AttachmentTable& table, const EntryFields& spec) {
  scan::AttachmentEntry& entry = table.Append();
  entry.MsgName = spec.msg_name;
  entry.OrigName = spec.orig_name;
  entry.File = spec.file;
  entry.Ext = spec.ext;
  entry.Type = spec.type;
  entry.AttNo = spec.att_no;
  entry.TextLines = spec.text_lines;
}

// What the stand-in encoder writes for `name` holding `bytes`: the begin
// line, one line with the bytes, a backquote line and "end", CR LF ended.
inline std::string FakeUuLines(std::string_view name, std::string_view bytes) {
  return "begin 644 " + std::string(name) + "\r\n" + "M" + std::string(bytes) +
         "\r\n`\r\nend\r\n";
}

// One pass of the per-entry loop, with the run's error trap between the
// entry and its Delivery. A failure that the trap cannot recover from goes
// on (the run would end).
inline void RunEntry(run::RunState& run, int entry) {
  // The run opens its journal before the intake; a test that begins with
  // the entries opens it before the first.
  if (!run.rebuild.Journal.is_open()) {
    rebuild::RepairInterruptedRun(run.context, run.settings, run.rebuild);
  }
  run.context.CurrentEntry = entry;
  try {
    rebuild::ProcessAttachment(run.context, run.settings, run.table,
                               run.rebuild);
  } catch (const dos::DosError& error) {
    if (run::ErrorTrap(run, error.number(), /*in_entry=*/true) ==
        run::TrapResult::kErrorExit) {
      throw;
    }
  }
  rebuild::Delivery(run.context, run.settings, run.table, run.rebuild);
}

// Every entry, then the removals of the originals that still wait for a
// flush, as the run's exit carries them out.
inline void RunAllEntries(run::RunState& run) {
  for (int entry = 1; entry <= run.table.Count(); ++entry) {
    RunEntry(run, entry);
  }
  rebuild::FinishRemovals(run.context, run.rebuild);
}

// The last name of a DOS path.
inline std::string LastName(std::string_view dos_path) {
  std::size_t slash = dos_path.rfind('\\');
  return std::string(
      slash == std::string_view::npos ? dos_path : dos_path.substr(slash + 1));
}

// Replaces the fixture's decoder and encoder by stand-ins: the decoder
// leaves WorkPath as it is (the scan's decoder already put the attachments
// there); the encoder writes DIR\BASE.001 from FILE as FakeUuLines, and
// nothing when FILE is missing.
inline void UseStandInCodecs(testing_support::StageFixture& fixture) {
  fixture.interpreter.Register(
      "uudeview", 4,
      [](dos::CommandContext&, const std::vector<std::string>&) {});
  fixture.interpreter.Register(
      "uuenview", 4,
      [](dos::CommandContext& context, const std::vector<std::string>& args) {
        const std::string& file = args.at(1);
        const std::string& dir = args.at(3);
        const std::string bytes = dos::ReadWholeFile(
            context.paths.fs(), context.paths.ExistingFile(file));
        std::string name = LastName(file);
        std::string base = name.substr(0, name.find('.'));
        auto out = context.paths.fs().OpenWrite(
            context.paths.FileToWrite(dir + "\\" + base + ".001"), false);
        out->Write(FakeUuLines(name, bytes));
        out->Close();
      });
}

// Joins lines, each ended by `end`.
inline std::string Lines(const std::vector<std::string>& lines,
                         std::string_view end = "\n") {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += end;
  }
  return bytes;
}

// A control file as UUCP writes one, five lines.
inline const std::string kControl =
    "U uucp mailhost\nF D.mailhostB1234\nI D.mailhostB1234\nC rmail bob\n"
    "N bob\n";
// It rewritten for the first code.
inline const std::string kNewControlAA =
    "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\nC rmail bob\n"
    "N bob\n";

// The six footer lines of a new message for `orig_name`.
inline std::vector<std::string> Footer(const std::string& orig_name) {
  return {" ",
          " This file attachment processed by:",
          context::IdentificationLine(),
          " ",
          " Original attachment File Name: " +
              scan::FixedField<50>(orig_name).Full(),
          " "};
}

// The platform with the stand-in codecs and the three folders, a table
// and the rebuild's state.
class RebuildHarness {
 public:
  RebuildHarness() {
    UseStandInCodecs(fixture_);
    settings_ = fixture_.DefaultSettings();
  }

  // A message as the scan leaves it: the pair in the spool and its work
  // copies in WorkPath.
  void AddMessage(const std::string& name, const std::string& data,
                  const std::string& control) {
    fixture_.fs.AddFile("c/spool/" + name + ".d", data);
    fixture_.fs.AddFile("c/spool/" + name + ".x", control);
    fixture_.fs.AddFile("c/work/" + name + ".d", data);
    fixture_.fs.AddFile("c/work/" + name + ".x", control);
  }

  void RunAll() { RunAllEntries(run_); }
  void RunOne(int entry) { RunEntry(run_, entry); }

  // The files of `dir`, the run's journal left out.
  std::map<std::string, std::string> FolderFiles(const std::string& dir) {
    std::map<std::string, std::string> files = fixture_.fs.Files(dir);
    files.erase(dir + "/" + std::string(rebuild::journal::kFileName));
    return files;
  }

  testing_support::StageFixture fixture_;
  // What a run holds, as the trap sees it; the tests reach its parts by
  // the names below.
  run::RunState run_{fixture_.context};
  config::Settings& settings_ = run_.settings;
  scan::AttachmentTable& table_ = run_.table;
  rebuild::RebuildState& state_ = run_.rebuild;
};

class RebuildTest : public ::testing::Test, public RebuildHarness {};

}  // namespace rebuild_test
