// Whole runs of the binary: start-up, configuration, intake and the exits,
// on a spool with nothing to rebuild.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/platform_skips.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;

// The nine lines printed at the top of each screen. The version is joined in by the preprocessor,
// so ATTXFER_VERSION must be a string literal. Order matters beyond the direct comparisons: the
// terminal test takes element 1, together with the blank line before it, as the mark by which it
// finds where a banner starts.
std::vector<std::string> Banner() {
  return {" ",
          " ATTXFER version " ATTXFER_VERSION
          " - MIME to UU attachment converter for UUCP mail",
          " Rebuilds every MIME attachment of your mail as UU text,",
          " so that a UU-only mail reader gets every file.",
          " ",
          "              UUCP file attachment processor.",
          " Convert MIME attachments to UU for your UUCP account.",
          " "};
}

// Concatenates the pieces in the order given, so an expected log or screen can be put together
// from shared blocks and literal lines. The elements of an initializer_list are const, so the
// strings are copied; the result does not depend on the temporaries, which die at the end of the
// full expression.
std::vector<std::string> Join(
    std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The log with the date and time in its name masked.
std::vector<std::string> MaskedLog(const TempFolder& folder) {
  // Only the first line is masked, and only if it has exactly the expected shape: the head, eight
  // digits, then ".log". For example "OPEN #9: 07011530.log for output as #9" becomes "OPEN #9:
  // MMDDHHMM.log for output as #9". A line of another shape stays as it is, so the comparison with
  // LogHead() fails and shows it.
  std::vector<std::string> lines = folder.LogLines();
  const std::string head = "OPEN #9: ";
  // The order of these conditions matters. The length check comes before compare(), which throws
  // if its start lies past the end of the string. The last condition makes the first non-digit
  // after the head fall exactly at offset 8, so a name with seven or nine digits is not masked.
  if (!lines.empty() && lines[0].rfind(head, 0) == 0 &&
      lines[0].size() >= head.size() + 12 &&
      lines[0].compare(head.size() + 8, 4, ".log") == 0 &&
      lines[0].find_first_not_of("0123456789", head.size()) == head.size() + 8)
    lines[0].replace(head.size(), 8, "MMDDHHMM");
  return lines;
}

// The counterpart of MaskedLog(): it holds the literal MMDDHHMM, so it matches only a log that has
// gone through the mask. A log that has a head at all begins with these lines, even when the
// configuration file is missing, since the log is opened first.
std::vector<std::string> LogHead() {
  return {"OPEN #9: MMDDHHMM.log for output as #9",
          " ATTXFER version " ATTXFER_VERSION
          " - MIME to UU attachment converter for UUCP mail",
          " "};
}

// The part of the log for a configuration that is accepted. The file is opened and closed twice,
// first to see that it exists and then to read its items. Runs that reject the configuration leave
// this sequence after the second OPEN, so they build their own lines.
std::vector<std::string> ConfigLog() {
  return {"OPEN #1: attxfer.cfg for input as #1",
          "CLOSE #1",
          " attxfer.cfg exists, so we will proceed with testing for valid "
          "directories.",
          " ",
          "OPEN #1: attxfer.cfg for input as #1",
          "CLOSE #1",
          " Checking for valid e-mail address"};
}

// The three directories are probed in a fixed order, each by creating junk.txt in it. The
// arguments must be the paths exactly as configured, because a backslash is added without looking
// at how the path ends. The wording differs slightly between the three blocks: only the WorkPath
// line ends in "for output as #1".
std::vector<std::string> ProbeLog(const std::string& spool,
                                  const std::string& work,
                                  const std::string& backup) {
  return {" ",
          " testing OriginalPath: '" + spool + "'",
          "OPEN #1: " + spool + "\\junk.txt for output as #1",
          "CLOSE #1",
          " '" + spool + "' is a valid path.",
          " ",
          " testing WorkPath: '" + work + "' for output as #1",
          "OPEN #1: " + work + "\\junk.txt for output as #1",
          "CLOSE #1",
          " '" + work + "' is a valid path.",
          " ",
          " testing BackupPath: '" + backup + "'",
          "OPEN #1: " + backup + "\\junk.txt for output as #1",
          "CLOSE #1",
          " '" + backup + "' is a valid path.",
          " ",
          " All directories in configuration file exist.",
          " "};
}

// The two passes over an empty spool. The first reads dfiles.txt while it writes zfiles.txt, so #2
// opens inside #1 and closes before it; the second reads zfiles.txt back as #1 and closes that
// before code.txt, #3. The order of the CLOSE lines is part of what is compared.
std::vector<std::string> IntakeAndEmptyScanLog(const std::string& work) {
  return {
      " Look to see if there was any incoming e-mail messages from the ISP.",
      "OPEN #1: " + work + "\\dfiles.txt for input as #1",
      "OPEN #2: " + work + "\\zfiles.txt for output as #2",
      "CLOSE #2",
      "CLOSE #1",
      " Finished looking to see if there were any incoming e-mail messages "
      "from the ISP.",
      " ",
      " Read message files in work directory looking for attachments.",
      "OPEN #1: " + work + "\\zfiles.txt for input as #1",
      "OPEN #3: " + work + "\\code.txt for output as #3",
      "CLOSE #1",
      "CLOSE #3",
      " Delete temporary files. zfiles.txt and code.txt",
      " "};
}

// The last six lines of the screen when a run stops on an error. The address is the one kEnv
// passes in, so a test that compares these lines must start its run with kEnv.
// MissingDirectoryStopsAtItsProbe also counts on there being six.
std::vector<std::string> ErrorExitScreen() {
  return {
      " ",
      "There was some kind of error during processing of message attachments.",
      " ",
      "Please ZIP the LOG file, the *.X and *.D file that caused this problem",
      "and email to: help@example.net",
      "along with anything else (explain) that you thing might be useful."};
}

// Fixes the support address the program prints, so the expected screens can name it. Tests that
// look only at the status or the log may run without it.
const std::map<std::string, std::string> kEnv = {
    {"ATTXFER_SUPPORT_ADDRESS", "help@example.net"}};

// The log and the screen are compared whole, so an added, lost or reordered line fails here first.
// The two use different wording for the same events, often differing only in a leading blank,
// which is why the screen is spelled out and not derived from the log.
TEST(RunTest, EmptySpoolGivesTheWholeLogAndScreen) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::RunResult r = folder.Run({}, kEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(MaskedLog(folder),
            Join({LogHead(),
                  ConfigLog(),
                  ProbeLog("C:\\SPOOL", "C:\\WORK", "C:\\BACKUP"),
                  IntakeAndEmptyScanLog("C:\\WORK"),
                  {" No messages with file attachments to process.", " ",
                   " No messages with attachments to process.",
                   " 0  messages (with or without attachments) processed.",
                   " Finished running ATTXFER.  Normal exit.", "CLOSE #9"}}));
  EXPECT_EQ(SplitLines(r.out, false),
            Join({Banner(),
                  {"attxfer.cfg exists, so we will proceed with testing for "
                   "valid directories.",
                   " Checking for valid e-mail address",
                   " All directories in configuration file exist."},
                  Banner(),
                  // The copy and the listing of the empty spool, as the DOS
                  // console shows them.
                  {"Look in work directory for files to process.",
                   "File not found", "File not found"},
                  Banner(),
                  {"There was mail, so starting to read message files in work "
                   "directory looking "
                   "for attachments.",
                   "Finished reading message files in work directory looking "
                   "for attachments."},
                  Banner(),
                  {" ", "No messages with attachments to process.",
                   " 0  messages (with or without attachments) processed.",
                   "Finished running ATTXFER.  Normal exit."}}));
  // Nothing is left behind in the work folder, and the probes' junk.txt is
  // gone.
  EXPECT_EQ(folder.Files("c"), std::vector<std::string>{});
}

// Uses the piped run as the model for the terminal run: the expected text is the pipe's output
// with the clear sequence put in before each banner. What the lines say is checked by the test
// above, so here only the difference counts.
TEST(RunTest, OnATerminalTheScreenIsClearedBeforeEachBanner) {
  ATTXFER_SKIP_ON_WINDOWS("no pseudo-terminal to read a console through");
  TempFolder piped;
  piped.StandardLayout();
  const e2e::RunResult on_pipe = piped.Run({}, kEnv);
  const std::string& lines = on_pipe.out;
  TempFolder folder;
  folder.StandardLayout();
  // A copy, because kEnv is const and TERM must be set for this run alone.
  std::map<std::string, std::string> env = kEnv;
  env["TERM"] = "xterm";
  e2e::RunResult r = folder.RunOnTerminal(env);
  EXPECT_EQ(r.status, 0) << r.err;
  // Standard error holds nothing on either.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(on_pipe.err, "");

  // The same lines as on a pipe, and only the clear sequence besides.
  std::string expected;
  // The blank line belongs to the mark because the sequence must come before the whole banner, not
  // between its first and second lines.
  const std::string banner = " \n" + Banner()[1] + "\n";
  // Cuts the output into stretches that run from one banner to the next. The search starts at `at
  // + 1` so that it does not find the banner the stretch begins with; when no more follow, the
  // stretch runs to the end of the text and the loop stops.
  for (std::size_t at = 0, next; at < lines.size(); at = next) {
    next = lines.find(banner, at + 1);
    if (next == std::string::npos) next = lines.size();
    // The first stretch starts at offset 0 whether or not a banner is there, so this is checked
    // and not assumed.
    if (lines.compare(at, banner.size(), banner) == 0)
      expected += "\x1b[H\x1b[2J";
    expected += lines.substr(at, next - at);
  }
  EXPECT_EQ(r.out, expected);
  std::size_t clears = 0;
  // Steps two characters past each match, the length of ESC and the bracket, so that the same
  // sequence is not found again. Each clear holds two of them, cursor home and erase, which gives
  // 4 x 2 = 8.
  for (std::size_t at = 0; (at = r.out.find("\x1b[", at)) != std::string::npos;
       at += 2)
    ++clears;
  EXPECT_EQ(clears, 8u);  // four banners, two sequences each, nothing else
}

// A terminal that cannot clear (TERM dumb, as under emacs or a serial line,
// or no TERM at all, as under some schedulers) gets the pipe's lines.
TEST(RunTest, ATerminalThatCannotClearIsNotSentTheSequence) {
  ATTXFER_SKIP_ON_WINDOWS("no pseudo-terminal to read a console through");
  TempFolder piped;
  piped.StandardLayout();
  const std::string lines = piped.Run({}, kEnv).out;
  // The empty string stands for a run whose environment is not given TERM at all, not for a TERM
  // set to an empty value.
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    TempFolder folder;
    folder.StandardLayout();
    std::map<std::string, std::string> env = kEnv;
    if (*term != '\0') env["TERM"] = term;
    const e2e::RunResult r = folder.RunOnTerminal(env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines);
  }
}

