/*
 * Gives a test its own folder, whose files it reaches by relative path and handles in binary mode
 * so that no line ending is changed.
 */
#include "support/host_programs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

TempFolder::TempFolder() : path_(MakeTempFolder("attxfer-test-")) {}

TempFolder::~TempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor; what could
  // not be removed stays behind.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& relative,
                       const std::string& bytes) const {
  fs::path target = path_ / relative;
  // An ofstream makes no folders, so the parents must exist before it opens.
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::Exists(const std::string& relative) const {
  return fs::exists(path_ / relative);
}

std::vector<std::string> TempFolder::Files(const std::string& relative) const {
  std::vector<std::string> names;
  fs::path root = path_ / relative;
  // The iterator would throw on a missing folder; here that gives an empty list.
  if (!fs::exists(root)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      names.push_back(fs::relative(entry.path(), root).generic_string());
  }
  // Directory iteration has no set order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void TempFolder::MakeFolder(const std::string& relative) const {
  fs::create_directories(path_ / relative);
}

}  // namespace testing_support
