#include "dos/host_process.h"

// Any C library header defines __GLIBC__ where the library is glibc; without
// one first, the test below always failed and none of this was set.
#include <cstdlib>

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
  // One arena for every thread: each further one reserves 64 MiB of
  // address space, so that under a limit on it (ulimit -v 100000, as a
  // cron job may run) the threads of one large message took more than the
  // mail itself, and the run ended out of memory. The threads allocate
  // little and seldom; they do not wait on each other for it.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace dos