// A message waits in the spool, so a run started by mistake would have something to work on. Each
// case then checks that there is no log and that the folder holds the same two files as before.
TEST(RunTest, ArgumentsNeverStartARun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // Says which stream gets the answer. The other one must be empty, so the two checks below fail
    // both when text goes to the wrong stream and when it goes to both.
    bool on_stdout;
  };
  const Case cases[] = {
      {{"--help"}, 0, true},
      {{"--version"}, 0, true},
      {{"-h"}, 2, false},
      {{"run"}, 2, false},
      {{"--help", "extra"}, 2, false},
      {{"-C"}, 2, false},
      {{"-C", "no-such-folder"}, 2, false},
      {{"-C", ".", "-C", "."}, 2, false},
  };
  for (const Case& c : cases) {
    // Only the first argument is shown, so the three cases that begin with -C carry the same
    // trace; the status and files in the failure message must tell them apart.
    SCOPED_TRACE(c.args[0]);
    TempFolder folder;
    folder.StandardLayout();
    folder.Write("c/SPOOL/0ABC.d", "Subject: x\n\nhello\n");
    e2e::RunResult r = folder.Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(!r.out.empty(), c.on_stdout);
    EXPECT_EQ(!r.err.empty(), !c.on_stdout);
    for (const std::string& line : SplitLines(r.err, false)) {
      EXPECT_EQ(line.rfind("attxfer: ", 0), 0u) << line;
    }
    EXPECT_EQ(folder.Log(), "");
    EXPECT_EQ(folder.Files(),
              (std::vector<std::string>{"attxfer.cfg", "c/SPOOL/0ABC.d"}));
  }
  TempFolder folder;
  EXPECT_EQ(folder.Run({"--version"}).out, "attxfer " ATTXFER_VERSION "\n");
  const std::string help = folder.Run({"--help"}).out;
  for (const char* variable : {"ATTXFER_DRIVE_X", "ATTXFER_SUPPORT_ADDRESS"})
    EXPECT_NE(help.find(variable), std::string::npos) << variable;
  // The test suite's hook is for developers (README), not for users.
  EXPECT_EQ(help.find("ATTXFER_TEST_KILL_AFTER"), std::string::npos);
  // The blanks around the digit tie the match to the table of exit statuses, so that a digit
  // elsewhere in the help text does not satisfy it.
  for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  "})
    EXPECT_NE(help.find(status), std::string::npos) << status;
}

