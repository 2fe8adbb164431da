/*
 * Turns a test's argument list into an argv for run::Main, over a given storage or one built for
 * the call, while console, clock and environment persist between runs.
 */
#include "support/whole_run.h"

#include <exception>

#include "dos/platform.h"
#include "run/run_sequence.h"

namespace testing_support {

WholeRun::WholeRun() { env.values.emplace("ATTXFER_DRIVE_C", "c"); }

int WholeRun::Run(dos::RunStorage& storage,
                  const std::vector<std::string>& args) {
  dos::Platform platform{storage, console, clock, env, current_dir};
  std::vector<std::string> words = {"attxfer"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers aim into words, so it must not change from here on. Two args give argc 3 and four
  // pointers, the last null.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  try {
    return run::Main(platform, static_cast<int>(words.size()), argv.data());
  } catch (const std::exception& error) {
    console.screen.push_back(std::string("<terminate: ") + error.what() + ">");
    return kAbortStatus;
  }
}

int WholeRun::Run(dos::FileSystem& fs, dos::StorageOptions options,
                  const std::vector<std::string>& args) {
  // Lives for this call only; fs and this object's members carry over to a later run.
  dos::RunStorage storage(fs, options);
  return Run(storage, args);
}

}  // namespace testing_support
