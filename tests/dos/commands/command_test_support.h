// What the command tests share: a file system layer that can fail writes or
// renames and fix modification times, and a fixture with drive C: mapped to
// the in-memory folder "c" and every built-in command registered.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/interpreter.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/storage/forwarding_file_system.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace dos {

class WrappedFileSystem : public ForwardingFileSystem {
 public:
  explicit WrappedFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // Bytes that may still be written, over all streams; beyond them a write
  // throws 61 (disk full).
  std::size_t write_budget = std::numeric_limits<std::size_t>::max();
  bool fail_rename = false;           // Rename and Replace throw 70
  std::optional<std::int64_t> mtime;  // reported by Info when set
  std::vector<std::string> listed;    // folders, in order
  int info_calls = 0;

  FileInfo Info(const std::string& path) override {
    ++info_calls;
    FileInfo info = inner().Info(path);
    if (mtime) info.mtime = *mtime;
    return info;
  }
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override {
    return std::make_unique<Stream>(*this, inner().OpenWrite(path, append));
  }
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override {
    std::unique_ptr<WriteStream> stream = inner().CreateNew(path);
    if (!stream) return nullptr;
    return std::make_unique<Stream>(*this, std::move(stream));
  }
  std::vector<DirEntry> List(const std::string& dir) override {
    listed.push_back(dir);
    return inner().List(dir);
  }
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override {
    listed.push_back(dir);
    return inner().ListPrefix(dir, prefix);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (fail_rename) throw DosError(kPermissionDenied, "rename " + from);
    inner().Rename(from, to);
  }
  void Replace(const std::string& temp, const std::string& path) override {
    if (fail_rename) throw DosError(kPermissionDenied, "rename " + temp);
    inner().Replace(temp, path);
  }

 private:
  class Stream : public WriteStream {
   public:
    Stream(WrappedFileSystem& fs, std::unique_ptr<WriteStream> inner)
        : fs_(fs), inner_(std::move(inner)) {}
    void Write(std::string_view bytes) override {
      if (bytes.size() > fs_.write_budget) {
        inner_->Write(bytes.substr(0, fs_.write_budget));
        fs_.write_budget = 0;
        throw DosError(kDiskFull, "write");
      }
      fs_.write_budget -= bytes.size();
      inner_->Write(bytes);
    }
    void Flush() override { inner_->Flush(); }
    void Close() override { inner_->Close(); }

   private:
    WrappedFileSystem& fs_;
    std::unique_ptr<WriteStream> inner_;
  };
};

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() { RegisterBuiltinCommands(interpreter); }

  testing_support::MemoryFileSystem memory;
  WrappedFileSystem fs{memory};
  testing_support::CapturingConsole console;
  DosPaths paths{fs, DriveMap{{'C', "c"}}, "."};
  Interpreter interpreter{paths, console};
};

}  // namespace dos
