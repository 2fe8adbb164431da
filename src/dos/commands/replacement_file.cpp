#include "dos/commands/replacement_file.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "dos/dos_error.h"

namespace dos {

namespace {

// Numbers the temporary files of this process; a name already taken (a
// leftover of a killed run) is skipped.
std::atomic<unsigned> temp_counter{0};

std::string NextTempPath(std::string_view host_dir) {
  char name[32];
  std::snprintf(name, sizeof name, ".attxfer-%06u.tmp",
                temp_counter.fetch_add(1) % 1000000u);
  return HostChild(host_dir, name);
}

}  // namespace

ReplacementFile::ReplacementFile(FileSystem& fs, std::string_view host_dir,
                                 std::string target)
    : fs_(fs), target_(std::move(target)) {
  try {
    do {
      temp_path_ = NextTempPath(host_dir);
      stream_ = fs_.CreateNew(temp_path_);
    } while (!stream_);
  } catch (const DosError& error) {
    Rethrow(error);
  }
}

void ReplacementFile::Rethrow(const DosError& error) const {
  if (target_.empty()) throw error;
  throw error.Concerning(target_);
}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  stream_.reset();  // closes quietly
  try {
    fs_.Remove(temp_path_);
  } catch (const DosError&) {
    // Nothing more can be done; the name is invisible to DOS anyway.
  }
}

void ReplacementFile::Write(std::string_view bytes) {
  try {
    stream_->Write(bytes);
  } catch (const DosError& error) {
    Rethrow(error);
  }
}

void ReplacementFile::CopyFrom(ReadStream& in) {
  try {
    fs_.Copy(in, *stream_);
  } catch (const DosError& error) {
    Rethrow(error);
  }
}

void ReplacementFile::Commit(const std::string& host_path) {
  if (target_.empty()) target_ = host_path;
  try {
    stream_->Close();
    fs_.Replace(temp_path_, host_path);
  } catch (const DosError& error) {
    Rethrow(error);
  }
  committed_ = true;
}

}  // namespace dos
