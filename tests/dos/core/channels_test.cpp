/*
 * Exercises numbered channels that read and write DOS text files over an in-memory file system.
 * Input is taken as items, as whole lines, as a head with its rest, or as runs of plain lines;
 * output is written raw, with CR LF, or copied from another channel. Several tests use the simple
 * line loop as the reference that the faster paths must match. A channel has to be closed before
 * its number can be opened again, so the helpers and table loops close it after every case.
 */
#include "dos/channels.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/storage/overlay/overlay_file_system.h"
#include "support/expect_dos_error.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using namespace std::string_literals;
using testing_support::ExpectDosError;
using testing_support::MemoryFileSystem;

class ChannelsTest : public ::testing::Test {
 protected:
  // Maps drive C to the folder "c". The tests open C:\WORK\IN.TXT and reach c/work/in.txt, so they
  // also rely on names being found in any case.
  ChannelsTest() : paths_(fs_, DriveMap{{'C', "c"}}), channels_(paths_) {
    fs_.AddDirectory("c/work");
  }

  // Every item of `bytes`, read until the end of the file.
  std::vector<std::string> Items(const std::string& bytes) {
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    std::vector<std::string> items;
    while (!channels_.Eof(1)) items.push_back(channels_.ReadItem(1));
    channels_.Close(1);
    return items;
  }

  // Reads lines until the end of the file. It replaces in.txt on each call and frees channel 1, so
  // it can be called repeatedly within one test.
  std::vector<std::string> Lines(const std::string& bytes) {
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    std::vector<std::string> lines;
    while (!channels_.Eof(1)) lines.push_back(channels_.ReadLine(1));
    channels_.Close(1);
    return lines;
  }

  // Declared in the order of use: paths_ is built on fs_, and channels_ on paths_.
  MemoryFileSystem fs_;
  DosPaths paths_;
  Channels channels_;
};

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

// Blanks and the line end after an item are consumed with it. That is why "abc   " gives one item:
// Eof is already true afterwards, and the helper does not ask for a second. In "a\r\r\nb" the
// first CR ends "a", the second CR with its LF ends an empty item, and the end of the file ends
// "b".
TEST_F(ChannelsTest, ReadsItemsByTheItemRules) {
  const ItemCase cases[] = {
      {"one item per line",
       "C:\\SPOOL\r\nC:\\WORK\r\n",
       {"C:\\SPOOL", "C:\\WORK"}},
      {"comma splits a line", "a,b\r\n", {"a", "b"}},
      {"blanks around an item", "  C:\\X  \r\n", {"C:\\X"}},
      {"message list line", "0ABC  \r\n0DEF  \r\n", {"0ABC", "0DEF"}},
      {"leading tabs and blanks", "\t x\r\n", {"x"}},
      {"blank lines with LF ends are empty items", "\t\n \nx\n", {"", "", "x"}},
      {"trailing tab is kept", "x\t\r\n", {"x\t"}},
      {"quoted item keeps commas and blanks",
       "\" a, b \"\r\nc\r\n",
       {" a, b ", "c"}},
      {"quoted item keeps line ends", "\"a\r\nb\"\r\n", {"a\r\nb"}},
      {"blanks after the quote, then comma", "\"a\"  ,b\r\n", {"a", "b"}},
      {"other text after the quote begins the next item",
       "\"a\"b\r\n",
       {"a", "b"}},
      {"quoted item ended by the end of the file", "\"abc", {"abc"}},
      {"quote inside an unquoted item is text", "a\"b\r\n", {"a\"b"}},
      {"empty line is an empty item", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"blank line is an empty item", "a\r\n   \r\nb\r\n", {"a", "", "b"}},
      {"empty item before a comma", ",b\r\n", {"", "b"}},
      // A configuration written by a Linux editor reads as its CR LF twin.
      {"bare line feeds end items",
       "C:\\A\nC:\\B\nC:\\C\n",
       {"C:\\A", "C:\\B", "C:\\C"}},
      {"bare line feeds and a comma", "ab\ncd,ef\n", {"ab", "cd", "ef"}},
      {"bare line feed after a quoted item", "\"a,b\"\nc\n", {"a,b", "c"}},
      {"LF CR pair after a quoted item", "\"a\"\n\rb\r\n", {"a", "b"}},
      {"LF CR pair is dropped", "ab\n\rcd\r\n", {"abcd"}},
      {"LF CR pair before an item is dropped", "\n\rab\r\n", {"ab"}},
      {"lone CR ends an item", "a\rb\r", {"a", "b"}},
      {"CR CR gives an empty item", "a\r\r\nb", {"a", "", "b"}},
      {"NULs are dropped", "a\0b\0\r\n"s, {"ab"}},
      {"end of file ends an item", "abc", {"abc"}},
      {"trailing blanks before end of file", "abc   ", {"abc"}},
  };
  for (const ItemCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.items, Items(test.bytes));
  }
}

