// What the Windows host does where Windows differs from Linux: names that
// open a device in any folder or an alternate stream are never files; a
// file another program holds open is not removed under it, and a removed
// file's name stays taken until its last handle closes; a rename that
// changes only the case changes it; a spill file, which has a name there,
// is seen by no listing of the run; the run lock is a mutex named after the
// folder; names cross to UTF-16 and back byte for byte; paths past the
// classic limit of 260 work; a dry run is told of a read-only file; and
// Win32's error numbers become DOS ones.
// Windows only: the Linux build has none of these.
#ifdef _WIN32

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/commands/interpreter.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/host/windows/win32_text.h"
#include "dos/host_paths.h"
#include "dos/permissions.h"
#include "dos/process_lock.h"
#include "dos/storage/host_file_system.h"
#include "dos/storage/windows/win32_files.h"
#include "support/expect_dos_error.h"
#include "support/fakes.h"
#include "support/host_programs.h"

namespace dos {
namespace {

using testing_support::ExpectDosError;

class WindowsHostTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const {
    return JoinHostPath(root_, name);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::unique_ptr<WriteStream> out = fs_.OpenWrite(At(name), false);
    out->Write(bytes);
    out->Close();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const DirEntry& entry : fs_.List(root_)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder folder_;
  const std::string root_ = HostPathFromUser(folder_.path().string());
  HostFileSystem fs_;
};

// Under wine as on Windows, "NUL" or "aux.doc" in a folder opens a device:
// a write would "succeed" and the bytes be gone. A ':' would write an
// alternate stream of a file (Windows) or a file of that name (wine).
TEST_F(WindowsHostTest, DeviceAndStreamNamesAreNoFiles) {
  for (const char* name : {"NUL", "nul.txt", "aux.doc", "com1.d", "LPT9", "con",
                           "CONOUT$", "prn .x", "a:b.txt"}) {
    SCOPED_TRACE(name);
    ExpectDosError(kPathFileAccessError,
                   [&] { fs_.OpenWrite(At(name), false); });
    ExpectDosError(kPathFileAccessError,
                   [&] { fs_.OpenWrite(At(name), true); });
    ExpectDosError(kPathFileAccessError, [&] { fs_.CreateNew(At(name)); });
    ExpectDosError(kPathFileAccessError, [&] { fs_.OpenRead(At(name)); });
    EXPECT_TRUE(fs_.IsSpecial(At(name)));
  }
  // Names that only begin like one are files.
  for (const char* name : {"null.txt", "com10.d", "auxi.doc", "lpt.x"}) {
    SCOPED_TRACE(name);
    Put(name, "a file");
    EXPECT_FALSE(fs_.IsSpecial(At(name)));
    EXPECT_EQ(ReadWholeFile(fs_, At(name)), "a file");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"auxi.doc", "com10.d", "lpt.x",
                                               "null.txt"}));
  // Through a drive, as a command would reach it: no file of the folder,
  // and none to be made.
  DosPaths paths(fs_, DriveMap{{'C', root_}}, root_);
  ExpectDosError(kFileNotFound, [&] { paths.ExistingFile("C:\\NUL"); });
  ExpectDosError(kPathFileAccessError, [&] {
    fs_.OpenWrite(paths.FileToWrite("C:\\AUX.DOC"), false);
  });
}

