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

}  // namespace dos
