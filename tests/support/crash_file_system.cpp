/*
 * Passes every call on to the in-memory file system and keeps beside it, for each normalised name,
 * a shared record with the bytes last flushed and a version number. Calls that change something go
 * through Operation first, which counts them and may take the picture. A file whose version equals
 * its flushed version shows its live bytes in the picture; otherwise it shows the flushed ones.
 * The name map, open writers and running flushes share the records, so a record follows its file
 * through a rename.
 */
#include "support/crash_file_system.h"

#include <utility>

namespace testing_support {

namespace {

// As MemoryFileSystem writes its paths: "./a//b" is "a/b".
std::string Normalised(const std::string& path) {
  std::string result;
  std::size_t start = 0;
  // The bound includes path.size(), so a last part without a slash after it is still taken: "a/b"
  // gives parts at 0 and 2, then start is 4 and the loop ends. A ".." is kept as it stands.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!result.empty()) result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result;
}

}  // namespace

// A stream that counts its writes as changes of its file's bytes.
class CrashFileSystem::Writer : public dos::WriteStream {
 public:
  Writer(CrashFileSystem& fs, std::shared_ptr<Inode> inode,
         std::unique_ptr<dos::WriteStream> inner)
      : fs_(fs), inode_(std::move(inode)), inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    // Counted before the bytes move, so a cut at this write shows the file without them.
    fs_.Operation();
    inner_->Write(bytes);
    ++inode_->version;
  }
  // Makes nothing durable and is not counted: only a PendingFlush moves bytes to on_disk.
  void Flush() override { inner_->Flush(); }
  void Close() override { inner_->Close(); }

 private:
  CrashFileSystem& fs_;
  std::shared_ptr<Inode> inode_;
  std::unique_ptr<dos::WriteStream> inner_;
};

// A flush: it saw every file's bytes when it began, and puts them on the
// disk once the program has found it done.
class CrashFileSystem::Flush : public dos::PendingFlush {
 public:
  Flush(CrashFileSystem& fs) : fs_(fs) {
    // Bytes and version are copied together here, so a write during the flush is not covered by
    // it. Holding the inode keeps the record valid if the file is renamed or removed before the
    // flush is done.
    for (const auto& [path, inode] : fs_.names_) {
      seen_.push_back({inode, fs_.memory_.FileBytes(path), inode->version});
    }
  }
  bool Done() override {
    if (!asked_) {
      asked_ = true;
      return false;
    }
    Apply();
    return true;
  }
  // Completes at once, without the one false answer that Done gives.
  void Wait() override { Apply(); }

 private:
  struct Seen {
    std::shared_ptr<Inode> inode;
    std::string bytes;
    std::uint64_t version;
  };
  void Apply() {
    // Done may be asked again, or follow Wait; the flush must count as one operation and store its
    // bytes once, since they are moved out below.
    if (applied_) return;
    applied_ = true;
    // Comes before the bytes are stored, so a cut here shows the disk without this flush. Ignored
    // flushes are counted too, which keeps the operation numbers the same in both modes.
    fs_.Operation();
    if (fs_.ignore_flushes_) return;
    for (Seen& seen : seen_) {
      seen.inode->on_disk = std::move(seen.bytes);
      // The version seen at the start, not the present one: if the flush began at version 3 and a
      // write made it 4, the two still differ and the picture uses the bytes of version 3.
      seen.inode->flushed_version = seen.version;
    }
  }

  // A reference, so the file system must outlive its flushes, as it must its writers.
  CrashFileSystem& fs_;
  std::vector<Seen> seen_;
  bool asked_ = false;
  bool applied_ = false;
};

CrashFileSystem::CrashFileSystem(MemoryFileSystem& memory) : memory_(memory) {
  for (auto& [path, bytes] : memory_.Files()) {
    auto inode = std::make_shared<Inode>();
    // Version and flushed version both start at 0, so the file counts as flushed; these bytes are
    // what the picture falls back on after the first write.
    inode->on_disk = bytes;
    names_[path] = inode;
  }
  // Walks the folder tree with a stack. The root is "" here and listed as ".", so the paths
  // collected have no "./" in front.
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    for (const dos::DirEntry& entry : memory_.List(dir.empty() ? "." : dir)) {
      if (!entry.is_directory) continue;
      const std::string path =
          dir.empty() ? entry.name : dir + "/" + entry.name;
      dirs_.push_back(path);
      pending.push_back(path);
    }
  }
}

CrashFileSystem::~CrashFileSystem() = default;