TEST(RunTest, RunLogThatCannotBeCreatedEndsWithStatusOne) {
  TempFolder folder;
  folder.StandardLayout();
  // The log's name comes from the clock; a folder under every name of this
  // minute and the next few stands where the log would go (root ignores
  // permissions, so a read-only folder would not do).
  std::time_t now = std::time(nullptr);
  // Covers the current minute and the two after it. If the clock passes from 11:59 to 12:00
  // between here and the start of the program, the name it then picks is still taken by a folder.
  for (int minute = 0; minute < 3; ++minute) {
    std::time_t t = now + 60 * minute;
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to localtime_r. Both give
    // local time, as the log's name does, so the folder names agree with it.
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char name[32];
    std::strftime(name, sizeof name, "%m%d%H%M.log", &local);
    folder.MakeFolder(name);
  }
  e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("run log"), std::string::npos) << r.err;
  // Even the banner is missing: the program gives up before it writes anything to the screen when
  // it has no log.
  EXPECT_EQ(r.out, "");
}

TEST(RunTest, SecondRunAtOnceTouchesNothing) {
  TempFolder folder;
  folder.StandardLayout();
  // Hold the lock a running attxfer would hold.
  std::optional<e2e::HeldLock> lock(std::in_place, folder.path());
  // Without the lock the program would simply run as the only one, and the checks below would say
  // nothing about a second run, so the test stops here.
  ASSERT_TRUE(lock->held());
  folder.Write("07010000.log", "the first run's log\r\n");
  e2e::RunResult r = folder.Run();
  lock.reset();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("another run"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // The exact list shows that the refused run made no log of its own, and the next check that it
  // did not write into the one already there.
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"07010000.log", "attxfer.cfg"}));
  EXPECT_EQ(folder.Read("07010000.log"), "the first run's log\r\n");
}

