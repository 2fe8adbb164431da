/*
 * Checks how the interpreter turns a line into a command call: splitting words, finding the
 * command in any case, opening a redirection target, and reporting errors. The fixture registers
 * two small commands, one that records its arguments and one that throws. Tests therefore see both
 * what reached a command and what came out in files, on the screen or as messages.
 */
#include "dos/commands/interpreter.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace dos {
namespace {

using Words = std::vector<std::string>;

class InterpreterTest : public CommandTest {
 protected:
  InterpreterTest() {
    // The root of the drive must exist before a redirection can create a file in it.
    memory.AddDirectory("c");
    // "echo" writes each word as a line of output; "fail" throws 53.
    interpreter.Register("echo", 2,
                         [this](CommandContext& context, const Words& args) {
                           calls.push_back(args);
                           for (const std::string& word : args)
                             context.Output(word);
                         });
    // This command throws without adding to calls, so calls stays empty in the error table even
    // though the command runs.
    interpreter.Register("fail", 0, [](CommandContext&, const Words&) {
      throw DosError(kFileNotFound, "test");
    });
  }

  std::vector<Words> calls;
};

TEST_F(InterpreterTest, SplitsAtRunsOfBlanksAndIgnoresCase) {
  struct Case {
    const char* line;
    Words args;
  };
  // Case is ignored for the command name only; arguments arrive as typed, doubled backslashes
  // included. A quote is an ordinary character, so a"b "c splits at the blank into two words.
  const Case cases[] = {
      {"echo a b", {"a", "b"}},
      {"  ECHO   a    b  ", {"a", "b"}},
      {"Echo C:\\WORK\\\\*.d", {"C:\\WORK\\\\*.d"}},
      {"echo", {}},
      {"echo a\"b \"c", {"a\"b", "\"c"}},  // no quoting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    calls.clear();
    interpreter.Run(c.line);
    // Expects exactly one call, also for "echo" alone, which passes an empty argument list.
    EXPECT_EQ(std::vector<Words>{c.args}, calls);
    EXPECT_EQ(Words{}, console.messages);
  }
}

TEST_F(InterpreterTest, RedirectsOutputIntoAFile) {
  struct Case {
    const char* name;
    const char* line;
    std::map<std::string, std::string> files;
    Words screen;
  };
  const Case cases[] = {
      {"blank before file",
       "echo a b > C:\\out.txt",
       {{"c/out.txt", "a\r\nb\r\n"}},
       {}},
      {"file joined to >, existing replaced",
       "echo x >C:\\OUT.TXT",
       {{"c/out.txt", "x\r\n"}},
       {}},
      {"no output still creates the file",
       "echo > C:\\out.txt",
       {{"c/out.txt", ""}},
       {}},
      {"no redirection goes to the screen",
       "echo a b",
       {{"c/out.txt", "old"}},
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the old contents back before each case, so a replaced file and an untouched one can be
    // told apart.
    memory.AddFile("c/out.txt", "old");
    console.screen.clear();
    interpreter.Run(c.line);
    EXPECT_EQ(c.files, memory.Files("c"));
    EXPECT_EQ(c.screen, console.screen);
    EXPECT_EQ(Words{}, console.messages);
  }
}

TEST_F(InterpreterTest, ReportsErrorsOnStandardErrorAndGoesOn) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Echo takes at most two words, so three are refused before it is called. The case with C:\NOPE
  // shows that the target is opened before the command runs, as calls stays empty there too.
  const Case cases[] = {
      {"frobnicate x", "Bad command or file name"},
      {"echo a b c", "Too many parameters"},
      // A folder name holding a blank breaks the command line, as on DOS.
      {"echo C:\\My Folder\\x C:\\WORK", "Too many parameters"},
      {"echo a b c > C:\\out.txt", "Too many parameters"},
      {"fail", "File not found"},
      {"echo a > C:\\NOPE\\out.txt", "Path not found"},
      {"echo a >", "Syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console.messages.clear();
    calls.clear();
    interpreter.Run(c.line);
    EXPECT_EQ(Words{c.error}, console.messages);
    EXPECT_EQ(std::vector<Words>{}, calls);
    // No file may appear, so the parameter count is checked before the redirection target is
    // created.
    EXPECT_EQ((std::map<std::string, std::string>{}), memory.Files("c"));
    EXPECT_EQ(Words{}, console.screen);
  }
}

TEST_F(InterpreterTest, EmptyLineDoesNothing) {
  interpreter.Run("   ");
  EXPECT_EQ(Words{}, console.messages);
  EXPECT_EQ(std::vector<Words>{}, calls);
}

// The hook gets the line as given, once for each Run, whether the command worked, was unknown,
// threw or was empty.
TEST_F(InterpreterTest, CallsAfterCommandForEveryLine) {
  Words lines;
  interpreter.after_command = [&lines](std::string_view line) {
    // Stores a copy, since a string_view does not keep the text alive after the callback.
    lines.emplace_back(line);
  };
  interpreter.Run("echo a");
  interpreter.Run("nothing");
  interpreter.Run("fail");
  interpreter.Run("");
  EXPECT_EQ((Words{"echo a", "nothing", "fail", ""}), lines);
}

}  // namespace
}  // namespace dos
