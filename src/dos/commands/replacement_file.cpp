/*
 * Writes go to a temporary file that Commit moves over the target; unless that succeeds, the
 * destructor removes it. Stream errors pass through Rethrow, which makes them name the target.
 */
#include "dos/commands/replacement_file.h"

#include <utility>

#include "dos/dos_error.h"
#include "dos/storage/temp_names.h"

namespace dos {

ReplacementFile::ReplacementFile(FileSystem& fs, std::string_view host_dir,
                                 std::string target)
    : fs_(fs), target_(std::move(target)) {
  try {
    stream_ = CreateTempFile(fs_, host_dir, HostBaseName(target_), temp_path_);
  } catch (const DosError& error) {
    Rethrow(error);
  }
}

void ReplacementFile::Rethrow(const DosError& error) const {
  // With no target known yet, the error keeps the path it came with.
  if (target_.empty()) throw error;
  throw error.Concerning(target_);
}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  // The stream must be released before its file is removed.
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

void ReplacementFile::Finish() {
  try {
    stream_->Close();
  } catch (const DosError& error) {
    Rethrow(error);
  }
}

void ReplacementFile::Commit(const std::string& host_path) {
  // Adopted before closing, so a failure here already names the destination.
  if (target_.empty()) target_ = host_path;
  try {
    stream_->Close();
    fs_.Replace(temp_path_, host_path);
  } catch (const DosError& error) {
    Rethrow(error);
  }
  // Set only after Replace returns; a throw above leaves the cleanup to the destructor.
  committed_ = true;
}

}  // namespace dos
