#include "dos/commands/replacement_file.h"

#include <utility>

#include "dos/dos_error.h"
#include "dos/storage/temp_names.h"

namespace dos {

ReplacementFile::ReplacementFile(FileSystem& fs, std::string_view host_dir,
                                 std::string target)
    : fs_(fs), target_(std::move(target)) {
  try {
    do {
      temp_path_ = NextTempPath(host_dir, HostBaseName(target_));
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

void ReplacementFile::Finish() {
  try {
    stream_->Close();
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

bool IsTemporaryName(std::string_view host_name, std::string* target) {
  if (!host_name.starts_with(kTempStart) || !host_name.ends_with(kTempEnd)) {
    return false;
  }
  std::string_view middle =
      host_name.substr(kTempStart.size(),
                       host_name.size() - kTempStart.size() - kTempEnd.size());
  const std::size_t dash = middle.rfind('-');
  const std::string_view number =
      dash == std::string_view::npos ? middle : middle.substr(dash + 1);
  if (number.size() != 6 ||
      number.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  if (target != nullptr) {
    *target = dash == std::string_view::npos
                  ? std::string()
                  : std::string(middle.substr(0, dash));
  }
  return true;
}

}  // namespace dos