// Items cannot be used here, because Eof is still false while blanks remain and the next read
// throws. In " \t\n " the LF ends one empty item, then the last blank leaves nothing to read.
TEST_F(ChannelsTest, ItemDueWithOnlyBlanksLeftIsReadPastEnd) {
  const ItemCase cases[] = {
      {"empty file", "", {}},
      {"blanks", "   ", {}},
      {"a blank line, then blanks", " \t\n ", {""}},
      {"an item, a blank line, then blanks", "a\r\n  \n ", {"a", ""}},
  };
  for (const ItemCase& test : cases) {
    SCOPED_TRACE(test.name);
    fs_.AddFile("c/work/in.txt", test.bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    for (const std::string& item : test.items) {
      EXPECT_EQ(item, channels_.ReadItem(1));
    }
    ExpectDosError(kInputPastEnd, [&] { channels_.ReadItem(1); });
    channels_.Close(1);
  }
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Only a CR ends a line, and one LF directly after it is swallowed. So "one\r\n\ntwo" gives "one"
// and "\ntwo". Unlike items, lines keep their NULs and trailing blanks.
TEST_F(ChannelsTest, ReadsLinesUpToCarriageReturn) {
  const LineCase cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone CR ends a line", "one\rtwo\r", {"one", "two"}},
      {"bare LF is text", "one\ntwo\n", {"one\ntwo\n"}},
      {"LF after CR LF is text", "one\r\n\ntwo", {"one", "\ntwo"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"NULs and blanks are kept", "a\0b  \r\n"s, {"a\0b  "s}},
      {"empty file", "", {}},
  };
  for (const LineCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.lines, Lines(test.bytes));
  }
}

TEST_F(ChannelsTest, ReadsLinesAndItemsAcrossBufferBoundaries) {
  // Lines and items that straddle the channel's read chunks, including a CR
  // LF split between two chunks.
  std::string megabyte(1 << 20, 'x');
  // With its CR this line fills exactly 65,536 bytes, so the LF is the first byte of the next 64
  // KiB.
  std::string first(65535, 'a');
  std::string bytes = first + "\r\n" + megabyte + "\r\n" + "tail";
  EXPECT_EQ((std::vector<std::string>{first, megabyte, "tail"}), Lines(bytes));
  EXPECT_EQ((std::vector<std::string>{first, megabyte, "tail"}), Items(bytes));
  // The closing quote, the comma and the next item all come after a megabyte of quoted text, so
  // the quoted state has to last over many chunks.
  std::string quoted = "\"" + megabyte + "\",next\r\n";
  EXPECT_EQ((std::vector<std::string>{megabyte, "next"}), Items(quoted));
}

// A line read as a head and its rest gives the line's bytes in order, the
// same lines as ReadLine, whatever the line's length against the head's and
// the read chunks'; a rest not asked for is skipped by the next read.
TEST_F(ChannelsTest, LinesInPiecesGiveTheSameLines) {
  const std::string chunk(65536, 'c');
  // Its length is the head limit used below. Lines of 1000 and 1001 bytes lie on either side of
  // it.
  const std::string limit_line(1000, 'h');
  const LineCase cases[] = {
      {"short lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"as long as the head",
       limit_line + "\r\nnext\r\n",
       {limit_line, "next"}},
      {"one longer", limit_line + "x\r\nnext", {limit_line + "x", "next"}},
      {"a CR right after the head, LF after a chunk",
       chunk.substr(0, 65535) + "\r\nz",
       {chunk.substr(0, 65535), "z"}},
      {"over several chunks",
       chunk + chunk + "y\rlast\r\n",
       {chunk + chunk + "y", "last"}},
      {"no end", chunk + "tail", {chunk + "tail"}},
      {"a bare LF is text", "a\nb\r\n", {"a\nb"}},
  };
  for (const LineCase& test : cases) {
    SCOPED_TRACE(test.name);
    fs_.AddFile("c/work/in.txt", test.bytes);
    // Reads the same file twice, once taking each rest and once leaving it for the next read to
    // skip.
    for (const bool take_rest : {true, false}) {
      channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
      std::vector<std::string> lines;
      std::string head;
      while (!channels_.Eof(1)) {
        const bool more = channels_.ReadLineHead(1, head, limit_line.size());
        EXPECT_LE(head.size(), limit_line.size());
        std::string line = head;
        // ReadRest is called even when the head held the whole line; it must then deliver nothing,
        // or the line would come out longer than expected.
        if (take_rest) {
          channels_.ReadRest(1, [&](std::string_view piece) {
            EXPECT_LE(piece.size(), 65536u);
            line.append(piece);
          });
        }
        if (take_rest) {
          // The result of ReadLineHead must be true exactly when bytes of the line remain. A line
          // of 1000 bytes fills the head but must give false, so its line end does not count as a
          // rest.
          EXPECT_EQ(more, line.size() > head.size());
        }
        lines.push_back(line);
      }
      channels_.Close(1);
      std::vector<std::string> expected = test.lines;
      // Without the rests each line is cut to 1000 bytes. The line after a long one must still
      // begin at its own start: after the 131,073-byte line the next head is "last".
      if (!take_rest) {
        for (std::string& line : expected)
          line.resize(std::min(line.size(), limit_line.size()));
      }
      EXPECT_EQ(expected, lines)
          << (take_rest ? "with" : "without") << " the rests";
    }
  }
  ExpectDosError(kInputPastEnd, [&] {
    std::string head;
    fs_.AddFile("c/work/in.txt", "");
    channels_.OpenInput(2, "C:\\WORK\\IN.TXT");
    channels_.ReadLineHead(2, head, 10);
  });
}

// The CR LF goes with the line, so Eof turns true right after the last line is read, without
// another attempt.
TEST_F(ChannelsTest, EofIsTrueWhenNothingIsLeft) {
  fs_.AddFile("c/work/in.txt", "a\r\n");
  channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
  EXPECT_FALSE(channels_.Eof(1));
  EXPECT_EQ("a", channels_.ReadLine(1));
  EXPECT_TRUE(channels_.Eof(1));
  ExpectDosError(kInputPastEnd, [&] { channels_.ReadLine(1); });
}

// WriteLine adds CR LF, while Write adds nothing and leaves a bare LF alone. An existing file
// keeps its stored spelling, a new one takes the spelling given, and opening and closing without a
// write still creates it.
TEST_F(ChannelsTest, OutputCreatesOrEmptiesAndEndsLinesWithCrLf) {
  fs_.AddFile("c/work/out.txt", "old contents");
  channels_.OpenOutput(2, "C:\\WORK\\OUT.TXT");
  channels_.WriteLine(2, "first");
  channels_.Write(2, "raw\n");
  channels_.WriteLine(2, "");
  channels_.Close(2);
  EXPECT_EQ("first\r\nraw\n\r\n", fs_.FileBytes("c/work/out.txt"));

  channels_.OpenOutput(4, "C:\\WORK\\NEW.TXT");
  channels_.Close(4);
  EXPECT_EQ(
      (std::map<std::string, std::string>{
          {"c/work/NEW.TXT", ""}, {"c/work/out.txt", "first\r\nraw\n\r\n"}}),
      fs_.Files("c/work"));
}

TEST_F(ChannelsTest, AppendExtendsOrCreates) {
  channels_.OpenAppend(2, "C:\\WORK\\TEMP.TXT");
  channels_.WriteLine(2, "one");
  channels_.Close(2);
  channels_.OpenAppend(2, "C:\\WORK\\TEMP.TXT");
  channels_.WriteLine(2, "two");
  channels_.Close(2);
  EXPECT_EQ("one\r\ntwo\r\n", fs_.FileBytes("c/work/TEMP.TXT"));
}

TEST_F(ChannelsTest, FlushMakesBufferedOutputVisible) {
  // A name without a drive or folder reaches the file system as "test.log".
  channels_.OpenOutput(9, "test.log");
  channels_.WriteLine(9, "line");
  channels_.Flush(9);
  EXPECT_EQ("line\r\n", fs_.FileBytes("test.log"));
  std::string big(200000, 'b');
  // This line goes out after a flush and is longer than 64 KiB; CloseAll must write whatever is
  // still pending, in order.
  channels_.WriteLine(9, big);
  channels_.CloseAll();
  EXPECT_EQ("line\r\n" + big + "\r\n", fs_.FileBytes("test.log"));
  EXPECT_FALSE(channels_.IsOpen(9));
}

// The refused open must have no effect: the other file is not created, and the channel goes on
// reading the file it already had.
TEST_F(ChannelsTest, ChannelInUseIs55) {
  fs_.AddFile("c/work/in.txt", "x");
  channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
  ExpectDosError(kFileAlreadyOpen,
                 [&] { channels_.OpenOutput(1, "C:\\WORK\\OTHER.TXT"); });
  EXPECT_FALSE(fs_.HasFile("c/work/OTHER.TXT"));
  EXPECT_EQ("x", channels_.ReadLine(1));
  channels_.Close(1);
  channels_.Close(1);  // a closed channel is left alone
  channels_.OpenOutput(1, "C:\\WORK\\OTHER.TXT");
  EXPECT_TRUE(channels_.IsOpen(1));
}

// Every open here fails on channel 1, which works only because a failed open leaves the channel
// free. A folder as the target gives the access error; an unmapped drive counts as a missing path.
TEST_F(ChannelsTest, OpenReportsPathErrors) {
  fs_.AddDirectory("c/work/sub");
  ExpectDosError(kFileNotFound,
                 [&] { channels_.OpenInput(1, "C:\\WORK\\NONE.TXT"); });
  ExpectDosError(kPathNotFound,
                 [&] { channels_.OpenInput(1, "C:\\NONE\\A.TXT"); });
  ExpectDosError(kPathNotFound,
                 [&] { channels_.OpenOutput(1, "C:\\NONE\\A.TXT"); });
  ExpectDosError(kPathFileAccessError,
                 [&] { channels_.OpenOutput(1, "C:\\WORK\\SUB"); });
  ExpectDosError(kPathNotFound, [&] { channels_.OpenAppend(1, "D:\\A.TXT"); });
  EXPECT_FALSE(channels_.IsOpen(1));
}

// CopyLines writes what a loop of ReadLine and WriteLine writes, for every
// kind of line end, a CR at the end of a read buffer, and output already
// pending on the target channel.
TEST_F(ChannelsTest, CopyLinesWritesWhatTheLineLoopWrites) {
  // The 65,535 bytes and the CR fill 64 KiB, which puts the LF at the start of the next buffer.
  // The final "y\r" ends the file on a lone CR, with no LF to look for.
  const std::string buffer_end = std::string(64 * 1024 - 1, 'x') + "\r\ny\r";
  const std::string cases[] = {"",         "a\r\nb\r\n",
                               "a\r\nb",   "a\rb\r",
                               "\r\r\n\n", "a\nb\n",
                               "\r",       "\n",
                               buffer_end, std::string(200000, 'z') + "\r\n"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 16)));
    std::string expected = "head\r\n";
    // Every line gets CR LF whatever ended it, so "a\rb\r" becomes "a\r\nb\r\n" and a last line
    // without an end gains one.
    for (const std::string& line : Lines(bytes)) expected += line + "\r\n";
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    channels_.OpenOutput(2, "C:\\WORK\\OUT.TXT");
    // Still pending when the copy starts, this line has to come out before the copied ones.
    channels_.WriteLine(2, "head");
    channels_.CopyLines(1, 2);
    channels_.Close(1);
    channels_.Close(2);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 200,000 bytes.
    EXPECT_TRUE(fs_.FileBytes("c/work/OUT.TXT") == expected);
  }
}

