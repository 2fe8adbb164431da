// windows.h first: the other Win32 headers build on it.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "dos/host/windows/win32_text.h"
#include "dos/host_process.h"

namespace dos {
namespace {

// Writes the one line a failing run leaves on standard error and ends the
// process with kFailedInsideStatus. Only calls that are safe in a crash
// (no allocation, no C++ streams).
[[noreturn]] void FailInside(const char* what) {
  static const char kStart[] = "attxfer: the program failed inside itself (";
  static const char kEnd[] =
      "); the run log shows how far it got; please report it\n";
  _write(2, kStart, sizeof kStart - 1);
  _write(2, what, static_cast<unsigned>(std::strlen(what)));
  _write(2, kEnd, sizeof kEnd - 1);
  _exit(kFailedInsideStatus);
}

void OnTerminate() { FailInside("an error nobody caught"); }

void OnAbort(int) { FailInside("abort"); }

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  char what[64];
  std::snprintf(what, sizeof what, "exception 0x%08lx",
                exception != nullptr && exception->ExceptionRecord != nullptr
                    ? static_cast<unsigned long>(
                          exception->ExceptionRecord->ExceptionCode)
                    : 0ul);
  FailInside(what);
}

}  // namespace

void PrepareProcess(int& argc, char**& argv) {
  // A run is a batch job, often with nobody at the screen: no dialog may
  // wait for a click (a drive without a disk, a crash report), and a
  // failure inside the program ends it with a status of its own.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbort);
  SetUnhandledExceptionFilter(OnUnhandledException);

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  static std::vector<std::string> strings;
  static std::vector<char*> pointers;
  for (int i = 0; i < count; ++i) strings.push_back(win32::Narrow(wide[i]));
  LocalFree(wide);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

}  // namespace dos
