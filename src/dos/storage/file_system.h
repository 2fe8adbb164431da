// The seam of the storage: the host file system as the program sees it.
// Host paths (slash-separated, absolute or relative to the process's working
// folder), byte streams, and nothing DOS-specific. DOS paths, drive letters
// and case-insensitive lookup are built on top of this interface
// (dos_paths.h), so tests run the real path, channel and interpreter code
// over an in-memory implementation.
//
// Every host (storage/posix/, one folder per platform) and every fake and
// fault layer of the tests implements these twenty operations and nothing
// more. What a layer can do beyond them it offers through an interface of
// its own, which the place that uses it asks for (held_file_shortcuts.h,
// host_extras.h); a layer in between never forwards those.
//
// Every failure throws dos::DosError with its DOS error number (the table in
// docs/formats.md); no method reports failure by a return value.
//
// Threads: a file system and the streams it opens are used by one thread at
// a time, unless a type's own header says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class EntryKind { kNone, kFile, kDirectory };

struct DirEntry {
  std::string name;  // as the host holds it, no folder part
  bool is_directory = false;
  // Neither a regular file nor a folder: a FIFO, a device, a socket, or a
  // symbolic link that dangles or leads out of its own folder. A file on a
  // drive is never read or written through such an entry (dos_paths.h).
  bool is_special = false;
};

struct FileInfo {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds since the epoch
  // What FileSystem::Identity gives for the path, where the host learns it
  // with the size (one look for all three); empty otherwise.
  std::string identity;
};

// An open file being read. Owned by the caller; the file is closed when the
// stream is destroyed.
class ReadStream {
 public:
  virtual ~ReadStream() = default;
  // Reads up to `n` bytes into `buf` and returns how many were read; 0 only
  // at the end of the file. Throws DosError (57) on a read failure.
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
  // How many bytes are left to read, when the stream knows (a regular
  // file: its size at opening less what was read); nullopt otherwise. A
  // copy uses it to choose where the bytes go. Never throws.
  virtual std::optional<std::uint64_t> Remaining() const {
    return std::nullopt;
  }
  // The file's size, time and identity (as FileSystem::Info gives them)
  // as the host learned them when it opened the file, before any byte was
  // read, where it learns them with the opening; nullopt otherwise. Never
  // throws.
  virtual std::optional<FileInfo> OpenedInfo() const { return std::nullopt; }
};

// An open file being written. Destroying it without Close() closes the file
// quietly (as on an error path); Close() reports a failure.
class WriteStream {
 public:
  virtual ~WriteStream() = default;
  // Throws DosError: 61 disk full, 57 other failures.
  virtual void Write(std::string_view bytes) = 0;
  // Pushes buffered bytes to the host. Throws like Write.
  virtual void Flush() = 0;
  // Flushes and closes. Throws like Write. Calling it twice is harmless.
  virtual void Close() = 0;
};

// Bytes kept by the host for a layer above, read from any offset.
// Threads: ReadFrom and Size are called by the thread that owns the
// object; a stream ReadFrom gave may be read on one other thread (a
// detached read: detached_reads.h) while the object lives and nothing is
// appended, since it shares nothing with other streams but what the host
// makes safe for it (a descriptor read at a position of its own).
class HeldBytes {
 public:
  virtual ~HeldBytes() = default;
  // A stream reading from `offset` (at most Size()) to the end. Throws 57.
  virtual std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) = 0;
  // The number of bytes. Throws 57 (and a spill file's appender's errors
  // when it must flush).
  virtual std::uint64_t Size() = 0;
};

// Bytes that a layer above keeps off the disk: a file without a name (an
// O_TMPFILE on a POSIX host), gone when the object is destroyed or the
// process dies. It is written at its end and read from any offset.
class SpillFile : public HeldBytes {
 public:
  // Appends; throws as WriteStream::Write (61 disk full, 57). What is
  // appended is readable through streams opened after it.
  virtual WriteStream& Appender() = 0;
};

// A flush under way: what was written before it began is being made
// durable, so that a power cut once it is done loses none of it.
class PendingFlush {
 public:
  virtual ~PendingFlush() = default;
  // Whether it is done, without waiting.
  virtual bool Done() = 0;
  // Waits until it is done. Throws DosError (57, 61) when the host could
  // not write what was given to it.
  virtual void Wait() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What `path` is; never throws. A FIFO, a device or a link to a file is
  // kFile here; IsSpecial tells them apart.
  virtual EntryKind Stat(const std::string& path) = 0;

  // Whether `path` is an entry that List marks is_special (no regular file
  // and no folder, or a link that dangles or leaves its folder). Never
  // throws; false where the host has no such entries.
  virtual bool IsSpecial(const std::string& path) {
    (void)path;
    return false;
  }

  // Size and modification time of an existing file. Throws 53/76 when it is
  // not there.
  virtual FileInfo Info(const std::string& path) = 0;

  // Opens an existing regular file for reading. Anything else is refused
  // with 75, without waiting for it: a folder, a FIFO (whose opening would
  // wait for a writer for ever), a device, a socket, and a symbolic link
  // unless it leads to a regular file in its own folder, so nothing outside
  // the spool, work and backup folders reaches the mail through a link.
  // Throws 53 (missing, folder exists), 76 (folder missing, or a part of the
  // path is a file), 75, 70 (permission denied), 67 (too many open files),
  // 57 (other).
  virtual std::unique_ptr<ReadStream> OpenRead(const std::string& path) = 0;

