// The error trap's dispatch: which branch each failure takes, the lines it
// writes, and what happens when the trap itself fails.
#include "run/error_trap.h"
#include "run/exits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/channels.h"
#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/platform.h"
#include "run/run_state.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace {

using testing_support::CapturingConsole;
using testing_support::FaultyFileSystem;
using testing_support::MemoryFileSystem;

// Runs the trap against a file system in memory, with a layer between that can be told to fail.
// The members are built in the order they are declared, each from those before it: faulty wraps
// memory, paths goes through faulty, and state comes last because it needs the finished context.
// Drive C: maps to the folder "c", so C:\WORK and c/work are the same place.
class ErrorTrapTest : public ::testing::Test {
 protected:
  ErrorTrapTest()
      : faulty(memory),
        paths(faulty, dos::DriveMap{{'C', "c"}}, "."),
        channels(paths),
        interpreter(paths, console),
        context(paths, channels, interpreter, console),
        state(context) {
    memory.AddDirectory("c/work");
    dos::RegisterStandardCommands(interpreter);
    context.SupportContactAddress = "help@example.net";
    channels.OpenOutput(dos::run_files::kLogChannel, "test.log");
    state.settings.WorkPath = "C:\\WORK";
    // The message for error 76 quotes this path, so the first case below expects C:\BACKUP in its
    // text.
    state.settings.TestPath = "C:\\BACKUP";
    context.CurrentFile = "not in use at this time";
  }
  // Channels are closed here, while the paths and file systems beneath them still exist.
  ~ErrorTrapTest() override { channels.CloseAll(); }

  std::vector<std::string> Log() {
    // Without the flush, lines still held by the open channel could be missing from the bytes read
    // next.
    channels.Flush(dos::run_files::kLogChannel);
    std::vector<std::string> lines;
    std::string bytes = memory.FileBytes("test.log");
    // Splits on the line ends and relies on each line having one: "a\r\nbc\r\n" is read from 0 and
    // from 3, and the loop stops at 7, the size.
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  MemoryFileSystem memory;
  FaultyFileSystem faulty;
  CapturingConsole console;
  dos::DosPaths paths;
  dos::Channels channels;
  dos::Interpreter interpreter;
  context::RunContext context;
  run::RunState state;
};

// The log gets the first three of these lines; the request to send files, with the address set in
// the fixture, goes to the screen alone.
const std::vector<std::string> kUnrecoverable53Screen = {
    " Unrecoverable error 53 ",
    " ERDEV value is 0 ",
    " Device name is",
    " ",
    " Please ZIP the LOG file, the *.X and *.D file that caused this problem",
    " and email to: help@example.net",
    " along with anything else (explain) that you think might be useful."};

// The number is weighed before the file name: attxfer.cfg has its own explanation under 53, yet
// under 62 it gets the general report. Screen and log are compared apart because their texts
// differ, down to a leading blank.
TEST_F(ErrorTrapTest, BranchesByNumberAndCurrentFile) {
  struct Case {
    const char* name;
    int number;
    std::string current_file;
    std::vector<std::string> screen;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"missing directory",
       76,
       "not in use at this time",
       {" ", " ERROR: 'C:\\BACKUP' is an invalid path.",
        " You must specify a vaild path in the configuration file."},
       {" ERROR: 'C:\\BACKUP' is an invalid path.",
        " You must specify a vaild path in the configuration file."}},
      {"missing configuration file",
       53,
       "attxfer.cfg",
       {" ", "ERROR: The 'attxfer.cfg' file is missing.",
        "There must be a configuration file for this program to work."},
       {" ERROR: The 'attxfer.cfg' file is missing.",
        " There must be a configuration file for this program to work."}},
      // A 53 that names no file the trap can explain is reported, not silent.
      {"53 naming nothing",
       53,
       "not in use at this time",
       kUnrecoverable53Screen,
       {" Unrecoverable error 53 ", " ERDEV value is 0 ", " Device name is"}},
      {"read past the end",
       62,
       "attxfer.cfg",
       {" Unrecoverable error 62 ", " ERDEV value is 0 ", " Device name is",
        " ",
        " Please ZIP the LOG file, the *.X and *.D file that caused this "
        "problem",
        " and email to: help@example.net",
        " along with anything else (explain) that you think might be useful."},
       {" Unrecoverable error 62 ", " ERDEV value is 0 ", " Device name is"}},
  };
  // The cases share one context, so the error count runs on from 1 to 4 instead of starting
  // afresh.
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.screen.clear();
    // The log cannot be emptied like the screen, so its length is noted here and only the lines
    // added after it are compared.
    std::size_t log_before = Log().size();
    context.CurrentFile = c.current_file;
    EXPECT_EQ(run::ErrorTrap(state, c.number, /*in_entry=*/false),
              run::TrapResult::kErrorExit);
    EXPECT_EQ(context.ErrorCount, ++count);
    EXPECT_EQ(console.screen, c.screen);
    std::vector<std::string> log = Log();
    EXPECT_EQ(std::vector<std::string>(
                  log.begin() + static_cast<long>(log_before), log.end()),
              c.log);
  }
}

