// The "uudeview -i INPUT -p DIR" command: the decoder over a DOS file,
// writing into a DOS folder.
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/commands/replacement_file.h"
#include "dos/dos_error.h"
#include "dos/mime/decoder.h"
#include "dos/storage/held_file_shortcuts.h"

namespace dos::mime {

namespace {

// A decoded file, written under a temporary name in DIR and renamed over
// its short name when complete: no reader sees half an attachment, and a
// failure leaves an older file of that name as it was.
class ReplacementStream : public WriteStream {
 public:
  ReplacementStream(FileSystem& fs, std::string host_path)
      : file_(fs, HostParent(host_path), host_path),
        host_path_(std::move(host_path)) {}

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

// One output of a decoder run, made from the same input when it is first
// read: the decoder walks the input again and decodes only the part of
// that short name, into `out`. Its messages were shown by the run that
// named the part, so this one keeps quiet.
class DecodedPart : public Derivation {
 public:
  DecodedPart(std::string short_name, CodePage page, DecoderInput form)
      : short_name_(std::move(short_name)), page_(page), form_(form) {}

  void Produce(ReadStream& source, WriteStream& out) const override {
    class Borrowed : public WriteStream {
     public:
      explicit Borrowed(WriteStream& out) : out_(out) {}
      void Write(std::string_view bytes) override { out_.Write(bytes); }
      void Flush() override {}
      void Close() override {}

     private:
      WriteStream& out_;
    };
    class One : public DecodeTarget {
     public:
      One(const std::string& name, WriteStream& out) : name_(name), out_(out) {}
      std::unique_ptr<WriteStream> Create(
          const std::string& short_name) override {
        if (short_name != name_ || given_) return nullptr;
        given_ = true;
        return std::make_unique<Borrowed>(out_);
      }
      void Remove(const std::string&) override {}

     private:
      const std::string& name_;
      WriteStream& out_;
      bool given_ = false;
    } one(short_name_, out);
    class Quiet : public Console {
     public:
      void WriteLine(std::string_view) override {}
      void Clear() override {}
      void ErrorLine(std::string_view) override {}
    } quiet;
    DecodeAttachments(source, one, quiet, page_, form_);
  }

 private:
  std::string short_name_;
  CodePage page_;
  DecoderInput form_;
};

// DIR addressed by short name, resolved as DOS resolves a name
// (case-insensitively, "NAME." being "NAME"), so an existing FOO.PDF is
// replaced rather than joined by a foo.pdf. A hostile message of thousands
// of attachments must not read DIR once for each: where the file system
// keeps listings each name is looked up there, else DIR is listed once.
//
// Where the file system holds the input and DIR's files itself, a file may
// be made as the part of the input it decodes (DecodedPart), decoded when
// it is read: the decoder then only walks the input to name the parts. A
// file that is replaced before anyone reads it (the scan's decoding, which
// the rebuild's decoding of the whole message replaces) is never decoded
// at all, and one of a large message is decoded as the encoder reads it,
// never held whole.
class DirectoryTarget : public DecodeTarget {
 public:
  DirectoryTarget(FileSystem& fs, std::string host_dir, std::string input,
                  CodePage page, DecoderInput form,
                  std::vector<std::string>* not_decoded)
      : fs_(fs),
        host_dir_(std::move(host_dir)),
        input_(std::move(input)),
        shortcuts_(ShortcutsOf(fs)),
        page_(page),
        form_(form),
        not_decoded_(not_decoded),
        by_name_(fs.KeepsListings()) {
    if (by_name_) return;
    for (DirEntry& entry : fs_.List(host_dir_)) {
      Entry& known = index_[UpperAsciiCopy(entry.name)];
      known.is_directory = known.is_directory || entry.is_directory;
      known.names.push_back(std::move(entry.name));
    }
    for (auto& [key, known] : index_) {
      // Of several case variants DOS paths take the lowest; so do we.
      std::sort(known.names.begin(), known.names.end());
    }
  }

  std::unique_ptr<WriteStream> Create(const std::string& short_name) override {
    const std::string name = DosName(short_name);
    Entry& known = Known(name);
    if (known.is_directory) {
      throw DosError(kPathFileAccessError, "a folder: " + short_name);
    }
    if (known.names.empty()) known.names.push_back(name);
    const std::string path = HostChild(host_dir_, known.names.front());
    if (shortcuts_ != nullptr && deferred_ < kMostDeferred &&
        shortcuts_->WriteDerived(
            input_, path,
            std::make_shared<DecodedPart>(short_name, page_, form_))) {
      ++deferred_;
      return nullptr;
    }
    return std::make_unique<ReplacementStream>(fs_, path);
  }

