// A copy of one file into another the way the copy command makes one: a
// hidden name in the target's folder first, then renamed over the target.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/host_paths.h"
#include "dos/storage/file_system.h"

namespace testing_support {

inline void CopyAsTheCommandDoes(dos::FileSystem& fs, const std::string& from,
                                 const std::string& to) {
  std::unique_ptr<dos::ReadStream> in = fs.OpenRead(from);
  const std::string temp =
      dos::JoinHostPath(dos::HostParent(to), ".attxfer-test.tmp");
  std::unique_ptr<dos::WriteStream> out = fs.CreateNew(temp);
  ASSERT_NE(nullptr, out);
  fs.Copy(*in, *out);
  out->Close();
  fs.Replace(temp, to);
}

}  // namespace testing_support
