// copy, del, ren and the two line-end converters; dir lives in
// dir_command.cpp.
//
// Each command lists a folder at most once and asks for nothing per entry
// but the match, because the run matches patterns against folders holding
// thousands of files for every attachment it handles.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/commands/dir_command.h"
#include "dos/commands/interpreter.h"
#include "dos/commands/line_ends.h"
#include "dos/commands/replacement_file.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/wildcard.h"

namespace dos {

namespace {

// Big enough to stream at disk speed, small enough that memory does not
// grow with the file.
constexpr std::size_t kChunkSize = 256 * 1024;

bool MissingParameter(CommandContext& context,
                      const std::vector<std::string>& args,
                      std::size_t needed) {
  if (args.size() >= needed) return false;
  context.console.CommandMessage("Required parameter missing");
  return true;
}

// Whether the file system knows `target` to hold the bytes of `source`
// already (a whole copy it made, neither changed since).
bool KnownCopy(FileSystem& fs, const std::string& target,
               const std::string& source) {
  HeldFileShortcuts* shortcuts = ShortcutsOf(fs);
  return shortcuts != nullptr && shortcuts->IsCopyOf(target, source);
}

// Copies `source` to `target` through a temporary file in `target_dir`.
// A target that the file system knows to hold the source's bytes already
// (this run copied it there, and neither changed since) is left as it is:
// the copy would give it the same bytes again.
void CopyFile(FileSystem& fs, const std::string& source,
              const std::string& target_dir, const std::string& target) {
  if (KnownCopy(fs, target, source)) return;
  std::unique_ptr<ReadStream> in = fs.OpenRead(source);
  ReplacementFile out(fs, target_dir, target);
  out.CopyFrom(*in);
  in.reset();
  out.Commit(target);
}

// The base of a file name: what stands before its first dot.
std::string_view BaseOf(std::string_view name) {
  return name.substr(0, name.find('.'));
}

// The longest beginning that all the names share, ASCII case ignored.
std::string_view CommonPrefix(const std::vector<std::string>& paths) {
  std::string_view prefix = HostBaseName(paths.front());
  for (const std::string& path : paths) {
    const std::string_view name = HostBaseName(path);
    std::size_t n = 0;
    while (n < prefix.size() && n < name.size() &&
           UpperAsciiChar(prefix[n]) == UpperAsciiChar(name[n])) {
      ++n;
    }
    prefix = prefix.substr(0, n);
  }
  return prefix;
}

// A copy to a file name: each source in turn, the last one wins.
void CopyToFile(CommandContext& context,
                const std::vector<std::string>& sources,
                const std::string& target) {
  FileSystem& fs = context.paths.fs();
  const std::string target_dir = HostParent(target);
  for (const std::string& source : sources) {
    if (source == target) {
      context.console.CommandMessage("File cannot be copied onto itself");
      continue;
    }
    CopyFile(fs, source, target_dir, target);
  }
}

// A copy into a folder: each copy keeps the source's name as the host holds
// it and replaces every file there whose name differs from it only in case.
// The folder is asked once for all sources, and only for the names that
// begin as theirs do (which a kept listing answers without reading the
// folder).
void CopyIntoFolder(CommandContext& context,
                    const std::vector<std::string>& sources,
                    const std::string& target_dir) {
  FileSystem& fs = context.paths.fs();
  std::unordered_map<std::string, std::vector<std::string>> existing;
  for (const DirEntry& entry :
       fs.ListPrefix(target_dir, CommonPrefix(sources))) {
    if (!entry.is_directory) {
      existing[UpperAsciiCopy(entry.name)].push_back(entry.name);
    }
  }
  // The files of one base name (a spool pair: its data and its control
  // file) are all written before any of them takes its name, so that an
  // interruption between two renames leaves the rest whole under names the
  // next run knows (IsTemporaryName): it can tell half a pair that way.
  struct Staged {
    std::unique_ptr<ReplacementFile> file;
    std::string name;                 // the source's name, which the copy takes
    std::string target;               // where it is written first
    std::vector<std::string> others;  // case variants that then go
  };
  for (std::size_t first = 0; first < sources.size();) {
    const std::string_view base = BaseOf(HostBaseName(sources[first]));
    std::size_t end = first + 1;
    while (end < sources.size() &&
           EqualsIgnoreCase(BaseOf(HostBaseName(sources[end])), base)) {
      ++end;
    }
    std::vector<Staged> staged;
    const auto put_in_place = [&] {
      for (Staged& file : staged) {
        if (file.file != nullptr) file.file->Commit(file.target);
        const std::string target = HostChild(target_dir, file.name);
        if (file.target != target) fs.Rename(file.target, target);
        for (const std::string& other : file.others) fs.Remove(other);
      }
    };
    try {
      for (std::size_t i = first; i < end; ++i) {
        const std::string& source = sources[i];
        const std::string name(HostBaseName(source));
        const std::string target = HostChild(target_dir, name);
        if (source == target) {
          context.console.CommandMessage("File cannot be copied onto itself");
          continue;
        }
        std::vector<std::string>& same = existing[UpperAsciiCopy(name)];
        std::erase(same, name);
        // A variant of the name is first replaced under its own name, then
        // renamed to the source's. On a host that ignores case the variant
        // and the target are one file, which must not be removed after the
        // copy; two variants can only exist where case counts, so the rest
        // are other files.
        Staged file;
        file.name = name;
        file.target =
            same.empty() ? target : HostChild(target_dir, same.front());
        for (std::size_t v = 1; v < same.size(); ++v) {
          file.others.push_back(HostChild(target_dir, same[v]));
        }
        same.assign(1, name);
        if (KnownCopy(fs, file.target, source)) {
          staged.push_back(std::move(file));
          continue;
        }
        std::unique_ptr<ReadStream> in = fs.OpenRead(source);
        file.file =
            std::make_unique<ReplacementFile>(fs, target_dir, file.target);
        file.file->CopyFrom(*in);
        file.file->Finish();
        staged.push_back(std::move(file));
      }
    } catch (const DosError&) {
      // What was written whole takes its name, as a copy one file at a time
      // would have left it; the command then reports the failure.
      try {
        put_in_place();
      } catch (const DosError&) {
      }
      throw;
    }
    put_in_place();
    first = end;
  }
}

void CopyCommand(CommandContext& context,
                 const std::vector<std::string>& args) {
  if (MissingParameter(context, args, 2)) return;
  DosPaths& paths = context.paths;
  const std::vector<std::string> sources = paths.Match(args[0]);
  if (sources.empty()) {
    context.console.CommandMessage("File not found");
    return;
  }
  // One walk tells the two kinds of target apart: a file (existing or new)
  // or a folder.
  const std::optional<std::string> target_file =
      paths.FileToWriteUnlessFolder(args[1]);
  if (target_file) {
    CopyToFile(context, sources, *target_file);
  } else {
    CopyIntoFolder(context, sources, paths.Directory(args[1]));
  }
}

void DelCommand(CommandContext& context, const std::vector<std::string>& args) {
  if (MissingParameter(context, args, 1)) return;
  const std::vector<std::string> matches = context.paths.Match(args[0]);
  if (matches.empty()) {
    context.console.CommandMessage("File not found");
    return;
  }
  for (const std::string& path : matches) {
    context.paths.CheckRemoval(path);
    context.paths.fs().Remove(path);
  }
}

// ren PATH NAME: the one file PATH names (no wildcards) takes the name NAME
// in its own folder. NAME holds no folder and no wildcard; a NAME already
// taken there, by any entry in any case, renames nothing, so a ren never
// replaces a file.
void RenCommand(CommandContext& context, const std::vector<std::string>& args) {
  if (MissingParameter(context, args, 2)) return;
  const std::string& path = args[0];
  const std::string& name = args[1];
  if (HasWildcard(path) || HasWildcard(name) ||
      name.find_first_of("\\/:") != std::string::npos) {
    context.console.CommandMessage("Invalid parameter");
    return;
  }
  DosPaths& paths = context.paths;
  const std::vector<std::string> found = paths.Match(path);
  const std::size_t cut = path.find_last_of("\\/");
  const std::string target =
      (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) +
      name;
  if (found.empty() || !paths.Match(target).empty() ||
      !paths.MatchSpecial(target).empty() || paths.IsDirectory(target)) {
    context.console.CommandMessage("Duplicate file name or file not found");
    return;
  }
  paths.CheckRemoval(found.front());
  paths.fs().Rename(found.front(), HostChild(HostParent(found.front()), name));
}

// Rewrites a file in place through a temporary file and a rename, unless
// the file system holds the file itself and rewrites it in place.
template <typename Converter, LineEnds kTo>
void ConvertCommand(CommandContext& context,
                    const std::vector<std::string>& args) {
  if (MissingParameter(context, args, 1)) return;
  FileSystem& fs = context.paths.fs();
  const std::string path = context.paths.ExistingFile(args[0]);
  if (HeldFileShortcuts* shortcuts = ShortcutsOf(fs);
      shortcuts != nullptr && shortcuts->RewriteLineEnds(path, kTo)) {
    return;
  }
  std::unique_ptr<ReadStream> in = fs.OpenRead(path);
  ReplacementFile out(fs, HostParent(path), path);
  Converter converter;
  // Uninitialised on purpose: only bytes just read are looked at.
  std::unique_ptr<char[]> buffer(new char[kChunkSize]);
  std::string converted;
  for (;;) {
    const std::size_t got = in->Read(buffer.get(), kChunkSize);
    if (got == 0) break;
    converted.clear();
    converter.Convert(std::string_view(buffer.get(), got), converted);
    out.Write(converted);
  }
  converted.clear();
  if constexpr (requires { converter.Finish(converted); }) {
    converter.Finish(converted);
    out.Write(converted);
  }
  in.reset();
  out.Commit(path);
}

}  // namespace

void RegisterBuiltinCommands(Interpreter& interpreter) {
  interpreter.Register("copy", 2, CopyCommand);
  interpreter.Register("del", 1, DelCommand);
  interpreter.Register("ren", 2, RenCommand);
  interpreter.Register("dir", 1, DirCommand);
  interpreter.Register("unix2dos.com", 1,
                       ConvertCommand<Unix2DosConverter, LineEnds::kCrLf>);
  interpreter.Register("dos2unix.com", 1,
                       ConvertCommand<Dos2UnixConverter, LineEnds::kLf>);
}

}  // namespace dos