// A virus scanner or an indexer that opens a new file without sharing its
// removal: the removal waits for it a moment, then fails as denied (70),
// never as a missing file; once it lets go the file can be removed.
TEST_F(WindowsHostTest, AFileAnotherProgramHoldsIsNotRemovedUnderIt) {
  Put("held.d", "mail");
  HANDLE held =
      CreateFileW(win32::Widen(At("held.d")).c_str(), GENERIC_READ,
                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectDosError(kPermissionDenied, [&] { fs_.Remove(At("held.d")); });
  Put("new.d", "newer");
  ExpectDosError(kPermissionDenied,
                 [&] { fs_.Rename(At("new.d"), At("held.d")); });
  CloseHandle(held);
  EXPECT_EQ(ReadWholeFile(fs_, At("held.d")), "mail");
  fs_.Rename(At("new.d"), At("held.d"));
  EXPECT_EQ(ReadWholeFile(fs_, At("held.d")), "newer");
  fs_.Remove(At("held.d"));
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The host's own handles share removal: a file the run reads can be
// removed, but its name stays taken until the reader closes it, so a new
// file of that name is refused as taken (nullptr), never an error; the
// host keeps no original open for a layer above (Keep), which would hold
// names so for the whole run.
TEST_F(WindowsHostTest, ARemovedFileHoldsItsNameUntilItsReaderCloses) {
  Put("orig.d", "original");
  std::unique_ptr<ReadStream> reader = fs_.OpenRead(At("orig.d"));
  fs_.Remove(At("orig.d"));
  EXPECT_EQ(fs_.CreateNew(At("orig.d")), nullptr);
  char byte = 0;
  EXPECT_EQ(reader->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'o');
  EXPECT_EQ(fs_.Keep(reader), nullptr);
  EXPECT_NE(reader, nullptr);
  reader.reset();
  std::unique_ptr<WriteStream> again = fs_.CreateNew(At("orig.d"));
  ASSERT_NE(again, nullptr);
  again->Close();
}

// The copy command gives a file the case of its source: Windows changes
// the case of the name, and so must the host under wine, which reports
// success and keeps the old case.
TEST_F(WindowsHostTest, ARenameOfTheCaseAloneChangesTheCase) {
  Put("lower.d", "bytes");
  fs_.Rename(At("lower.d"), At("LOWER.D"));
  EXPECT_EQ(Names(), std::vector<std::string>{"LOWER.D"});
  EXPECT_EQ(ReadWholeFile(fs_, At("lower.d")), "bytes");
  // And through a drive, as the copy command does it.
  fs_.MakeDirectory(At("spool"));
  fs_.MakeDirectory(At("work"));
  Put("spool/0ABC.D", "new");
  Put("work/0abc.d", "old");
  testing_support::CapturingConsole console;
  DosPaths paths(fs_, DriveMap{{'C', root_}}, root_);
  Interpreter interpreter(paths, console);
  RegisterBuiltinCommands(interpreter);
  interpreter.Run("copy C:\\SPOOL\\0ABC.D C:\\WORK");
  std::vector<std::string> work;
  for (const DirEntry& entry : fs_.List(At("work"))) work.push_back(entry.name);
  EXPECT_EQ(work, std::vector<std::string>{"0ABC.D"});
  EXPECT_EQ(ReadWholeFile(fs_, At("work/0ABC.D")), "new");
}

// There are no files without a name: a spill file is a hidden file beside
// the folder's files while it is open, which neither a wildcard nor the
// dir command sees, and which goes when it is closed.
TEST_F(WindowsHostTest, SpillFilesStayOutOfTheRunsListings) {
  Put("0AB001.d", "mail");
  std::unique_ptr<SpillFile> spill = fs_.CreateSpillFile(root_);
  spill->Appender().Write(std::string(100000, 's'));
  EXPECT_EQ(spill->Size(), 100000u);
  ASSERT_EQ(Names().size(), 2u);
  const std::string hidden = Names()[0];
  EXPECT_TRUE(hidden.starts_with(".attxfer-spill-")) << hidden;
  const DWORD attributes = GetFileAttributesW(win32::Widen(At(hidden)).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);

  DosPaths paths(fs_, DriveMap{{'C', root_}}, root_);
  EXPECT_EQ(paths.Match("C:\\*.*"), std::vector<std::string>{At("0AB001.d")});
  testing_support::CapturingConsole console;
  Interpreter interpreter(paths, console);
  RegisterBuiltinCommands(interpreter);
  interpreter.Run("dir C:\\*.* > C:\\LIST.TXT");
  const std::string listing = ReadWholeFile(fs_, At("LIST.TXT"));
  EXPECT_EQ(listing.find("attxfer"), std::string::npos) << listing;
  EXPECT_NE(listing.find("0AB001"), std::string::npos) << listing;

  std::unique_ptr<ReadStream> in = spill->ReadFrom(99990);
  char tail[16];
  EXPECT_EQ(in->Read(tail, sizeof tail), 10u);
  in.reset();
  spill.reset();
  EXPECT_EQ(Names(), (std::vector<std::string>{"0AB001.d", "LIST.TXT"}));
}

// The run lock: a mutex in the global namespace (so a run started by a
// service and one by a logged-on user exclude each other), named after
// the folder's volume and file index, however the folder is spelled;
// released with the lock.
TEST_F(WindowsHostTest, TheRunLockIsAGlobalMutexNamedAfterTheFolder) {
  fs_.MakeDirectory(At("Spool"));
  const std::optional<std::string> identity = fs_.Identity(At("Spool"));
  ASSERT_TRUE(identity);
  HANDLE folder = CreateFileW(
      win32::Widen(At("Spool")).c_str(), FILE_READ_ATTRIBUTES, win32::kShareAll,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(folder, &info));
  CloseHandle(folder);
  wchar_t name[80];
  std::swprintf(name, 80, L"Global\\attxfer-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
  {
    HostProcessLock lock;
    std::string spelled = At("SPOOL");
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    ASSERT_TRUE(lock.TryAcquire(spelled));
    // Taken again by this process under another name, not refused.
    EXPECT_TRUE(lock.TryAcquire(At("spool") + "/"));
    HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, name);
    EXPECT_NE(seen, nullptr);
    if (seen != nullptr) CloseHandle(seen);
  }
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
}

// Names are UTF-8 on the program's side; a byte that is no part of UTF-8
// (a DOS code page's: the short name of a Latin-1 attachment name) crosses
// as a character of its own and comes back itself, so two such names never
// meet, not even with the character of a stray byte written in UTF-8.
TEST_F(WindowsHostTest, NamesCrossToUtf16AndBackByteForByte) {
  struct Case {
    const char* name;
    std::wstring wide;
  };
  const Case cases[] = {
      {"plain.d", L"plain.d"},
      {"r\xC3\xA9sum\xC3\xA9.doc", L"r\u00E9sum\u00E9.doc"},
      {"r\xE9sum\xE9.doc", L"r\xF7E9sum\xF7E9.doc"},
      {"r\x82sum\x82.doc", L"r\xF782sum\xF782.doc"},  // code page 437
      {"cut\xC3.d", L"cut\xF7C3.d"},
      {"\xF0\x9F\x93\x8E.pdf", L"\xD83D\xDCCE.pdf"},
      {"\xED\xA0\x80.x", L"\xF7ED\xF7A0\xF780.x"},  // a surrogate in UTF-8
      {"\xEF\x9F\xA9.x", L"\xF7EF\xF79F\xF7A9.x"},  // U+F7E9 in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::Widen(c.name), c.wide);
    EXPECT_EQ(win32::Narrow(c.wide), c.name);
    Put(c.name, c.name);
    EXPECT_EQ(ReadWholeFile(fs_, At(c.name)), c.name);
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// A spool deep in a folder tree: paths past the classic limit of 260
// characters are made, written, read, listed, renamed and removed.
TEST_F(WindowsHostTest, PathsPastTheClassicLimitWork) {
  std::string dir = root_;
  while (dir.size() < 300) {
    dir = JoinHostPath(dir, "a-folder-of-forty-characters-to-go-deep");
    fs_.MakeDirectory(dir);
  }
  const std::string file = JoinHostPath(dir, "0AB001.d");
  std::unique_ptr<WriteStream> out = fs_.OpenWrite(file, false);
  out->Write("deep mail");
  out->Close();
  EXPECT_EQ(fs_.Stat(file), EntryKind::kFile);
  EXPECT_EQ(ReadWholeFile(fs_, file), "deep mail");
  ASSERT_EQ(fs_.List(dir).size(), 1u);
  fs_.Rename(file, JoinHostPath(dir, "0C01AA.d"));
  EXPECT_EQ(fs_.Info(JoinHostPath(dir, "0C01AA.d")).size, 9u);
  fs_.StartFlush({dir})->Wait();
  fs_.Remove(JoinHostPath(dir, "0C01AA.d"));
  EXPECT_TRUE(fs_.List(dir).empty());
}

// A dry run asks before it writes what the real run would meet: a file with
// the read-only attribute is refused (Windows refuses to write or remove
// it, for every user); a new file in a folder, or a file that may be
// written, is not.
TEST_F(WindowsHostTest, ADryRunIsToldOfAReadOnlyFile) {
  Put("locked.log", "log");
  Put("open.log", "log");
  ASSERT_TRUE(SetFileAttributesW(win32::Widen(At("locked.log")).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  HostPermissions permissions;
  ExpectDosError(kPermissionDenied,
                 [&] { permissions.RequireWrite(At("locked.log")); });
  permissions.RequireWrite(At("open.log"));
  permissions.RequireWrite(At("new.log"));
  SetFileAttributesW(win32::Widen(At("locked.log")).c_str(),
                     FILE_ATTRIBUTE_NORMAL);
}

// A read-only file cannot be removed on Windows, whoever asks: the real
// run's del of it fails, so the dry run is told so before its own del; a
// file that may be written may be removed.
TEST_F(WindowsHostTest, ADryRunIsToldThatAReadOnlyFileCannotBeRemoved) {
  Put("locked.d", "mail");
  Put("open.d", "mail");
  const std::wstring locked = win32::Widen(At("locked.d"));
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  HostPermissions permissions;
  ExpectDosError(kPermissionDenied,
                 [&] { permissions.RequireRemove(At("locked.d")); });
  permissions.RequireRemove(At("open.d"));
  permissions.RequireRemove(At("gone.d"));
  // What the check stands for: the system refuses the removal itself.
  EXPECT_FALSE(DeleteFileW(locked.c_str()));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder whose access control list denies this user making entries in
// it: the real run cannot create its files there, so the dry run is told
// so too. Wine keeps the lists but does not apply them; where the system
// lets the file be made regardless, nothing can be asked of the check and
// the test says so.
TEST_F(WindowsHostTest, ADryRunIsToldOfAFolderItsListDenies) {
  fs_.MakeDirectory(At("denied"));
  const std::wstring folder = win32::Widen(At("denied"));
  // Everyone: denied adding a file (0x2) to this folder, allowed all else.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(D;;0x2;;;WD)(A;OICI;GA;;;WD)", SDDL_REVISION_1, &descriptor,
      nullptr));
  const bool set =
      SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  ASSERT_TRUE(set);
  HANDLE probe = CreateFileW((folder + L"\\probe.d").c_str(), GENERIC_WRITE, 0,
                             nullptr, CREATE_NEW, 0, nullptr);
  const bool enforced = probe == INVALID_HANDLE_VALUE;
  if (!enforced) {
    CloseHandle(probe);
    DeleteFileW((folder + L"\\probe.d").c_str());
  }
  HostPermissions permissions;
  if (enforced) {
    ExpectDosError(kPermissionDenied,
                   [&] { permissions.RequireWrite(At("denied/new.log")); });
  }
  permissions.RequireWrite(At("new.log"));
  // Give the folder back the rights it inherits, so it can be removed.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(A;OICI;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  if (!enforced) {
    GTEST_SKIP() << "this system makes files in a folder whose access "
                    "control list denies it (wine applies no lists)";
  }
}

// The 53/76 rule holds whatever Win32 says: "not found" is 53 where the
// folder exists and 76 where it does not.
TEST_F(WindowsHostTest, Win32ErrorsBecomeDosNumbers) {
  fs_.MakeDirectory(At("here"));
  struct Case {
    unsigned long error;
    std::string path;
    int number;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, At("here/x.d"), kFileNotFound},
      {ERROR_PATH_NOT_FOUND, At("here/x.d"), kFileNotFound},
      {ERROR_FILE_NOT_FOUND, At("gone/x.d"), kPathNotFound},
      {ERROR_PATH_NOT_FOUND, At("gone/x.d"), kPathNotFound},
      {ERROR_INVALID_NAME, At("here/x?.d"), kPathFileAccessError},
      {ERROR_INVALID_NAME, At("gone/x?.d"), kPathNotFound},
      {ERROR_ACCESS_DENIED, At("here/x.d"), kPermissionDenied},
      {ERROR_ACCESS_DENIED, At("here"), kPathFileAccessError},
      {ERROR_SHARING_VIOLATION, At("here/x.d"), kPermissionDenied},
      {ERROR_LOCK_VIOLATION, At("here/x.d"), kPermissionDenied},
      {ERROR_WRITE_PROTECT, At("here/x.d"), kPermissionDenied},
      {ERROR_DISK_FULL, At("here/x.d"), kDiskFull},
      {ERROR_HANDLE_DISK_FULL, At("here/x.d"), kDiskFull},
      {1295, At("here/x.d"), kDiskFull},  // the quota
      {ERROR_TOO_MANY_OPEN_FILES, At("here/x.d"), kTooManyFiles},
      {ERROR_NOT_ENOUGH_MEMORY, At("here/x.d"), kOutOfMemory},
      {ERROR_CRC, At("here/x.d"), kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " " + c.path);
    EXPECT_EQ(win32::ErrorNumberForWin32(c.error, c.path), c.number);
  }
  // And as the host meets them.
  ExpectDosError(kFileNotFound, [&] { fs_.OpenRead(At("here/x.d")); });
  ExpectDosError(kPathNotFound, [&] { fs_.OpenRead(At("gone/x.d")); });
  ExpectDosError(kPathNotFound, [&] { fs_.OpenWrite(At("gone/x.d"), false); });
  ExpectDosError(kPathFileAccessError, [&] { fs_.OpenRead(At("here")); });
  ExpectDosError(kPathFileAccessError,
                 [&] { fs_.OpenWrite(At("here"), false); });
  ExpectDosError(kFileNotFound, [&] { fs_.Remove(At("here/x.d")); });
  ExpectDosError(kPathNotFound, [&] { fs_.List(At("gone")); });
}

}  // namespace
}  // namespace dos

#endif  // _WIN32
