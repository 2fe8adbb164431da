// Numbered file channels, as the run log's "OPEN #n" lines show them: a file
// is opened on a channel for input, output (created or emptied) or append,
// read a line or an item at a time, written a line at a time with CR LF, and
// closed. At most one file is open on a channel.
//
// Reading rules (bytes, never a locale):
// - a line ends at a carriage return; a line feed right after it is
//   consumed; a bare line feed is part of the line's text;
// - an item follows the configuration file's item rules (see ReadItem).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_paths.h"
#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"

namespace dos {

class Channels {
 public:
  static constexpr int kCount = 10;  // channels 0-9

  explicit Channels(DosPaths& paths);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Each open throws 55 when the channel is in use, and the path's errors
  // (53, 76, 75, 70, 67, 61, 57).
  void OpenInput(int channel, std::string_view dos_path);
  void OpenOutput(int channel, std::string_view dos_path);
  void OpenAppend(int channel, std::string_view dos_path);

  // Closes the channel (flushing output); a closed channel is left alone.
  void Close(int channel);
  // Closes every channel, ignoring failures (used when the process ends).
  void CloseAll() noexcept;
  bool IsOpen(int channel) const;

  // True when nothing is left to read on an input channel.
  bool Eof(int channel);

  // The next line, without its end. Throws 62 when nothing is left.
  std::string ReadLine(int channel);
  // The same into `line`, whose room is reused (a scan reading every line of
  // every message allocates nothing per line). Throws 62; `line` is then
  // left as it was.
  void ReadLine(int channel, std::string& line);

  // A line in pieces, so that no line of mail, however long, is ever held
  // whole: the first `limit` bytes of the next line into `head` (without
  // its end; room reused). True when more of the line follows: ReadRest
  // then hands it on, or the next read of the channel skips it. Throws 62
  // when nothing is left.
  bool ReadLineHead(int channel, std::string& head, std::size_t limit);
  // The rest of the line that ReadLineHead began, to `piece` in pieces of
  // at most 64 KiB, and the line's end consumed; nothing for a whole line.
  void ReadRest(int channel,
                const std::function<void(std::string_view)>& piece);

  // Plain lines, the lines a message scan only counts and passes on: whole
  // lines ended by CR LF that hold no ':' and no LF and do not begin with a
  // blank or a tab (so none is a header field, a continuation or a
  // marker). Those that stand in the read buffer of the input channel
  // `from`, from the next line on, are read as that many ReadLineHead calls
  // (with a limit of at least the buffer's size) would read them, and, when
  // `to` is an output channel (not -1), each is written to it followed by
  // CR LF as Write would write them: the last of them is then the line just
  // read. Stops before the first line that is not plain or not whole in
  // the buffer (nothing taken: count 0); never reads the file. `last` is
  // valid until the next read of the channel.
  struct PlainLines {
    std::size_t count = 0;
    std::uint64_t bytes = 0;  // the lines' bytes, without their ends
    std::string_view last;
  };
  PlainLines TakePlainLines(int from, int to);

  // The next item by the item rules:
  // 1. blanks and tabs before an item are skipped; a LF CR pair is dropped;
  // 2. a quoted item runs to the next double quote (commas, blanks and line
  //    ends inside belong to it); after it blanks are skipped, then a comma,
  //    a CR (with a LF right after it) or a bare LF is consumed; anything
  //    else begins the next item;
  // 3. otherwise the item runs to the next comma, CR or bare LF, which is
  //    consumed (a CR also consumes a LF right after it); a LF CR pair is
  //    dropped as a pair and the item goes on; NULs are dropped; trailing
  //    blanks are removed;
  // 4. an empty (or all-blank) line is an empty item;
  // 5. the end of the file ends a begun item; when only blanks remain where
  //    an item is due, throws 62.
  // So a file with LF line ends reads as its CR LF twin does.
  std::string ReadItem(int channel);

  // Consumes `bytes` when they are the next bytes to read on the input
  // channel; whether it did. Looks only at what one read of the file
  // gives, so it is meant for a file's first bytes, right after the
  // opening (a byte-order mark).
  bool SkipIfNext(int channel, std::string_view bytes);

  // Every line still to be read on the input channel `from`, written to
  // the output channel `to` with CR LF: what a loop of ReadLine and
  // WriteLine until Eof writes, a buffer at a time instead of a line at a
  // time (a CR ends a line, a LF right after it belongs to the end, a last
  // line without an end gets one). Throws as ReadLine and WriteLine do.
  void CopyLines(int from, int to);

  // Writes `text` and CR LF; a long text goes to the file as it is, without
  // a copy. Throws 61/57. Written bytes that are bytes just read on an input
  // channel, in the same order (a line copied as it was read, CR LF and
  // all), may be passed on as a part of that file
  // (HeldFileShortcuts::AppendPart): the same bytes, none copied where the file
  // system holds both files.
  void WriteLine(int channel, std::string_view text);
  // Writes bytes as they are.
  void Write(int channel, std::string_view bytes);
  // Pushes buffered output of the channel to the host.
  void Flush(int channel);

 private:
  struct Channel;
  // The open channel, for reading (`input`) or writing; a closed channel or
  // the wrong mode is a bug (std::logic_error).
  Channel& Get(int channel, bool input);
  void Open(int channel, std::string_view dos_path, int mode);
  // True when `bytes` went on as a part of an input channel's file: the
  // bytes that follow the last part there, or the line just read.
  bool TakenAsPart(Channel& out, std::string_view bytes);
  // Adds [at, at + size) of the part source to the gathered part.
  void Gather(Channel& out, std::uint64_t at, std::uint64_t size);
  // Passes on the parts gathered for `out`; what is written next is no
  // continuation of them.
  void PassParts(Channel& out);
  // Writes bytes as bytes (after the gathered parts).
  void Append(Channel& out, std::string_view bytes);

  DosPaths& paths_;
  // What the file system offers beyond the seam; null: none.
  HeldFileShortcuts* shortcuts_;
  std::unique_ptr<Channel> channels_[kCount];
  int last_read_ = -1;  // the channel of the last ReadLine
  // Read buffers of closed channels, for the next ones opened: a run opens
  // thousands of files, each read through a buffer of its own.
  std::vector<std::unique_ptr<char[]>> spare_buffers_;
};

}  // namespace dos
