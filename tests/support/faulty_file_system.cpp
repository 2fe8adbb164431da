/*
 * Checks the cues on each open and write, and throws before the wrapped file system is asked to do
 * the work. Streams opened for writing come back wrapped, so each later Write reports to
 * BeforeWrite, which keeps one count across all files. A read open goes through denial, then the
 * one-time miss, then vanishing, and only then reaches the real open.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"

namespace testing_support {
namespace {

// Whether `path` holds `part`, ignoring ASCII case (DOS names reach the host
// in whatever case they were written).
bool HoldsPart(const std::string& path, const std::string& part) {
  auto it = std::search(
      path.begin(), path.end(), part.begin(), part.end(), [](char a, char b) {
        return dos::LowerAsciiChar(a) == dos::LowerAsciiChar(b);
      });
  // An empty part matches every path; the second test is needed for an empty path, where search
  // returns the end.
  return it != path.end() || part.empty();
}

bool Holds(const std::vector<std::string>& parts, const std::string& path) {
  return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
    return HoldsPart(path, part);
  });
}

}  // namespace

// Keeps the path given at opening, so cues go on matching that name even if the file is renamed
// while the stream is open.
class FaultyWriteStream : public dos::WriteStream {
 public:
  FaultyWriteStream(FaultyFileSystem& fs, std::string path,
                    std::unique_ptr<dos::WriteStream> inner)
      : fs_(fs), path_(std::move(path)), inner_(std::move(inner)) {}
  void Write(std::string_view bytes) override {
    fs_.BeforeWrite(path_);
    inner_->Write(bytes);
  }
  void Flush() override { inner_->Flush(); }
  void Close() override { inner_->Close(); }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<dos::WriteStream> inner_;
};

void FaultyFileSystem::VanishBeforeOpen(std::string part, int nth) {
  vanishing_.push_back({std::move(part), nth});
}

void FaultyFileSystem::BeforeWrite(const std::string& path) {
  ++writes_;
  // The count already includes this write: with a limit of 2, writes 1 and 2 pass and the third
  // throws; a limit of 0 fails the first.
  if ((full_after_ && writes_ > *full_after_) || Holds(full_paths_, path)) {
    throw dos::DosError(dos::kDiskFull, "write " + path + ": disk full (cued)");
  }
}

void FaultyFileSystem::CheckOpen(const std::string& path,
                                 const char* action) const {
  if (Holds(denied_paths_, path)) {
    throw dos::DosError(dos::kPermissionDenied,
                        std::string(action) + " " + path + " (cued)");
  }
}

std::unique_ptr<dos::ReadStream> FaultyFileSystem::OpenRead(
    const std::string& path) {
  CheckOpen(path, "open");
  auto once = std::find_if(
      missing_once_.begin(), missing_once_.end(),
      [&](const std::string& part) { return HoldsPart(path, part); });
  if (once != missing_once_.end()) {
    // Uses up one cue per open, so the same part cued twice fails two opens. The throw comes
    // before the vanish counters, so such an open does not count towards `nth`.
    missing_once_.erase(once);
    throw dos::DosError(dos::kFileNotFound, "open " + path + " (cued)");
  }
  for (Vanish& vanish : vanishing_) {
    if (!HoldsPart(path, vanish.part)) continue;
    // Matching opens are counted whether or not the file exists, and the equality holds just once,
    // so a file made again later stays. Stat keeps Remove from being called on a missing name or a
    // folder.
    if (++vanish.opens == vanish.nth &&
        inner().Stat(path) == dos::EntryKind::kFile) {
      inner().Remove(path);
    }
  }
  return inner().OpenRead(path);
}

std::unique_ptr<dos::WriteStream> FaultyFileSystem::OpenWrite(
    const std::string& path, bool append) {
  CheckOpen(path, "create");
  return std::make_unique<FaultyWriteStream>(*this, path,
                                             inner().OpenWrite(path, append));
}

std::unique_ptr<dos::WriteStream> FaultyFileSystem::CreateNew(
    const std::string& path) {
  CheckOpen(path, "create");
  std::unique_ptr<dos::WriteStream> stream = inner().CreateNew(path);
  // Null is passed on unwrapped, so the caller can still tell that no file was created.
  if (!stream) return nullptr;
  return std::make_unique<FaultyWriteStream>(*this, path, std::move(stream));
}

}  // namespace testing_support
