// Builds the host platform and hands it to run control.
#include "dos/caching_file_system.h"
#include "dos/host_platform.h"
#include "dos/platform.h"
#include "dos/process_lock.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  dos::HostFileSystem host_fs;
  dos::CachingFileSystem fs(host_fs);
  dos::HostEnvironment env;
  dos::HostConsole console(env);
  dos::HostClock clock;
  dos::HostProcessLock lock;
  dos::Platform platform{fs, console, clock, env, ".", &lock};
  return run::Main(platform, argc, argv);
}
