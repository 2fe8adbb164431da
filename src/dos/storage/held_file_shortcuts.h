// What a file system that holds files itself (the overlay,
// overlay_file_system.h) can do without the caller copying bytes: know a
// whole copy it made, rewrite line ends or encode as the bytes are read,
// make a decoder's outputs when they are read, and take parts of one file
// into another by reference.
//
// These are shortcuts, never needed: every call may answer false (as the
// defaults do), and then nothing happened and the caller does the work
// itself through the seam (file_system.h). A caller asks the file system it was
// given for them once, with ShortcutsOf; a layer laid over another (a fault
// layer in a test) does not offer them, so under it the work is done the plain
// way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/storage/file_system.h"

namespace dos {

// The two line-end rewrites of the converter commands.
enum class LineEnds { kCrLf, kLf };

// A rewrite of bytes as they stream by: fed the input a piece at a time,
// it appends its output; Finish appends what the end of the input brings.
class ByteTransform {
 public:
  virtual ~ByteTransform() = default;
  virtual void Feed(std::string_view in, std::string& out) = 0;
  virtual void Finish(std::string& out) = 0;
};

// Makes a transform in its starting state (once for every reading).
// `lines`: its output is always lines each ended by CR LF (nothing else).
// `make_lf` (optional, for `lines` ones): the same transform with every
// line ended by LF alone, the bytes dos2unix.com makes of its output.
// The makers and the transforms they make may be used on any thread.
struct TransformMaker {
  std::function<std::unique_ptr<ByteTransform>()> make;
  bool lines = false;
  std::function<std::unique_ptr<ByteTransform>()> make_lf;
};

// How a file's bytes are made from another file's, all at once (one of a
// decoder's several outputs).
class Derivation {
 public:
  virtual ~Derivation() = default;
  // Writes the bytes made of `source` (read from its start) into `out`.
  // Throws what the streams throw. It may run on a thread of its own, and
  // more than once, at the same time too: it touches nothing but the two
  // streams.
  virtual void Produce(ReadStream& source, WriteStream& out) const = 0;
};

class HeldFileShortcuts {
 public:
  virtual ~HeldFileShortcuts() = default;

  // Whether `target` is known to hold the bytes of `source` already,
  // without reading either: this file system made it as a whole copy of
  // it, and saw neither change since. Never throws.
  virtual bool IsCopyOf(const std::string& target, const std::string& source) {
    (void)target;
    (void)source;
    return false;
  }

  // Whether every whole copy of a host file this file system makes from
  // now on into the folder `dir` keeps what the host learned of the source
  // when it opened it for the copy, so that TakeSourceAsOpened answers for
  // it. Never throws.
  virtual bool KeepsOpenedInfo(const std::string& dir) {
    (void)dir;
    return false;
  }

  // The size, time and identity of the host file `source` as the host
  // learned them when it opened it, before a byte was read, for the whole
  // copy `target` still is (this file system saw no change of it since);
  // nullopt when it knows of no such copy. Each is given once, and then
  // forgotten. A writer outside this file system that went on after the
  // opening is not in it. Never throws.
  virtual std::optional<FileInfo> TakeSourceAsOpened(
      const std::string& target, const std::string& source) {
    (void)target;
    (void)source;
    return std::nullopt;
  }

  // Whether the two files are known to hold the same bytes without reading
  // them (a whole copy either way, or one held file's bytes shared by
  // both); false says only that it is not known. Never throws.
  virtual bool KnownSame(const std::string& a, const std::string& b) {
    (void)a;
    (void)b;
    return false;
  }

  // Rewrites the line ends of the file `path` in place as unix2dos.com
  // (kCrLf) or dos2unix.com (kLf) do, when this file system can do it
  // without the caller copying the bytes (a file it holds itself); false
  // when it cannot, and then nothing happened. Throws as OpenRead.
  virtual bool RewriteLineEnds(const std::string& path, LineEnds to) {
    (void)path;
    (void)to;
    return false;
  }

  // Makes `target` (created, or replaced whole) hold what `transform`
  // makes of the bytes `source` holds now, when this file system holds both
  // files itself and can make the bytes when they are read; false when it
  // cannot, and then nothing happened. Throws as OpenRead and OpenWrite.
  virtual bool WriteTransformed(const std::string& source,
                                const std::string& target,
                                const TransformMaker& transform) {
    (void)source;
    (void)target;
    (void)transform;
    return false;
  }

  // Makes `target` (created, or replaced whole) hold what `derivation`
  // makes of the bytes `source` holds now, made when first read, when this
  // file system holds both files itself and finds it cheaper than having
  // the caller make them now; false otherwise, and then nothing happened.
  // Throws as OpenRead and OpenWrite.
  virtual bool WriteDerived(const std::string& source,
                            const std::string& target,
                            std::shared_ptr<const Derivation> derivation) {
    (void)source;
    (void)target;
    (void)derivation;
    return false;
  }

  // Appends bytes [offset, offset + length) of what `source` reads (from
  // the start of the file it was opened on) to `to`, without copying them,
  // where this file system can; false when it cannot, and then nothing
  // happened. A part of nothing appends nothing and tells whether parts of
  // `source` are taken for `to`; a file system that takes one takes every
  // later part of it for `to` too. Throws as FileSystem::Copy.
  virtual bool AppendPart(ReadStream& source, std::uint64_t offset,
                          std::uint64_t length, WriteStream& to) {
    (void)source;
    (void)offset;
    (void)length;
    (void)to;
    return false;
  }

  // Appends everything still to be read from `from` to `to`, when the file
  // system knows those bytes to be lines each ended by CR LF already and
  // can append them without copying them; false when it cannot, and then
  // neither stream was touched. Throws as FileSystem::Copy.
  virtual bool AppendLines(ReadStream& from, WriteStream& to) {
    (void)from;
    (void)to;
    return false;
  }

  // A hint that the file `source` will soon be copied into the folder
  // `dir` (a message's backup), so that the copy may begin now, beside the
  // run (host_extras.h). No file a caller sees changes, and nothing fails.
  virtual void PrepareCopy(const std::string& source, const std::string& dir) {
    (void)source;
    (void)dir;
  }
};

// The shortcuts `fs` offers; nullptr when it offers none.
inline HeldFileShortcuts* ShortcutsOf(FileSystem& fs) {
  return dynamic_cast<HeldFileShortcuts*>(&fs);
}

}  // namespace dos
