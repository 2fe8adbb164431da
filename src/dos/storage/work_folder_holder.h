// What the run asks of the layer that holds its work files (the overlay,
// overlay/overlay_file_system.h): to hold a folder's new files from now on,
// and to write out those still held when the run ends. A stack without
// that layer has none (run_storage.h), and the run writes every work file
// to the disk as it goes.
#pragma once

#include <string>
#include <vector>

namespace dos {

class WorkFolderHolder {
 public:
  virtual ~WorkFolderHolder() = default;

  // Files created in the host folder `dir` from now on are held until
  // WriteOut(), and what does not fit in memory goes to spill files next
  // to it. A dry run's private copy holds every file anyway: it only
  // spills there, as the real run does, and WriteOut() writes nothing.
  // Throws as FileSystem::List.
  virtual void KeepScratch(const std::string& dir) = 0;

  struct Failure {
    std::string path;  // host path
    int number;        // DOS error number
  };
  // Writes every held file into its folder and lets it go; the files that
  // could not be written are listed (their mail is still in the spool).
  // Never throws.
  virtual std::vector<Failure> WriteOut() = 0;
};

}  // namespace dos