TEST(RunTest, MissingConfigurationFile) {
  // There is no StandardLayout() here, so the folder has neither a configuration nor a drive. The
  // log has an OPEN for #1 but no CLOSE, because the file was never opened.
  TempFolder folder;
  e2e::RunResult r = folder.Run({}, kEnv);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      MaskedLog(folder),
      Join({LogHead(),
            {"OPEN #1: attxfer.cfg for input as #1",
             " ERROR: The 'attxfer.cfg' file is missing.",
             " There must be a configuration file for this program to work.",
             " There was some kind of error during processing of message "
             "attachments.",
             "CLOSE #9"}}));
  EXPECT_EQ(
      SplitLines(r.out, false),
      Join({Banner(),
            {" ", "ERROR: The 'attxfer.cfg' file is missing.",
             "There must be a configuration file for this program to work."},
            ErrorExitScreen()}));
}

// Drive C: with its three folders, one message with an attachment in the
// spool, and `cfg` as attxfer.cfg.
void AddOneMessageSpool(const TempFolder& folder, const std::string& cfg) {
  folder.MakeFolder("c/SPOOL");
  folder.MakeFolder("c/WORK");
  folder.MakeFolder("c/BACKUP");
  // The header on the first line already names an attachment, so a run that gets past the
  // configuration has something to rebuild. That makes an untouched spool pair meaningful in the
  // failing cases, and a moved one in the successful runs.
  folder.Write("c/SPOOL/0ABC.d",
               "Content-Type: application/pdf; name=\"a.pdf\"\n\nx\n");
  folder.Write("c/SPOOL/0ABC.x", "U uucp host\n");
  folder.Write("attxfer.cfg", cfg);
}

