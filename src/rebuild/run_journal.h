// The run journal: what a run is about to make in the spool and the backup
// folder, written down before it makes it, so that the run after an
// interrupted one acts on a record instead of on names and contents. It is
// one file in the work folder (kFileName), of lines of text, each ended by
// CR LF and checked by a CRC-32 of its own, so a line the disk got only
// half of is known and ignored:
//
//   ATTXFER-JOURNAL 1 <crc>             the first line, the format
//   plan NAME <crc>                     message NAME may be rebuilt: its
//                                       backup made, its new messages too
//   codes CODE... <crc>                 new messages the run may make
//   begin NAME K D X <crc>              NAME (of K entries) comes to its
//                                       first change in the spool or the
//                                       backup folder; its files now (D, X:
//                                       size/time/identity, "-" for none)
//   make NAME I CODE <crc>              entry I's new pair CODE, about to
//                                       be copied into the spool
//   made NAME I CODE <crc>              ... and copied, whole
//   remove NAME D X <crc>               NAME leaves the spool once the disk
//                                       holds its replacements (D, X as in
//                                       its "begin")
//   keep NAME <crc>                     ... called off: NAME was written to
//                                       since its "begin" and stays
//   drop CODE <crc>                     a later run removed CODE's
//                                       unfinished pair
//
// A run appends; one that ends with nothing left half done removes the
// file. docs/durability.md says when each line is written and what the
// next run does with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/storage/file_system.h"

namespace rebuild {

// A file's size, time and identity as the run saw them (FileSystem::Info
// and Identity); `present` false for a file that is not there.
struct FileStamp {
  bool present = false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  std::string identity;  // empty when not taken, or the host gives none

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the host file `path` (FileSystem::Info); with `identity`,
// its identity too. Never throws: a file that cannot be looked at is not
// present.
FileStamp StampOf(dos::FileSystem& fs, const std::string& path, bool identity);

// How a message's data and control file stand now against the stamps a run
// took of them at its first change (its "begin" line): as they were; still
// the same files (the host knows their identities, and each is the one it
// was) but written to since, so what that run made of them came of bytes
// they no longer hold; or not the same files (one came, went, or another
// file took the name).
enum class SinceBegun { kUnchanged, kWrittenTo, kReplaced };
SinceBegun CompareToBegun(const FileStamp& data_then,
                          const FileStamp& control_then,
                          const FileStamp& data_now,
                          const FileStamp& control_now);

namespace journal {

// The journal's name in the work folder: hidden, and no 8.3 name, so no
// listing, wildcard, copy or decoder output of a run ever meets it.
inline constexpr std::string_view kFileName = ".attxfer.journal";
inline constexpr std::string_view kHeader = "ATTXFER-JOURNAL 1";

// One line: the payload, a blank, its CRC-32 in eight lower-case hex
// digits, CR LF.
std::string EncodeLine(std::string_view payload);
// The payload of a line (without its CR LF) whose check holds; nullopt
// for a line that is cut short or damaged.
std::optional<std::string> DecodeLine(std::string_view line);

// A field of a line: bytes other than printable ASCII, '%' and '/' written
// as "%XX", an empty text as "%", so a field never holds a blank.
std::string EscapeField(std::string_view text);
std::optional<std::string> UnescapeField(std::string_view field);

// "size/time" (with `identity`, "size/time/identity"), or "-" for a file
// that is not there.
std::string StampField(const FileStamp& stamp, bool identity);
std::optional<FileStamp> ParseStamp(std::string_view field, bool identity);

}  // namespace journal

// What the journals of earlier runs record, as the repair reads them. The
// later line says more: a later plan of a message replaces an earlier
// one, a later "make" of a code (or its "drop") replaces what came before.
// Names of originals are kept by their upper-case form, as DOS matches
// them.
struct JournalHistory {
  struct Make {
    std::string message;  // upper case
    int entry = 0;        // 1 for the message's first entry
    bool made = false;    // its "made" line came
  };
  struct Begun {
    int entries = 0;
    FileStamp data, control;
  };

  // Whether the file began with the format's first line.
  bool valid = false;
  // Whether its last line is whole (a run that appends after a line cut
  // short begins on a line of its own).
  bool ends_whole = true;
  std::set<std::string> codes;        // every new message name planned
  std::map<std::string, Make> makes;  // by new message name
  // Originals (upper case) planned; those that came to their first change
  // (the latest "begin", with the stamps of a later "remove"); those whose
  // removal was asked for and not called off by a later "keep".
  std::set<std::string> plans;
  std::map<std::string, Begun> begun;
  std::set<std::string> removing;

  static JournalHistory Parse(std::string_view bytes);
};

// The run's own journal: lines are added, handed to the host together
// (WriteOut), and made durable by the run's flushes. Not copyable; one per
// run.
class RunJournal {
 public:
  // Takes the journal file `path`, opened for appending (a file of earlier
  // runs that must be kept: `keep`), or emptied and begun with the format's
  // line. `begin_line`: a line end first, after a line cut short. Throws
  // the file system's errors (the journal then stays closed).
  void Open(dos::FileSystem& fs, const std::string& path, bool keep,
            bool begin_line);
  bool is_open() const { return stream_ != nullptr; }
  // Whether a write failed: nothing more may be made that needs a line.
  bool broken() const { return broken_; }
  const std::string& path() const { return path_; }

  // Adds a line, handed to the host by the next WriteOut.
  void Add(std::string_view payload);
  // Hands the added lines to the host (a write, not a flush). False when
  // it cannot, or could not before: the journal is broken then, and the
  // failure is in `failure`.
  bool WriteOut();
  // Whether lines were added that no WriteOut has handed on yet.
  bool HasUnwritten() const { return !pending_.empty(); }
  int failure() const { return failure_; }

  // Closes the file and removes it: the run leaves nothing half done.
  // Throws the file system's errors.
  void Remove(dos::FileSystem& fs);
  // Closes the file and leaves it for the next run.
  void Close();

  // Whether the run began to change a message, or changed the spool on
  // the journal's word (the repair): then its removal waits for a flush.
  bool used() const { return used_; }
  void MarkUsed() { used_ = true; }

  // Messages (upper case) whose new messages stand in the spool beside
  // their original, or whose removal is under way: while any is left, the
  // next run needs the file.
  void Begin(const std::string& message) {
    used_ = true;
    open_.insert(message);
  }
  void Settle(const std::string& message) { open_.erase(message); }
  bool AllSettled() const { return open_.empty(); }

 private:
  std::unique_ptr<dos::WriteStream> stream_;
  std::string path_;
  std::string pending_;
  bool broken_ = false;
  bool used_ = false;
  int failure_ = 0;
  std::set<std::string> open_;
};

}  // namespace rebuild