std::string CrashFileSystem::Normal(const std::string& path) {
  return Normalised(path);
}

void CrashFileSystem::Operation() {
  ++operations_;
  // The count is at least 1 here, so the default cut of 0 asks for no picture. Once disk_ is set
  // it is kept. Callers must call this before they touch memory_ or a version, or the picture
  // would hold the change it should precede.
  if (operations_ != cut_before_ || disk_) return;
  std::map<std::string, std::string> disk;
  for (const auto& [path, inode] : names_) {
    // Bytes changed since the last flush are not known to be anywhere.
    disk[path] = inode->version == inode->flushed_version
                     ? memory_.FileBytes(path)
                     : inode->on_disk;
  }
  disk_ = std::move(disk);
}

MemoryFileSystem CrashFileSystem::Disk() const {
  MemoryFileSystem disk;
  for (const std::string& dir : dirs_) disk.AddDirectory(dir);
  if (disk_) {
    for (const auto& [path, bytes] : *disk_) disk.AddFile(path, bytes);
  } else {
    for (const auto& [path, inode] : names_) {
      disk.AddFile(path, inode->version == inode->flushed_version
                             ? memory_.FileBytes(path)
                             : inode->on_disk);
    }
  }
  return disk;
}

std::shared_ptr<CrashFileSystem::Inode> CrashFileSystem::InodeOf(
    const std::string& path) {
  std::shared_ptr<Inode>& inode = names_[Normal(path)];
  if (inode == nullptr) {
    inode = std::make_shared<Inode>();
    // Made now: nothing of it is on the disk yet, and the version says so.
    inode->version = 1;
  }
  return inode;
}

dos::EntryKind CrashFileSystem::Stat(const std::string& path) {
  return memory_.Stat(path);
}

dos::FileInfo CrashFileSystem::Info(const std::string& path) {
  return memory_.Info(path);
}

std::unique_ptr<dos::ReadStream> CrashFileSystem::OpenRead(
    const std::string& path) {
  return memory_.OpenRead(path);
}

std::unique_ptr<dos::WriteStream> CrashFileSystem::OpenWrite(
    const std::string& path, bool append) {
  Operation();
  std::unique_ptr<dos::WriteStream> inner = memory_.OpenWrite(path, append);
  std::shared_ptr<Inode> inode = InodeOf(path);
  // Opening to append leaves the bytes alone, so a flushed file stays flushed until its first
  // write.
  if (!append) ++inode->version;  // emptied
  return std::make_unique<Writer>(*this, std::move(inode), std::move(inner));
}

std::unique_ptr<dos::WriteStream> CrashFileSystem::CreateNew(
    const std::string& path) {
  // Tested before OpenWrite counts anything, so a refused creation does not shift the operation
  // numbers.
  if (memory_.Stat(path) != dos::EntryKind::kNone) return nullptr;
  return OpenWrite(path, /*append=*/false);
}

std::vector<dos::DirEntry> CrashFileSystem::List(const std::string& dir) {
  return memory_.List(dir);
}

void CrashFileSystem::Rename(const std::string& from, const std::string& to) {
  Operation();
  memory_.Rename(from, to);
  auto it = names_.find(Normal(from));
  if (it == names_.end()) return;
  // The record moves with its flush state and displaces the target's old one. A temporary file
  // written but never flushed, then renamed over "a", therefore leaves "a" empty in the picture,
  // not with its former bytes.
  std::shared_ptr<Inode> inode = std::move(it->second);
  names_.erase(it);
  names_[Normal(to)] = std::move(inode);
}

void CrashFileSystem::Replace(const std::string& temp,
                              const std::string& path) {
  Rename(temp, path);
}

void CrashFileSystem::Remove(const std::string& path) {
  Operation();
  memory_.Remove(path);
  // The name leaves later pictures at once, with no flush needed; an open writer or running flush
  // may still hold the record.
  names_.erase(Normal(path));
}

void CrashFileSystem::MakeDirectory(const std::string& path) {
  Operation();
  memory_.MakeDirectory(path);
  dirs_.push_back(Normal(path));
}

std::optional<std::string> CrashFileSystem::DirectoryStamp(
    const std::string& dir) {
  return memory_.DirectoryStamp(dir);
}

std::unique_ptr<dos::PendingFlush> CrashFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  (void)dirs;  // one disk: a flush covers everything
  // A flush counts here and again when it is applied, so a cut can fall before it starts or
  // between its start and its end.
  Operation();
  return std::make_unique<Flush>(*this);
}

}  // namespace testing_support
