// Copies the POSIX host begins ahead (HostExtras::PrepareCopy): a large
// message's backup copy begins with its rebuild, on a thread of its own,
// into a hidden file in the backup folder; the copy command then takes it
// where the original is still the file that was copied, and otherwise
// copies as if nothing had been begun. Where no thread can be started
// nothing is begun: the copy is made when it is asked for.
//
// Threads: Prepare, Take and the destructor are called by one thread (the
// run's). Each copy's worker touches only its two descriptors and its own
// `ok`, which is read once the worker has been joined.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/storage/posix/host_streams.h"
#include "dos/storage/worker.h"

namespace dos::posix {

class CopiesAhead {
 public:
  CopiesAhead() = default;
  // A copy nobody asked for leaves nothing behind.
  ~CopiesAhead();
  CopiesAhead(const CopiesAhead&) = delete;
  CopiesAhead& operator=(const CopiesAhead&) = delete;

  // Begins copying the host file `source` into a hidden file in `dir`,
  // when it is a regular file of limits::kLargeFile bytes or more and
  // fewer than limits::kMostCopiesAhead copies are under way. Never throws;
  // a failure begins nothing.
  void Prepare(const std::string& source, const std::string& dir);

  // Ends a copy begun of the file `from` reads into the folder of `to`,
  // when neither was read or written yet, the copy is whole and the source
  // unchanged: the copy takes `to`'s name, and both streams are at their
  // ends. False otherwise (the copy is then made as usual).
  bool Take(HostReadStream& from, HostWriteStream& to);

 private:
  // The source as it was when opened, the hidden file it is copied into,
  // and the worker copying it.
  struct Copy {
    std::string source;
    struct stat seen {};
    std::string temp;
    std::unique_ptr<Worker> worker;
    bool ok = false;  // the worker's, read once it has been joined
  };
  std::vector<std::unique_ptr<Copy>> begun_;
};

}  // namespace dos::posix
