// Helpers for the scan's tests: a work folder in memory with messages and a
// message list, the scan run over it, and the log lines the scan writes, so
// a test states whole logs and dumps in a few lines.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "context/run_context.h"
#include "scan/attachment_table.h"
#include "scan/message_scan.h"
#include "support/stage_fixture.h"

namespace scan_test {

using Lines = std::vector<std::string>;

// Lines joined, each ended by a line feed (how mail lies in the spool).
inline std::string Lf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Lines joined, each ended by CR LF (how the program writes text).
inline std::string CrLf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  return padded;
}

// One scan dump line; `att_no` and `text_lines` as the log writes numbers.
inline std::string DumpLine(std::string_view msg, std::string_view file,
                            std::string_view ext, std::string_view type,
                            int att_no, int text_lines, std::string_view orig) {
  return " '" + Padded(msg, 8) + "' '" + Padded(file, 8) + "' '" +
         Padded(ext, 3) + "' '" + Padded(type, 6) + "' '" +
         context::Num(att_no) + "' '" + context::Num(text_lines) + "' '" +
         Padded(orig, 50) + "'";
}

inline std::string AttachmentFound(int number) {
  return " Attachment #: " + context::Num(number) +
         " found, need to determine file name and extension.";
}

// The log lines of a naming that appended an entry.
inline Lines GoodNaming(int number, std::string_view msg, std::string_view name,
                        std::string_view type) {
  return {" ", AttachmentFound(number),
          " original file attachment name: " + std::string(name),
          " We are saving message: " + std::string(msg) + " Attachment: " +
              std::string(name) + " filetype: " + std::string(type)};
}

// The log lines of a naming that failed, with the scan's two lines;
// `kind` is "application", "image", "video", "audio" or "text".
inline Lines BadNaming(int number, std::string_view kind) {
  return {" ", AttachmentFound(number),
          " Unable to determine file name or extension.",
          " Missing file name on '" + std::string(kind) + "' attachment."};
}

inline Lines Joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The log lines of one message in C:\WORK, around its naming lines.
inline Lines MessageLog(std::string_view msg, const Lines& naming,
                        bool with_marker) {
  const std::string name(msg);
  Lines lines = {" ", "OPEN #2: C:\\WORK\\" + name + ".d for input as #2",
                 " Open 'mime.txt' for file attachment, for decoding by "
                 "UUDEVIEW.",
                 "OPEN #4: C:\\WORK\\mime.txt for output as #4"};
  lines.insert(lines.end(), naming.begin(), naming.end());
  lines.insert(lines.end(), {"CLOSE #2", "CLOSE #4", " ",
                             "uudeview -i C:\\WORK\\mime.txt -p C:\\WORK"});
  if (with_marker) {
    lines.push_back(
        " Attachment, so convert for more processing. dos2unix.com "
        "C:\\WORK\\" +
        name + ".d");
  } else {
    lines.push_back(" no attachment, so: del C:\\WORK\\" + name + ".?");
  }
  return lines;
}

// The whole log of the stage around the messages' lines.
inline Lines StageLog(const Lines& messages) {
  Lines lines = {" ",
                 " Read message files in work directory looking for "
                 "attachments.",
                 "OPEN #1: C:\\WORK\\zfiles.txt for input as #1",
                 "OPEN #3: C:\\WORK\\code.txt for output as #3"};
  lines.insert(lines.end(), messages.begin(), messages.end());
  lines.insert(lines.end(), {"CLOSE #1", "CLOSE #3",
                             " Delete temporary files. zfiles.txt and "
                             "code.txt",
                             " "});
  return lines;
}

// A scan over an in-memory C:\WORK.
class ScanRun {
 public:
  // A message's data file (as given) and a control file beside it.
  void AddMessage(const std::string& name, const std::string& bytes) {
    fixture.fs.AddFile("c/work/" + name + ".d", bytes);
    fixture.fs.AddFile("c/work/" + name + ".x", "U uucp host\n");
  }
  // The message list as spool intake writes it.
  void List(const Lines& names) {
    fixture.fs.AddFile("c/work/zfiles.txt", CrLf(names));
  }
  // Puts a stand-in decoder in place that keeps what mime.txt holds each
  // time the decoder runs.
  void RecordDecoderInputs() {
    fixture.interpreter.Register(
        "uudeview", 4,
        [this](dos::CommandContext&, const std::vector<std::string>&) {
          decoder_inputs.push_back(fixture.fs.FileBytes("c/work/mime.txt"));
        });
  }
  // Keeps code.txt as the scan leaves it, just before it is deleted (the
  // message list is deleted first).
  void RecordCodeList() {
    auto record_command = fixture.interpreter.after_command;
    fixture.interpreter.after_command =
        [this, record_command](std::string_view line) {
          if (line == "del C:\\WORK\\zfiles.txt") {
            code_list = fixture.fs.FileBytes("c/work/code.txt");
          }
          record_command(line);
        };
  }
  void Run() { scan::ScanMessages(fixture.context, settings, state, table); }
  // The log lines between a message's "OPEN #4" and its "CLOSE #2": what
  // naming and the markers wrote (the first message only).
  Lines NamingLines() {
    Lines log = fixture.LogLines();
    Lines naming;
    bool inside = false;
    for (const std::string& line : log) {
      if (line == "CLOSE #2") break;
      if (inside) naming.push_back(line);
      if (line.rfind("OPEN #4: ", 0) == 0) inside = true;
    }
    return naming;
  }

  testing_support::StageFixture fixture;
  config::Settings settings = fixture.DefaultSettings();
  scan::ScanState state;
  scan::AttachmentTable table;
  std::vector<std::string> decoder_inputs;
  std::string code_list;
};

}  // namespace scan_test
