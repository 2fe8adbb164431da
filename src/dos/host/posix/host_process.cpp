#include "dos/host_process.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dos {

void PrepareProcess(int& argc, char**& argv) {
  (void)argc;
  (void)argv;
#ifdef __GLIBC__
  // A run allocates and frees buffers of a few hundred KiB for every file it
  // copies or converts; left to itself, the allocator gives each back to
  // the system and takes it again (two system calls a file). It keeps what
  // it has instead, up to a bound: the peak stays what it was.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace dos
