// What the runs on hostile spools and folders must never do, checked the
// same way by each of their tests: lose an original (it is in the spool or
// in the backup folder, byte for byte) or deliver an attachment twice; and
// the host tools those tests need: a small tmpfs of their own, and strace.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

#ifdef _WIN32
#include "dos/process_lock.h"
#endif

namespace e2e {

// One incoming message as the tests write it into a spool.
struct SpoolPair {
  std::string name;     // e.g. "0AAAA1"
  std::string data;     // the .d file
  std::string control;  // the .x file
  // What the UU blocks of its rebuilt messages must give back, one per
  // binary attachment; empty for a message with nothing to rebuild.
  std::vector<std::string> attachments;
};

// A message with one binary attachment `file` of `size` bytes made from
// `seed`.
SpoolPair PairWithAttachment(const std::string& name, const std::string& file,
                             std::size_t size, unsigned seed);
// A message without attachments.
SpoolPair PlainPair(const std::string& name);

// A message whose one attachment, photo.hqx, is in a transfer encoding the
// decoder does not know (x-binhex): it is delivered as its body stands, and
// the decoder says so on the screen.
std::string UnknownEncodingMessage();

// Writes each pair into the folder `spool` (relative to the temp folder).
void WritePairs(const TempFolder& folder, const std::vector<SpoolPair>& pairs,
                const std::string& spool = "c/SPOOL");

// Every file of every pair is in `spool` or in `backup`, byte for byte.
void ExpectOriginalsKept(const TempFolder& folder,
                         const std::vector<SpoolPair>& pairs,
                         const std::string& spool = "c/SPOOL",
                         const std::string& backup = "c/BACKUP");

// The decoded UU blocks of every rebuilt message ("0C" names) in `spool`.
std::multiset<std::string> DeliveredAttachments(
    const TempFolder& folder, const std::string& spool = "c/SPOOL");

// No attachment of `pairs` stands in the spool's rebuilt messages more than
// once; a pair whose data file left the spool has each of its attachments
// there exactly once, and a pair still in the spool has none of them there.
void ExpectDeliveredOnce(const TempFolder& folder,
                         const std::vector<SpoolPair>& pairs,
                         const std::string& spool = "c/SPOOL");

// The run log's lines (of the one log in the folder) that contain `text`.
std::vector<std::string> LogLinesWith(const TempFolder& folder,
                                      const std::string& text);

// A tmpfs mounted on a folder for the life of the object, with the mount
// options `options` ("size=4k", "ro"). Mounting needs root; where the
// machine does not allow it, mounted() is false and why() says what failed.
class Tmpfs {
 public:
  Tmpfs(const std::filesystem::path& where, const std::string& options);
  ~Tmpfs();
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // Mounts it again with other options (e.g. "remount,ro").
  bool Remount(const std::string& options);

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_;
};

// Holds the lock on a folder that a run of the program takes, for the life
// of the object: an advisory lock on the folder itself, or on Windows, which
// cannot lock a folder, the mutex named after it (the program's own lock,
// as another run would hold it).
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& dir);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  dos::HostProcessLock lock_;
#else
  int fd_;
#endif
  bool held_ = false;
};

// Whether strace can trace a child here (it needs ptrace; never on
// Windows).
bool StraceWorks();

}  // namespace e2e
