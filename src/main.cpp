// Builds the host platform and hands it to run control.
#include "dos/host_platform.h"
#include "dos/host_process.h"
#include "dos/platform.h"
#include "dos/process_lock.h"
#include "dos/storage/caching_file_system.h"
#include "dos/storage/overlay_file_system.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  dos::PrepareProcess(argc, argv);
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