  void Remove(const std::string& short_name) override {
    const std::string name = DosName(short_name);
    Known(name);
    auto it = index_.find(UpperAsciiCopy(name));
    if (it == index_.end() || it->second.is_directory) return;
    for (const std::string& name : it->second.names) {
      const std::string path = HostChild(host_dir_, name);
      if (fs_.Stat(path) == EntryKind::kFile) fs_.Remove(path);
    }
    index_.erase(it);
  }

  void NotDecoded(const std::string& short_name) override {
    if (not_decoded_ != nullptr) not_decoded_->push_back(short_name);
  }

 private:
  struct Entry {
    std::vector<std::string> names;  // as the host holds them
    bool is_directory = false;
  };

  // What DIR holds under `name` (case ignored), looked up once.
  Entry& Known(const std::string& name) {
    const std::string key = UpperAsciiCopy(name);
    auto it = index_.find(key);
    if (it != index_.end() || !by_name_) return index_[key];
    Entry& known = index_[key];
    for (DirEntry& entry : fs_.ListPrefix(host_dir_, name)) {
      if (!EqualsIgnoreCase(entry.name, name)) continue;
      known.is_directory = known.is_directory || entry.is_directory;
      known.names.push_back(std::move(entry.name));
    }
    std::sort(known.names.begin(), known.names.end());
    return known;
  }

  // The host name of a short name: without the dot of an empty extension.
  // Short names come from SplitShortName alone; anything that could leave
  // DIR is a bug, never mail.
  static std::string DosName(const std::string& short_name) {
    std::string name = short_name;
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos ||
        name.find_first_not_of('.') == std::string::npos ||
        std::count(name.begin(), name.end(), '.') > 1) {
      throw std::logic_error("not a short name: " + short_name);
    }
    return name;
  }

  // Each file made as a part of the input walks the whole input when it is
  // read: past this many in one run (hostile mail names thousands of
  // parts) the rest are decoded at once, in this one walk.
  static constexpr int kMostDeferred = 16;

  FileSystem& fs_;
  std::string host_dir_;
  std::string input_;
  HeldFileShortcuts* shortcuts_;  // null: the file system offers none
  CodePage page_;
  DecoderInput form_;
  std::vector<std::string>* not_decoded_;  // null: nobody asks
  int deferred_ = 0;
  const bool by_name_;
  std::map<std::string, Entry> index_;  // upper-case name -> entry
};

// Whether a DOS path names a spool pair's data file ("0*.D"): the rebuild
// decodes one after the scan converted it back to LF ends.
bool NamesDataFile(std::string_view dos_path) {
  const std::size_t slash = dos_path.find_last_of("\\:");
  const std::string_view name =
      slash == std::string_view::npos ? dos_path : dos_path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  return dot != std::string_view::npos && name.starts_with('0') &&
         EqualsIgnoreCase(name.substr(dot + 1), "d");
}

}  // namespace

void DecoderCommand(CommandContext& context,
                    const std::vector<std::string>& args, CodePage page,
                    std::vector<std::string>* not_decoded) {
  if (not_decoded != nullptr) not_decoded->clear();
  std::string input;
  std::string dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 < args.size() && EqualsIgnoreCase(args[i], "-i")) {
      input = args[++i];
    } else if (i + 1 < args.size() && EqualsIgnoreCase(args[i], "-p")) {
      dir = args[++i];
    } else {
      context.console.CommandMessage("Invalid parameter - " + args[i]);
      return;
    }
  }
  if (input.empty() || dir.empty()) {
    context.console.CommandMessage("Required parameter missing");
    return;
  }
  // Both are checked before anything is written.
  const std::string input_path = context.paths.ExistingFile(input);
  const DecoderInput form =
      NamesDataFile(input) ? DecoderInput::kDataFile : DecoderInput::kMessage;
  DirectoryTarget target(context.paths.fs(), context.paths.Directory(dir),
                         input_path, page, form, not_decoded);
  std::unique_ptr<ReadStream> stream = context.paths.fs().OpenRead(input_path);
  DecodeAttachments(*stream, target, context.console, page, form);
}

}  // namespace dos::mime
