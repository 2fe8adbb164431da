// What the command tests share: a FileSystem wrapper that can fail writes or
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
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace dos {

class WrappedFileSystem : public FileSystem {
 public:
  explicit WrappedFileSystem(FileSystem& inner) : inner_(inner) {}

  // Bytes that may still be written, over all streams; beyond them a write
  // throws 61 (disk full).
  std::size_t write_budget = std::numeric_limits<std::size_t>::max();
  bool fail_rename = false;           // Rename throws 70
  std::optional<std::int64_t> mtime;  // reported by Info when set
  std::vector<std::string> listed;  // folders, in order
  int info_calls = 0;

  EntryKind Stat(const std::string& path) override { return inner_.Stat(path); }
  FileInfo Info(const std::string& path) override {
    ++info_calls;
    FileInfo info = inner_.Info(path);
    if (mtime) info.mtime = *mtime;
    return info;
  }
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    return inner_.OpenRead(path);
  }
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override {
    return std::make_unique<Stream>(*this, inner_.OpenWrite(path, append));
  }
  std::vector<DirEntry> List(const std::string& dir) override {
    listed.push_back(dir);
    return inner_.List(dir);
  }
  void Rename(const std::string& from, const std::string& to) override {
    if (fail_rename) throw DosError(kPermissionDenied, "rename " + from);
    inner_.Rename(from, to);
  }
  void Remove(const std::string& path) override { inner_.Remove(path); }
  void MakeDirectory(const std::string& path) override {
    inner_.MakeDirectory(path);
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

  FileSystem& inner_;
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