// Lines of every kind the run loop meets, over and over.
std::string MixedLines() {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    switch (i % 13) {
      case 3:
        text += "Content-Type: text/plain\r\n";
        break;
      case 5:
        text += " continued\r\n";
        break;
      case 7:
        text += "a bare\nLF\r\n";
        break;
      case 8:
        text += "a lone\rCR\r\n";
        break;
      case 9:
        text += "\r\n";
        break;
      case 11:
        // Below 3000 both conditions meet only at i = 11, so the text holds a single line of
        // 70,000 bytes, which is longer than the 65,536-byte head. The other lines of this kind
        // have 11 bytes.
        text += std::string(i % 1000 == 11 ? 70000 : 11, 'L') + "\r\n";
        break;
      // The number makes these lines differ, so a lost, repeated or swapped line shows in the
      // comparison.
      default:
        text +=
            "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo" + std::to_string(i) + "\r\n";
    }
  }
  text += "last without end";
  return text;
}

// Random lines: CR LF ends mostly, now and then a bare LF, a lone CR, a
// ':' or a leading blank or tab, at any place of a 64-byte block.
std::string RandomLines(std::mt19937& random) {
  std::string text;
  const int lines = static_cast<int>(random() % 400) + 1;
  for (int line = 0; line < lines; ++line) {
    // Up to 129 bytes, so a line can reach over two block boundaries or be empty.
    std::string bytes(random() % 130, 'x');
    for (char& c : bytes) c = static_cast<char>('A' + random() % 26);
    if (!bytes.empty() && random() % 25 == 0) {
      // A CR placed here splits the line, so the file can hold more lines than the loop count.
      bytes[random() % bytes.size()] = ":\n\r"[random() % 3];
    }
    if (!bytes.empty() && random() % 25 == 0)
      bytes[0] = random() % 2 ? ' ' : '\t';
    text += bytes + (random() % 40 == 0 ? "\r" : "\r\n");
  }
  return text;
}

