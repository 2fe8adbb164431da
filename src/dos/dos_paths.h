// DOS paths on the host: "C:\SPOOL\0ABC.D" becomes a host path by the drive
// map, a walk through the folders matching every name case-insensitively, and
// 8.3 wildcard matching in the last name. This is where the errors 53 and 76
// are told apart: a missing folder (or an unmapped drive, or a part of the
// path that is a file) is 76; a missing file in an existing folder is 53.
//
// Rules kept from DOS on purpose: repeated backslashes count as one (a
// configured folder with a trailing backslash still works, while the command
// and log lines keep the doubled backslash as built); "." and ".." are
// resolved and never climb above the drive's root; a name ending in a dot
// names the file without an extension ("FOO." is "FOO"); a name with no drive
// and no backslash lies in the current folder; a name that matches nothing is
// created as written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/permissions.h"
#include "dos/storage/file_system.h"

namespace dos {

class Environment;

// Drive letter (upper case) to host folder.
using DriveMap = std::map<char, std::string>;

// The drive map of a run: ATTXFER_DRIVE_X where set; else, on a host with
// drive letters of its own (Windows), its drive X; else the folder "x" or
// "X" in `current_dir` where one exists. Read once at start-up.
DriveMap DriveMapFromEnvironment(Environment& env, FileSystem& fs,
                                 const std::string& current_dir);

class DosPaths {
 public:
  // `current_dir` is the host folder that stands for the current directory.
  DosPaths(FileSystem& fs, DriveMap drives, std::string current_dir = ".");

  // Host path of an existing file. Throws 76 (folder missing, drive unmapped,
  // a part is a file), 53 (no such file in an existing folder), 75 (it names a
  // folder).
  std::string ExistingFile(std::string_view dos_path);

  // Host path under which a file is written: an existing file whose name
  // matches case-insensitively, else the name as written. Throws 76, 75.
  std::string FileToWrite(std::string_view dos_path);

  // As FileToWrite, but nullopt where the path names a folder: a caller
  // that takes both (copy) tells them apart without an exception.
  std::optional<std::string> FileToWriteUnlessFolder(std::string_view dos_path);

  // Host path of an existing folder. Throws 76.
  std::string Directory(std::string_view dos_path);

  // Whether two DOS paths name one existing host folder, however they are
  // written: after drive mapping (two letters may map to one folder, or a
  // link lead to it), "." and "..", case and either slash. Throws 76 when
  // either folder does not exist.
  bool SameFolder(std::string_view dos_a, std::string_view dos_b);

  // Whether the DOS path names an existing folder; never throws.
  bool IsDirectory(std::string_view dos_path);

  // The host path a DOS path stands for, as far as its folders exist (each
  // name matched as a lookup would), the rest as written; for messages to
  // a person ("looked for c/BACKUP"). nullopt when its drive maps to no
  // folder. Never throws.
  std::optional<std::string> HostPathFor(std::string_view dos_path);

  // Host paths of the files matching a DOS path whose last name may hold
  // wildcards, sorted by name. Only 8.3 host names take part; a pattern
  // without wildcards matches its file case-insensitively. On a drive only
  // regular files take part: a FIFO, a device, a socket or a link that
  // leaves its folder is no file there (so no command copies, converts or
  // deletes it), and ExistingFile and FileToWrite refuse it with 75. Throws
  // 76 when the folder does not exist.
  std::vector<std::string> Match(std::string_view dos_pattern);

  // The entries on a drive that Match leaves out for not being regular
  // files (DirEntry::is_special), matching the pattern the same way; none
  // off a drive. Throws 76 when the folder does not exist.
  std::vector<std::string> MatchSpecial(std::string_view dos_pattern);

  // Opens the existing file a DOS path names for reading: on a drive by
  // FileSystem::OpenRead, which follows no link out of its folder; in the
  // current folder (the configuration) through links. Throws as
  // ExistingFile and OpenRead.
  std::unique_ptr<ReadStream> OpenExisting(std::string_view dos_path);

  FileSystem& fs() { return fs_; }

  // From now on FileToWrite and FileToWriteUnlessFolder also throw 70 where
  // `permissions` says the host would refuse writing the file: a dry run,
  // whose file system is a private copy that refuses nothing, so fails
  // where the real run would. Null (the default): nothing is asked.
  void CheckWritesWith(Permissions* permissions) { permissions_ = permissions; }

  // Throws 70 where the permissions given to CheckWritesWith say the host
  // would refuse removing or renaming the host file `host_path` (del and
  // ren ask it before each file); nothing when none were given.
  void CheckRemoval(const std::string& host_path);

 private:
  // The host name in its folder of the file a DOS path names (nullopt when
  // there is none); `dir` is that folder, `written` the last name as the
  // path writes it, and `is_folder` tells that only a folder matched (or
  // the path names its drive's root). Throws 76.
  std::optional<std::string> LastName(std::string_view dos_path,
                                      bool& is_folder, std::string& dir,
                                      std::string& written);

  // Match (`special` false) and MatchSpecial.
  std::vector<std::string> MatchEntries(std::string_view dos_pattern,
                                        bool special);

  // The host path of a file about to be written, once permissions_ (if
  // any) allows it.
  std::string Writable(std::string host_path);

  FileSystem& fs_;
  Permissions* permissions_ = nullptr;
  DriveMap drives_;
  std::string current_dir_;
  // Folders already found, by parent host folder and upper-case name: the
  // folders of a run stay where they are, so each is looked up once.
  std::map<std::string, std::string> folders_;
};

}  // namespace dos
