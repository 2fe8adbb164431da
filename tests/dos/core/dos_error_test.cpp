/*
 * Checks that ErrorNumberFor turns host errno values into DOS error numbers and that DosError
 * carries such a number together with its context.
 */
#include "dos/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dos {
namespace {

struct ErrnoCase {
  int error;
  // Tells the two ENOENT rows apart: with the parent folder there the file is missing, without it
  // the path is.
  bool parent_exists;
  int number;
};

TEST(ErrorNumberForTest, MapsHostErrors) {
  const ErrnoCase cases[] = {
      {ENOENT, true, kFileNotFound},     {ENOENT, false, kPathNotFound},
      {ENOTDIR, true, kPathNotFound},    {EISDIR, true, kPathFileAccessError},
      {EACCES, true, kPermissionDenied}, {EPERM, true, kPermissionDenied},
      {EROFS, true, kPermissionDenied},  {ENOSPC, true, kDiskFull},
#ifdef EDQUOT
      {EDQUOT, true, kDiskFull},
#endif
      {EMFILE, true, kTooManyFiles},     {ENFILE, true, kTooManyFiles},
      {ENOMEM, true, kOutOfMemory},      {EIO, true, kDeviceIoError},
      {EXDEV, false, kDeviceIoError},
  };
  for (const ErrnoCase& test : cases) {
    SCOPED_TRACE(test.error);
    EXPECT_EQ(test.number, ErrorNumberFor({test.error, std::generic_category()},
                                          test.parent_exists));
#ifndef _WIN32
    // The system's own numbers are errno values on a POSIX host (Windows
    // has its own, which its storage host maps itself).
    EXPECT_EQ(test.number, ErrorNumberFor({test.error, std::system_category()},
                                          test.parent_exists));
#endif
  }
}

TEST(DosErrorTest, CarriesNumberAndContext) {
  DosError error(kFileNotFound, "open C:\\X");
  // The literal 53 fixes the value of kFileNotFound itself, which comparing with the constant
  // would not; the same number must open the text of what().
  EXPECT_EQ(53, error.number());
  EXPECT_EQ("open C:\\X", error.context());
  EXPECT_STREQ("53: open C:\\X", error.what());
}

}  // namespace
}  // namespace dos