// The current file matches the message name, which would point to a file of the entry, but with
// in_entry false that match is not used and the general report appears.
TEST_F(ErrorTrapTest, EntryFilesAreExplainedOnlyInTheEntryLoop) {
  context.MessageName = "0ABC";
  context.CurrentFile = "0ABC";
  EXPECT_EQ(run::ErrorTrap(state, 53, /*in_entry=*/false),
            run::TrapResult::kErrorExit);
  EXPECT_EQ(console.screen.front(), " Unrecoverable error 53 ");
}

TEST_F(ErrorTrapTest, FailureWhileTheTrapWorksIsUnrecoverable) {
  // A missing encoded attachment: the trap writes its note into temp.txt,
  // and the disk is full.
  memory.AddFile("c/work/0C01AA.x", "");
  context.CurrentEntry = 1;
  context.MessageName = "0C01AA";
  state.rebuild.AttachmentBaseName = "data";
  state.rebuild.AttachmentFileName = "data.bin";
  state.rebuild.SequenceCode = "C01AA";
  state.rebuild.ControlLines = {"U uucp host", "F D.hostC01AA"};
  state.table.Append().MsgName = "0ABC";
  // Equal to AttachmentBaseName, which is how the trap knows that the missing file is the encoded
  // attachment.
  context.CurrentFile = "data";
  channels.OpenAppend(2, "C:\\WORK\\temp.txt");
  // Set only after the append is open, so that the fault meets the trap's own write and not the
  // opening of the file.
  faulty.DiskFullFor("temp.txt");

  EXPECT_EQ(run::ErrorTrap(state, 53, /*in_entry=*/true),
            run::TrapResult::kErrorExit);
  // One for the 53 passed in and one for the disk-full error 61 raised while handling it.
  EXPECT_EQ(context.ErrorCount, 2);
  std::vector<std::string> log = Log();
  // Stops the test here if the log is too short, since stepping back three from its end would
  // otherwise leave the vector.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(log.end() - 3, log.end()),
      (std::vector<std::string>{" Unrecoverable error 61 ",
                                " ERDEV value is 0 ", " Device name is"}));
}

TEST_F(ErrorTrapTest, ErrorExitLinesAndStatus) {
  EXPECT_EQ(run::ErrorExit(state), 1);
  EXPECT_EQ(console.screen,
            (std::vector<std::string>{" ",
                                      "There was some kind of error during "
                                      "processing of message attachments.",
                                      " ",
                                      "Please ZIP the LOG file, the *.X and "
                                      "*.D file that caused this problem",
                                      "and email to: help@example.net",
                                      "along with anything else (explain) that "
                                      "you thing might be useful."}));
  // Read straight from memory, not through Log(), because ErrorExit has closed the log channel;
  // its "CLOSE #9" is the last line. Comparing all the bytes also shows that opening the log wrote
  // nothing to it.
  std::string bytes = memory.FileBytes("test.log");
  EXPECT_EQ(bytes,
            " There was some kind of error during processing of message "
            "attachments.\r\n"
            "CLOSE #9\r\n");
}

}  // namespace
