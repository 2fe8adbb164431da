/*
 * Builds an in-memory drive C: with its folders and an open run log, so a stage can run and its
 * commands and log lines be checked afterwards.
 */
#include "support/stage_fixture.h"

#include "dos/platform.h"

namespace testing_support {

StageFixture::StageFixture()
    : paths(fs, dos::DriveMap{{'C', "c"}}, "."),
      channels(paths),
      interpreter(paths, console),
      context(paths, channels, interpreter, console) {
  fs.AddDirectory("c/spool");
  fs.AddDirectory("c/work");
  fs.AddDirectory("c/backup");
  dos::RegisterStandardCommands(interpreter);
  // The hook captures this, so it appends to the commands of this very object; a copied fixture's
  // hook would still point here.
  interpreter.after_command = [this](std::string_view line) {
    commands.emplace_back(line);
  };
  context.SupportContactAddress = "support@example.org";
  channels.OpenOutput(dos::run_files::kLogChannel, "test.log");
}

// The body runs before any member is destroyed, so the channels close while fs still exists.
StageFixture::~StageFixture() { channels.CloseAll(); }

config::Settings StageFixture::DefaultSettings() const {
  config::Settings settings;
  settings.OriginalPath = "C:\\SPOOL";
  settings.WorkPath = "C:\\WORK";
  settings.BackupPath = "C:\\BACKUP";
  settings.NotifyAddress = "user@example.org";
  return settings;
}

std::vector<std::string> StageFixture::LogLines() {
  // Flushed first, so that lines still held by the channel are in the bytes read next.
  channels.Flush(dos::run_files::kLogChannel);
  std::string bytes = fs.FileBytes("test.log");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without CR LF still counts: "a\r\nb" gives "a" and "b", then start is 6, past
    // the size of 4, and the loop ends.
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> StageFixture::LogLinesFrom(std::size_t from) {
  std::vector<std::string> lines = LogLines();
  // Without this, a from beyond the end would form an invalid iterator range.
  if (from >= lines.size()) return {};
  return {lines.begin() + static_cast<long>(from), lines.end()};
}

}  // namespace testing_support
