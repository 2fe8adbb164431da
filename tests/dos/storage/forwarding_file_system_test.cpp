// A layer that changes nothing hands every call to the file system below
// as that same call: the calls with a default of their own (CreateNew,
// Replace, ListPrefix, Copy, KeepsListings, DirectoryStamp) too, so the
// lower file system's atomic creation, kept listings and own copying stay
// in force under a layer. Its behaviour as a file system is the contract
// suite's (the caching file system is built on it).
#include "dos/storage/forwarding_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/string_streams.h"

namespace dos {
namespace {

// Notes the name of every call that reaches it, then lets the memory file
// system below answer.
class CallLog : public FileSystem {
 public:
  explicit CallLog(FileSystem& inner) : inner_(inner) {}

  std::vector<std::string> calls;

  EntryKind Stat(const std::string& path) override {
    calls.push_back("Stat");
    return inner_.Stat(path);
  }
  FileInfo Info(const std::string& path) override {
    calls.push_back("Info");
    return inner_.Info(path);
  }
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    calls.push_back("OpenRead");
    return inner_.OpenRead(path);
  }
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override {
    calls.push_back("OpenWrite");
    return inner_.OpenWrite(path, append);
  }
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override {
    calls.push_back("CreateNew");
    return inner_.CreateNew(path);
  }
  std::vector<DirEntry> List(const std::string& dir) override {
    calls.push_back("List");
    return inner_.List(dir);
  }
  void Rename(const std::string& from, const std::string& to) override {
    calls.push_back("Rename");
    inner_.Rename(from, to);
  }
  void Replace(const std::string& temp, const std::string& path) override {
    calls.push_back("Replace");
    inner_.Replace(temp, path);
  }
  void Remove(const std::string& path) override {
    calls.push_back("Remove");
    inner_.Remove(path);
  }
  void MakeDirectory(const std::string& path) override {
    calls.push_back("MakeDirectory");
    inner_.MakeDirectory(path);
  }
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override {
    calls.push_back("ListPrefix");
    return inner_.ListPrefix(dir, prefix);
  }
  bool KeepsListings() const override {
    kept_asked_ = true;
    return true;
  }
  void Copy(ReadStream& from, WriteStream& to) override {
    calls.push_back("Copy");
    inner_.Copy(from, to);
  }
  std::optional<std::string> DirectoryStamp(const std::string& dir) override {
    calls.push_back("DirectoryStamp");
    return inner_.DirectoryStamp(dir);
  }

  bool kept_asked() const { return kept_asked_; }

 private:
  FileSystem& inner_;
  mutable bool kept_asked_ = false;
};

TEST(ForwardingFileSystemTest, HandsEveryCallDownAsItself) {
  struct Case {
    const char* call;
    std::function<void(FileSystem&)> make;
  };
  const Case cases[] = {
      {"Stat", [](FileSystem& fs) { fs.Stat("d/a"); }},
      {"Info", [](FileSystem& fs) { fs.Info("d/a"); }},
      {"OpenRead", [](FileSystem& fs) { fs.OpenRead("d/a"); }},
      {"OpenWrite", [](FileSystem& fs) { fs.OpenWrite("d/b", false); }},
      {"CreateNew", [](FileSystem& fs) { fs.CreateNew("d/c"); }},
      {"List", [](FileSystem& fs) { fs.List("d"); }},
      {"Rename", [](FileSystem& fs) { fs.Rename("d/a", "d/e"); }},
      {"Replace", [](FileSystem& fs) { fs.Replace("d/a", "d/e"); }},
      {"Remove", [](FileSystem& fs) { fs.Remove("d/a"); }},
      {"MakeDirectory", [](FileSystem& fs) { fs.MakeDirectory("d/sub"); }},
      {"ListPrefix", [](FileSystem& fs) { fs.ListPrefix("d", "A"); }},
      {"Copy",
       [](FileSystem& fs) {
         testing_support::StringReadStream in("bytes");
         testing_support::StringWriteStream out;
         fs.Copy(in, out);
       }},
      {"DirectoryStamp", [](FileSystem& fs) { fs.DirectoryStamp("d"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    testing_support::MemoryFileSystem memory;
    memory.AddFile("d/a", "a");
    CallLog below(memory);
    ForwardingFileSystem layer(below);
    c.make(layer);
    EXPECT_EQ(std::vector<std::string>{c.call}, below.calls);
  }

  testing_support::MemoryFileSystem memory;
  CallLog below(memory);
  ForwardingFileSystem layer(below);
  EXPECT_TRUE(layer.KeepsListings());
  EXPECT_TRUE(below.kept_asked());
}

}  // namespace
}  // namespace dos
