// Builds the host platform and hands it to run control.
#include "dos/host_platform.h"
#include "dos/platform.h"
#include "dos/process_lock.h"
#include "dos/storage/caching_file_system.h"
#include "dos/storage/overlay_file_system.h"
#include "run/run_sequence.h"

#include <malloc.h>

int main(int argc, char** argv) {
  // A run allocates and frees buffers of a few hundred KiB for every file it
  // copies or converts; left to itself, the allocator gives each back to
  // the system and takes it again (two system calls a file). It keeps what
  // it has instead, up to a bound: the peak stays what it was.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  dos::HostFileSystem host_fs;
  dos::OverlayFileSystem overlay(host_fs);
  dos::HostEnvironment env;
  dos::HostConsole console(env);
  dos::HostClock clock;
  dos::HostProcessLock lock;
  // For the test suite only: the file system a run had before the overlay
  // (every work file written to the disk as it goes), to compare with.
  dos::CachingFileSystem cached(host_fs);
  const bool plain = env.Get("ATTXFER_TEST_NO_OVERLAY").has_value();
  dos::FileSystem& fs = plain ? static_cast<dos::FileSystem&>(cached) : overlay;
  dos::Platform platform{
      fs, console, clock, env, ".", &lock, plain ? nullptr : &overlay};
  return run::Main(platform, argc, argv);
}
