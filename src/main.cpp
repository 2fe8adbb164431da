// Builds the host platform and hands it to run control.
#include "dos/host_platform.h"
#include "dos/host_process.h"
#include "dos/permissions.h"
#include "dos/platform.h"
#include "dos/process_lock.h"
#include "dos/storage/run_storage.h"
#include "run/run_sequence.h"

// Prepares the process, builds the platform's parts as locals and returns run::Main's result as
// the exit status. The storage is declared after host_fs and the console after env, so each is
// destroyed before what it was built on.
int main(int argc, char** argv) {
  dos::PrepareProcess(argc, argv);
  dos::HostFileSystem host_fs;
  dos::RunStorage storage(host_fs);
  dos::HostEnvironment env;
  dos::HostConsole console(env);
  dos::HostClock clock;
  dos::HostProcessLock lock;
  dos::HostPermissions permissions;
  dos::Platform platform{storage, console, clock,       env,
                         ".",     &lock,   &permissions};
  return run::Main(platform, argc, argv);
}