  // OpenRead, except that a symbolic link is followed wherever it leads:
  // for the operator's own files in the current folder (attxfer.cfg may be
  // a link to where the operator keeps it), never for mail. Still a regular
  // file only. Where a host does not tell the two apart, OpenRead.
  virtual std::unique_ptr<ReadStream> OpenReadThroughLinks(
      const std::string& path) {
    return OpenRead(path);
  }

  // Creates (or empties, or with `append` extends) a file for writing; an
  // existing entry that is not a regular file (a FIFO, a device) is refused
  // with 75 without waiting for it. Throws 76, 75, 70, 67, 61, 57 as above.
  virtual std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                                 bool append) = 0;

  // Creates a file for writing that must not exist yet; nullptr when the
  // name is taken (by anything, a dangling link included). Throws as
  // OpenWrite.
  virtual std::unique_ptr<WriteStream> CreateNew(const std::string& path);

  // The entries of a folder, "." and ".." left out, in no particular order;
  // a link to a folder counts as a folder, one to a regular file in the
  // same folder as a file, and every other kind is_special. Throws 76 when
  // the folder does not exist.
  virtual std::vector<DirEntry> List(const std::string& dir) = 0;

  // The entries of the folder `dir` whose names begin with `prefix`, ASCII
  // letters compared without case ("" gives every entry), in no particular
  // order. A file system that keeps listings answers a case-insensitive
  // lookup or a wildcard's candidates from them without reading or copying
  // the whole folder; the default filters List. Throws as List.
  virtual std::vector<DirEntry> ListPrefix(const std::string& dir,
                                           std::string_view prefix);
  // Whether ListPrefix is answered from kept listings, so that it costs no
  // more in a folder of thousands of files than in one of ten; where not,
  // a lookup of one name asks Stat about the likely cases first.
  virtual bool KeepsListings() const { return false; }

  // Renames `from` to `to`, replacing an existing `to` atomically.
  // Throws 53/76 when `from` is missing, 70, 57.
  virtual void Rename(const std::string& from, const std::string& to) = 0;

  // Puts the finished file `temp` in place of `path` as Rename does: a
  // reader sees the old file or the new one, never a mix, and `temp` is
  // gone afterwards. Where `path` exists a host may swap the two and then
  // remove the old file; that spares the forced write-out which a rename
  // over a file can cause (ext4 writes the new file at once, then frees the
  // old one's blocks, waiting where the disk discards them), which matters
  // for work files that are rewritten and soon removed. Throws as Rename.
  virtual void Replace(const std::string& temp, const std::string& path) {
    Rename(temp, path);
  }

  // Removes a file. Throws 53/76 when it is missing, 70, 57.
  virtual void Remove(const std::string& path) = 0;

  // Creates a folder (its parent must exist). Used by tests and tools.
  virtual void MakeDirectory(const std::string& path) = 0;

  // Copies everything still to be read from `from` into `to`. A host may
  // move the bytes without passing them through the program; the default
  // reads and writes in large pieces. Throws as ReadStream::Read and
  // WriteStream::Write (57, 61).
  virtual void Copy(ReadStream& from, WriteStream& to);

  // A value that names the file or folder at `path` itself, whatever path
  // leads to it (on the host its device and inode number), so that two
  // paths with the same identity name one thing: a folder reached through
  // a link, a second drive mapped to it, or ".." and case. nullopt when the
  // path names nothing, or the host cannot tell (then callers compare the
  // paths). Never throws.
  virtual std::optional<std::string> Identity(const std::string& path) {
    (void)path;
    return std::nullopt;
  }

  // A value that changes whenever the folder's entries change (created,
  // renamed, removed), so a listing can be kept while it stays the same;
  // nullopt when the host cannot tell (then nothing is kept). Never throws.
  virtual std::optional<std::string> DirectoryStamp(const std::string& dir) {
    (void)dir;
    return std::nullopt;
  }

  // A spill file, made near the folder `dir` where the host can (so bytes
  // written out later stay on one file system). The default is a hidden
  // file in `dir` (temp_names.h: not an 8.3 name, so no wildcard or listing
  // of the run sees it), removed again when the spill file is destroyed.
  // Throws as OpenWrite.
  virtual std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir);

  // Sets a file's modification time, where the host can; a layer that
  // writes out a file it held gives it the time it was last written. Throws
  // 53/76 when the file is missing.
  virtual void SetModificationTime(const std::string& path,
                                   std::int64_t mtime) {
    (void)path;
    (void)mtime;
  }

  // Starts a flush of everything written on the file systems that hold the
  // folders `dirs` (host paths): the bytes of every file, and every name
  // made, changed or removed, before the call (the host's syncfs; one flush
  // serves all the files of many messages). It goes on while the caller
  // does other work. Throws 76 when a folder is missing. The default has
  // nothing to make durable and is done at once.
  virtual std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs);
};

// Whether the two files hold the same bytes. A file system that knows it
// (held_file_shortcuts.h: it made one as a whole copy of the other, and saw
// neither change since) answers without reading; otherwise both are read
// through `fs` and compared. Throws as OpenRead.
bool SameContent(FileSystem& fs, const std::string& a, const std::string& b);

// Copies everything still to be read from `from` into `to` by reading and
// writing large pieces through the program: FileSystem::Copy's default,
// for a layer whose streams no host can copy between. Throws as Copy.
void CopyThrough(ReadStream& from, WriteStream& to);

// Reads a whole file into memory; for small files (configuration, tests).
std::string ReadWholeFile(FileSystem& fs, const std::string& path);

}  // namespace dos
