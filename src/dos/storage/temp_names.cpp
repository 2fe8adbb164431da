/*
 * Makes and recognises hidden temporary names. NextTempPath draws on a process-wide atomic
 * counter, CreateTempFile repeats it until a name is free, and IsTemporaryName takes such a name
 * apart again. Maker and parser must agree on the shape: start, optional target with a dash, six
 * digits, end.
 */
#include "dos/storage/temp_names.h"

#include <atomic>
#include <cstdio>

#include "dos/host_paths.h"

namespace dos {

namespace {

// Numbers the temporary files of this process, of every writer.
std::atomic<unsigned> temp_counter{0};

}  // namespace

std::string NextTempPath(std::string_view host_dir, std::string_view target) {
  char number[16];
  // The remainder keeps the number at six digits: count 1000007 gives 000007, so numbers repeat
  // after a million.
  std::snprintf(number, sizeof number, "%06u",
                temp_counter.fetch_add(1) % 1000000u);
  std::string name(kTempStart);
  if (!target.empty()) {
    name += target;
    name += '-';
  }
  name += number;
  name += kTempEnd;
  return HostChild(host_dir, name);
}

std::unique_ptr<WriteStream> CreateTempFile(FileSystem& fs,
                                            std::string_view host_dir,
                                            std::string_view target,
                                            std::string& path) {
  for (;;) {
    path = NextTempPath(host_dir, target);
    std::unique_ptr<WriteStream> stream = fs.CreateNew(path);
    if (stream) return stream;
  }
}

bool IsTemporaryName(std::string_view host_name, std::string* target) {
  if (!host_name.starts_with(kTempStart) || !host_name.ends_with(kTempEnd)) {
    return false;
  }
  std::string_view middle =
      host_name.substr(kTempStart.size(),
                       host_name.size() - kTempStart.size() - kTempEnd.size());
  // The last dash is the divider, as a target may hold dashes itself: in .attxfer-A-B-000042.tmp
  // the target is A-B.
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
