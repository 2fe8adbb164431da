// The private copy of a dry run (OverlayFileSystem::Mode::kPrivate): every
// folder is a picture of the host's, made when first asked for, and every
// change (a write, a rename, a removal, a new folder) changes only the
// picture. The host's files are read, never changed; a host file written
// becomes a held file of the copy (copy on write).
//
// Threads: used by the overlay's thread alone.
#pragma once

#include <memory>
#include <string>

#include "dos/storage/file_system.h"
#include "dos/storage/overlay/work_files.h"

namespace dos::overlay {

class PrivateCopy {
 public:
  // Both must outlive the copy.
  PrivateCopy(FileSystem& lower, WorkFiles& work)
      : lower_(lower), work_(work) {}

  // The picture of the folder `dir`: the one the copy has, or one made now
  // from its parent's picture where the copy has that, else from the host.
  // nullptr when the copy holds no such folder. Throws as List.
  HeldFolder* Picture(const std::string& dir);

  // The host's file `node` at `path`, written in the copy: from now on a
  // held file, with the host's bytes when `append`. Throws as OpenRead;
  // 75 for an entry that is no regular file.
  std::unique_ptr<WriteStream> WriteOver(Node& node, const std::string& path,
                                         bool append);

  // Makes the folder `path` in the copy, in the folder `parent`. Throws 57
  // when the name is taken.
  void MakeFolder(HeldFolder& parent, const std::string& path);

 private:
  FileSystem& lower_;
  WorkFiles& work_;
};

}  // namespace dos::overlay