// Plain lines taken at once are read and written as the line loop (a head
// of the buffer's size, its rest, then the head, the rest and CR LF
// written) reads and writes them, on a file system that takes written
// lines as parts of the file read and on one that does not: the same
// output, the same count and bytes of lines, and the last one taken is the
// line the loop read there. Lines a matcher must see are not taken.
void CheckTakenLines(const std::string& text) {
  for (const bool overlay : {false, true}) {
    SCOPED_TRACE(overlay ? "parts taken" : "bytes written");
    testing_support::MemoryFileSystem memory;
    memory.AddDirectory("c/work");
    OverlayFileSystem layer(memory);
    layer.KeepScratch("c/work");
    FileSystem& fs = overlay ? static_cast<FileSystem&>(layer) : memory;
    {
      // Writes the input through the file system under test, so with the overlay the layer itself
      // holds it. The stream is closed before a channel opens the file.
      std::unique_ptr<WriteStream> in = fs.OpenWrite("c/work/in.txt", false);
      in->Write(text);
      in->Close();
    }
    DosPaths paths(fs, DriveMap{{'C', "c"}});
    Channels channels(paths);
    std::vector<std::string> lines;
    // Running totals without line ends: entry n is the size of the first n lines. Lines of 2 and 1
    // bytes give 0, 2, 3, and the bytes of a run are the difference of two entries.
    std::vector<std::uint64_t> bytes_before{0};
    std::string head;
    // Reads one line piece by piece and returns it whole, writing the pieces and CR LF to channel
    // `to` unless that is negative.
    const auto read_line = [&](int to) {
      const bool more = channels.ReadLineHead(1, head, 65536);
      std::string line = head;
      if (to >= 0) channels.Write(to, head);
      if (more) {
        channels.ReadRest(1, [&](std::string_view piece) {
          line.append(piece);
          if (to >= 0) channels.Write(to, piece);
        });
      }
      if (to >= 0) channels.Write(to, "\r\n");
      return line;
    };
    channels.OpenInput(1, "C:\\WORK\\IN.TXT");
    channels.OpenOutput(2, "C:\\WORK\\LOOP.TXT");
    // The first pass is the reference: it records every line and writes LOOP.TXT, against which
    // the second pass is checked.
    while (!channels.Eof(1)) {
      lines.push_back(read_line(2));
      bytes_before.push_back(bytes_before.back() + lines.back().size());
    }
    channels.Close(1);
    channels.Close(2);

    channels.OpenInput(1, "C:\\WORK\\IN.TXT");
    channels.OpenOutput(2, "C:\\WORK\\TAKEN.TXT");
    std::size_t at = 0;
    std::size_t taken = 0;
    while (!channels.Eof(1)) {
      const Channels::PlainLines plain = channels.TakePlainLines(1, 2);
      // A count of zero means the next line is not to be taken in bulk. Reading it with the loop
      // moves the channel on, so every round advances by at least one line.
      if (plain.count == 0) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], read_line(2));
        ++at;
        continue;
      }
      // Fatal, since the checks below index lines and bytes_before up to this position.
      ASSERT_LE(at + plain.count, lines.size());
      for (std::size_t i = at; i < at + plain.count; ++i) {
        const std::string& line = lines[i];
        EXPECT_EQ(line.find_first_of(":\n"), std::string::npos) << line;
        EXPECT_FALSE(!line.empty() && (line[0] == ' ' || line[0] == '\t'));
      }
      EXPECT_EQ(bytes_before[at + plain.count] - bytes_before[at], plain.bytes);
      EXPECT_EQ(lines[at + plain.count - 1], plain.last);
      at += plain.count;
      taken += plain.count;
    }
    channels.Close(1);
    channels.Close(2);
    EXPECT_EQ(lines.size(), at);
    // Without this, a TakePlainLines that returned zero every time would pass all the other
    // checks.
    EXPECT_GT(taken, lines.size() / 2);
    EXPECT_TRUE(ReadWholeFile(fs, "c/work/LOOP.TXT") ==
                ReadWholeFile(fs, "c/work/TAKEN.TXT"));
    if (overlay) {
      // Both outputs are parts of in.txt, not bytes of their own.
      EXPECT_LT(layer.MemoryInUse(), text.size() + 64 * 1024);
    }
  }
}

TEST(ChannelsPlainLinesTest, TakenLinesAreReadAndWrittenAsTheLineLoopDoes) {
  CheckTakenLines(MixedLines());
  // The fixed seed gives the same texts on every run, and sharing one generator makes the rounds
  // differ.
  std::mt19937 random(2512);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    CheckTakenLines(RandomLines(random));
    // A failed ASSERT only leaves CheckTakenLines, so the loop has to stop by itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace dos