// Each case differs in one fault of the configuration and lists only what follows the common
// start. The spool pair must still be where it was, with nothing added on drive C: by the probes
// or the intake.
TEST(RunTest, BadConfigurationEndsBeforeAnySpoolFileIsTouched) {
  struct Case {
    const char* name;
    std::string cfg;
    std::vector<std::string> log_tail;     // after the log head
    std::vector<std::string> screen_tail;  // after the first banner
  };
  // Ends at the second OPEN because the cases part there: some log a CLOSE #1 next, while the
  // two-character item and the unrecoverable error go on without one.
  const std::vector<std::string> first_open = {
      "OPEN #1: attxfer.cfg for input as #1", "CLOSE #1",
      " attxfer.cfg exists, so we will proceed with testing for valid "
      "directories.",
      " ", "OPEN #1: attxfer.cfg for input as #1"};
  const std::string exists =
      "attxfer.cfg exists, so we will proceed with testing for valid "
      "directories.";
  const std::string error_exit_log =
      " There was some kind of error during processing of message attachments.";
  const std::string too_few =
      " You need to enter 3 file names (including path) in the configuration "
      "file.";
  // The screen and the log can differ in how much they tell: the item "C:" is named on the screen
  // but leaves no line of its own in the log. In the last case the request to send the files
  // appears twice on the screen, once from the unrecoverable error and once from the common error
  // exit, hence the long tail before ErrorExitScreen() is added.
  const Case cases[] = {
      {"three lines only",
       "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\n",
       Join({first_open, {"CLOSE #1", error_exit_log, "CLOSE #9"}}),
       {exists, " ", too_few, " "}},
      {"two-character item: nothing logged",
       "C:\r\nC:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
       Join({first_open, {error_exit_log, "CLOSE #9"}}),
       {exists, " ", " C: is an invalid file name (including path).", " "}},
      {"no drive",
       "SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
       Join({first_open,
             {"CLOSE #1", " Invalid file name.", error_exit_log, "CLOSE #9"}}),
       {exists, " ", " SPOOL is an invalid file name (including path).", " "}},
      {"bad third item",
       "C:\\SPOOL\r\nC:\\WORK\r\nBACKUP\r\nu@x.org\r\n",
       Join({first_open,
             {"CLOSE #1", " Invalid file name.", error_exit_log, "CLOSE #9"}}),
       {exists, " ", " BACKUP is an invalid file name (including path).", " "}},
      {"three lines with LF ends",
       "C:\\SPOOL\nC:\\WORK\nC:\\BACKUP\n",
       Join({first_open, {"CLOSE #1", error_exit_log, "CLOSE #9"}}),
       {exists, " ", too_few, " "}},
      {"only blanks where an item is due",
       "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\n   ",
       Join({first_open,
             {" Unrecoverable error 62 ", " ERDEV value is 0 ",
              " Device name is", error_exit_log, "CLOSE #9"}}),
       {exists, " Unrecoverable error 62 ", " ERDEV value is 0 ",
        " Device name is", " ",
        " Please ZIP the LOG file, the *.X and *.D file that caused this "
        "problem",
        " and email to: help@example.net",
        " along with anything else (explain) that you think might be useful."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    AddOneMessageSpool(folder, c.cfg);
    e2e::RunResult r = folder.Run({}, kEnv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(MaskedLog(folder), Join({LogHead(), c.log_tail}));
    EXPECT_EQ(SplitLines(r.out, false),
              Join({Banner(), c.screen_tail, ErrorExitScreen()}));
    EXPECT_EQ(folder.Files("c"),
              (std::vector<std::string>{"SPOOL/0ABC.d", "SPOOL/0ABC.x"}));
    // One line for cron to mail: what, and which log tells more.
    const std::vector<std::string> err = SplitLines(r.err, false);
    // Must stop the case when nothing was written, since back() on an empty vector is undefined.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back().rfind("attxfer: ", 0), 0u) << r.err;
    // Appending an empty component gives the path a trailing separator. The check thus covers the
    // folder of the log but not its name, which depends on the clock.
    EXPECT_NE(err.back().find("; see " + e2e::ForPerson(folder.path() / "")),
              std::string::npos)
        << r.err;
  }
}

// A configuration written by a Linux editor, or saved by Notepad (which
// begins it with a UTF-8 byte-order mark), runs exactly as its CR LF twin.
TEST(RunTest, AConfigurationFromAnyEditorRunsAsItsCrLfTwin) {
  std::vector<std::vector<std::string>> logs;
  std::vector<std::vector<std::string>> files;
  // The byte-order mark is a literal of its own because a hex escape takes as many hex digits as
  // follow it: joined with the path, \xBF and the C of "C:" would be read as one escape, \xBFC.
  for (const char* cfg : {"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
                          "C:\\SPOOL\nC:\\WORK\nC:\\BACKUP\nu@x.org\n",
                          "\xEF\xBB\xBF"
                          "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
                          "\xEF\xBB\xBF"
                          "C:\\SPOOL\nC:\\WORK\nC:\\BACKUP\nu@x.org\n"}) {
    SCOPED_TRACE(cfg);
    TempFolder folder;
    AddOneMessageSpool(folder, cfg);
    const e2e::RunResult r = folder.Run({}, kEnv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    logs.push_back(MaskedLog(folder));
    files.push_back(folder.Files("c"));
  }
  // The first run, with CR LF ends and no mark, is the reference for the other three.
  for (std::size_t i = 1; i < logs.size(); ++i) {
    EXPECT_EQ(logs[0], logs[i]) << i;
    EXPECT_EQ(files[0], files[i]) << i;
  }
  // Pins the result itself, since four runs that all did nothing would also agree. The original
  // pair has moved to the backup folder and the rebuilt message has taken its place in the spool
  // under a new name.
  EXPECT_EQ(files[0],
            (std::vector<std::string>{"BACKUP/0ABC.d", "BACKUP/0ABC.x",
                                      "SPOOL/0C01AA.d", "SPOOL/0C01AA.x"}));
}

TEST(RunTest, AddressRulesAndIgnoredFifthLine) {
  // The address only matters to a missing encoded attachment; here it must
  // merely never stop the run, whatever it holds, and a fifth line is ignored.
  const char* addresses[] = {"",        "a@b.c",
                             "ab@c.de", "no-at-sign.org",
                             "no@dot",  "\"quoted, address\" <x@y.z>"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    TempFolder folder;
    // The line end inside the argument puts the garbage on the line after the address. It has no
    // line end of its own, so this also covers a last line that is cut short.
    folder.StandardLayout(std::string(address) + "\r\n:::garbage:::");
    e2e::RunResult r = folder.Run();
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

// The spool and backup folders exist and only the work path is wrong, so the run must pass the
// first probe, fail at the second and never reach the third. The log therefore has no line that
// tests BackupPath.
TEST(RunTest, MissingDirectoryStopsAtItsProbe) {
  TempFolder folder;
  folder.MakeFolder("c/SPOOL");
  folder.MakeFolder("c/BACKUP");
  folder.Write("attxfer.cfg",
               "C:\\SPOOL\r\nC:\\NOWORK\r\nC:\\BACKUP\r\nu@x.org\r\n");
  e2e::RunResult r = folder.Run({}, kEnv);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> log = MaskedLog(folder);
  std::vector<std::string> expected_tail = {
      " testing WorkPath: 'C:\\NOWORK' for output as #1",
      "OPEN #1: C:\\NOWORK\\junk.txt for output as #1",
      " ERROR: 'C:\\NOWORK' is an invalid path.",
      " You must specify a vaild path in the configuration file.",
      " There was some kind of error during processing of message attachments.",
      "CLOSE #9"};
  // Compares the last six log lines only, as the earlier ones are covered elsewhere. The iterator
  // arithmetic relies on the log having at least six lines. There is no CLOSE #1 after the failed
  // OPEN.
  EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()), expected_tail);
  std::vector<std::string> screen = SplitLines(r.out, false);
  // Nine lines: the three of this error and the six of ErrorExitScreen().
  EXPECT_EQ(std::vector<std::string>(screen.end() - 9, screen.end()),
            Join({{" ", " ERROR: 'C:\\NOWORK' is an invalid path.",
                   " You must specify a vaild path in the configuration file."},
                  ErrorExitScreen()}));
  // The first probe succeeded before the run stopped, so its junk.txt must have been removed at
  // once and not in a clean-up at the end.
  EXPECT_FALSE(folder.Exists("c/SPOOL/junk.txt"));
}

// The program joins paths as ProbeLog() does, so "C:\SPOOL\" gives "C:\SPOOL\\junk.txt" in the
// log. Passing the configured paths with their backslash to the same helpers yields the doubled
// form, and the rest of the log must equal that of the plain empty spool.
TEST(RunTest, TrailingBackslashDoublesInLinesAndStillWorks) {
  TempFolder folder;
  folder.MakeFolder("c/SPOOL");
  folder.MakeFolder("c/WORK");
  folder.MakeFolder("c/BACKUP");
  folder.Write("attxfer.cfg",
               "C:\\SPOOL\\\r\nC:\\WORK\\\r\nC:\\BACKUP\\\r\nu@x.org\r\n");
  e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(MaskedLog(folder),
            Join({LogHead(),
                  ConfigLog(),
                  ProbeLog("C:\\SPOOL\\", "C:\\WORK\\", "C:\\BACKUP\\"),
                  IntakeAndEmptyScanLog("C:\\WORK\\"),
                  {" No messages with file attachments to process.", " ",
                   " No messages with attachments to process.",
                   " 0  messages (with or without attachments) processed.",
                   " Finished running ATTXFER.  Normal exit.", "CLOSE #9"}}));
}

}  // namespace
