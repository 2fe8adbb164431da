// A file written under a temporary name in its target's folder and renamed
// into place when complete, so no reader ever sees it half-written and a
// failure leaves the target as it was. The temporary name is a hidden one
// (storage/temp_names.h: ".attxfer-TARGET-NNNNNN.tmp", TARGET the name it is
// meant for), so wildcards and listings never see it; the run after an
// interrupted one knows it by its name (IsTemporaryName).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/file_system.h"
#include "dos/storage/temp_names.h"

namespace dos {

class ReplacementFile {
 public:
  // Creates the temporary file in the host folder `host_dir`. Throws the
  // errors of FileSystem::OpenWrite (76, 75, 70, 67, 61, 57). `target`, the
  // host path the file is meant for, is what every failure is said to
  // concern (DosError::path), rather than the temporary file.
  ReplacementFile(FileSystem& fs, std::string_view host_dir,
                  std::string target = {});
  // Removes the temporary file unless Commit() succeeded; never throws.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Throws 61 (disk full), 57.
  void Write(std::string_view bytes);
  // Appends everything still to be read from `in`, through FileSystem::Copy
  // (which the host may do without passing the bytes through the program).
  // Throws 61, 57.
  void CopyFrom(ReadStream& in);

  // Closes the file, so that it holds no descriptor while it waits to be
  // put in place. Throws 61, 57. Calling it twice is harmless.
  void Finish();

  // Closes the file and puts it in place of `host_path` (FileSystem::
  // Replace), replacing a file there.
  // Throws 61, 57 (close), 70, 57 (rename); the temporary file is removed by
  // the destructor then, and `host_path` is untouched.
  void Commit(const std::string& host_path);

  const std::string& temp_path() const { return temp_path_; }

 private:
  [[noreturn]] void Rethrow(const DosError& error) const;

  FileSystem& fs_;
  std::string target_;
  std::string temp_path_;
  std::unique_ptr<WriteStream> stream_;
  bool committed_ = false;
};

}  // namespace dos
