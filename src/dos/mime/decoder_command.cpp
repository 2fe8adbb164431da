// The "uudeview -i INPUT -p DIR" command: the decoder over a DOS file,
// writing into a DOS folder.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/commands/replacement_file.h"
#include "dos/dos_error.h"
#include "dos/mime/decoder.h"

namespace dos::mime {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A decoded file, written under a temporary name in DIR and renamed over
// its short name when complete: no reader sees half an attachment, and a
// failure leaves an older file of that name as it was.
class ReplacementStream : public WriteStream {
 public:
  ReplacementStream(FileSystem& fs, std::string host_path)
      : file_(fs, HostParent(host_path)), host_path_(std::move(host_path)) {}

  void Write(std::string_view bytes) override { file_.Write(bytes); }
  void Flush() override {}
  void Close() override {
    if (closed_) return;
    file_.Commit(host_path_);
    closed_ = true;
  }

 private:
  ReplacementFile file_;
  std::string host_path_;
  bool closed_ = false;
};

// DIR addressed by short name. A name is resolved as DOS resolves it
// (case-insensitively, "NAME." being "NAME"), so an existing FOO.PDF is
// replaced rather than joined by a foo.pdf.
class DirectoryTarget : public DecodeTarget {
 public:
  DirectoryTarget(DosPaths& paths, std::string dos_dir)
      : paths_(paths), dos_dir_(std::move(dos_dir)) {}

  std::unique_ptr<WriteStream> Create(const std::string& short_name) override {
    return std::make_unique<ReplacementStream>(paths_.fs(), PathOf(short_name));
  }

  void Remove(const std::string& short_name) override {
    FileSystem& fs = paths_.fs();
    // Every case variant a case-sensitive host may hold, one per round.
    for (int round = 0; round < 64; ++round) {
      const std::string path = PathOf(short_name);
      if (fs.Stat(path) != EntryKind::kFile) return;
      fs.Remove(path);
    }
  }

 private:
  std::string PathOf(const std::string& short_name) {
    // Short names come from SplitShortName alone; anything that could leave
    // DIR is a bug, never mail.
    if (short_name.empty() ||
        short_name.find_first_of("\\/:") != std::string::npos ||
        short_name.find_first_not_of('.') == std::string::npos) {
      throw std::logic_error("not a short name: " + short_name);
    }
    return paths_.FileToWrite(dos_dir_ + "\\" + short_name);
  }

  DosPaths& paths_;
  std::string dos_dir_;
};

}  // namespace

void DecoderCommand(CommandContext& context,
                    const std::vector<std::string>& args) {
  std::string input;
  std::string dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 < args.size() && EqualsIgnoreCase(args[i], "-i")) {
      input = args[++i];
    } else if (i + 1 < args.size() && EqualsIgnoreCase(args[i], "-p")) {
      dir = args[++i];
    } else {
      context.console.ErrorLine("Invalid parameter - " + args[i]);
      return;
    }
  }
  if (input.empty() || dir.empty()) {
    context.console.ErrorLine("Required parameter missing");
    return;
  }
  // Both are checked before anything is written.
  const std::string input_path = context.paths.ExistingFile(input);
  context.paths.Directory(dir);
  std::unique_ptr<ReadStream> stream = context.paths.fs().OpenRead(input_path);
  DirectoryTarget target(context.paths, dir);
  DecodeAttachments(*stream, target, context.console);
}

}  // namespace dos::mime
