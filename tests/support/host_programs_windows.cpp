// The tests' programs on Windows: CreateProcessW with an argument vector
// quoted as the C runtime splits it (no shell), its standard streams on
// files, and an environment of the few variables a Windows program needs.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

#include "dos/host/windows/win32_text.h"
#include "support/host_programs.h"

namespace testing_support {
namespace fs = std::filesystem;

using dos::win32::Narrow;
using dos::win32::Widen;

fs::path MakeTempFolder(const std::string& prefix) {
  static std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId() ^
                                GetTickCount64());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const fs::path base = fs::temp_directory_path();
  for (int tries = 0; tries < 1000; ++tries) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % 36];
    const fs::path folder = base / name;
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

bool MountTmpfs(const fs::path& where, const char* options) {
  (void)where;
  (void)options;
  return false;
}

void Unmount(const fs::path& where) { (void)where; }

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: in
// quotes when it holds a blank or a quote or is empty, backslashes doubled
// where a quote follows them.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// The variables a program keeps from the tests' own environment: PATH, as
// on Linux, and what Windows itself needs to start a program and find its
// temporary folder. Then `env` (an empty value removes a variable).
std::wstring ChildEnvironment(const std::map<std::string, std::string>& env) {
  auto less = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
          return std::toupper(static_cast<unsigned char>(x)) <
                 std::toupper(static_cast<unsigned char>(y));
        });
  };
  std::map<std::string, std::string, decltype(less)> variables(less);
  for (const char* name :
       {"PATH", "SystemRoot", "SystemDrive", "WINDIR", "TEMP", "TMP"}) {
    wchar_t value[32768];
    const DWORD length =
        GetEnvironmentVariableW(Widen(name).c_str(), value, 32768);
    if (length > 0 && length < 32768) {
      variables[name] = Narrow(std::wstring_view(value, length));
    }
  }
  for (const auto& [key, value] : env) {
    if (value.empty()) {
      variables.erase(key);
    } else {
      variables[key] = value;
    }
  }
  // Sorted without case, as Windows wants the block.
  std::wstring block;
  for (const auto& [key, value] : variables) {
    block += Widen(key + "=" + value);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// A file for one of the child's standard streams, removed when done.
class ScratchFile {
 public:
  ScratchFile() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path folder = fs::temp_directory_path();
    static std::mt19937_64 random(std::random_device{}() ^
                                  GetCurrentProcessId());
    for (int tries = 0; tries < 100 && handle_ == INVALID_HANDLE_VALUE;
         ++tries) {
      const fs::path name =
          folder / ("attxfer-test-io-" + std::to_string(random()));
      handle_ = CreateFileW(
          name.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
          CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
          nullptr);
    }
    if (handle_ == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("cannot make a scratch file");
    }
  }
  ~ScratchFile() { CloseHandle(handle_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  HANDLE handle() const { return handle_; }

  void Put(const std::string& bytes) {
    DWORD put = 0;
    if (!bytes.empty() &&
        (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()),
                    &put, nullptr) ||
         put != bytes.size())) {
      throw std::runtime_error("cannot write a program's input");
    }
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
  }

  std::string ReadBack() const {
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    std::string bytes;
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) ||
          got == 0) {
        break;
      }
      bytes.append(buffer, got);
    }
    return bytes;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Children are started one at a time: each inherits every inheritable
// handle of the moment, and another test thread's scratch files must not
// reach it.
std::mutex& StartLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                     const std::map<std::string, std::string>& env,
                     const std::string& input) {
  RunResult result;
  if (argv.empty()) return result;
  ScratchFile in, out, err;
  in.Put(input);

  std::wstring command_line;
  for (const std::string& arg : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(Widen(arg));
  }
  std::wstring environment = ChildEnvironment(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.handle();
  startup.hStdOutput = out.handle();
  startup.hStdError = err.handle();
  PROCESS_INFORMATION process{};
  const std::wstring folder = cwd.wstring();
  bool started = false;
  DWORD error = 0;
  // Wine now and then fails to start a program at once when many start
  // together (the tests run in parallel); it is tried again a few times.
  for (int tries = 0; tries < 5 && !started; ++tries) {
    if (tries > 0) Sleep(200);
    std::lock_guard<std::mutex> lock(StartLock());
    started =
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                       environment.data(), folder.c_str(), &startup, &process);
    if (!started) error = GetLastError();
  }
  if (!started) {
    result.status = 127;
    result.err = "cannot start " + argv[0] + ": error " + std::to_string(error);
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(process.hProcess, &status)) {
    result.status = static_cast<int>(status);
  }
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory) &&
      memory.PeakWorkingSetSize > 0) {
    result.peak_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.out = out.ReadBack();
  result.err = err.ReadBack();
  return result;
}

RunResult RunProgramOnTerminal(const std::vector<std::string>& argv,
                               const fs::path& cwd,
                               const std::map<std::string, std::string>& env) {
  (void)argv;
  (void)cwd;
  (void)env;
  RunResult result;
  result.err = "no pseudo-terminal on Windows";
  return result;
}

}  // namespace testing_support
