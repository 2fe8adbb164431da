/*
 * Builds messages with known bytes, puts them into a spool and, after a run, judges the result by
 * comparing bytes, not by what the run reported. A SpoolPair ties the steps together: WritePairs
 * lays down its data and control texts, and the two Expect functions later hold the folders
 * against the same object. The rest sets up host conditions such as a mount or a held lock; a
 * refusal there shows in a flag or return value, so the calling test decides whether to skip.
 */
#include "e2e/spool_checks.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "support/mail_data.h"

namespace e2e {

SpoolPair PairWithAttachment(const std::string& name, const std::string& file,
                             std::size_t size, unsigned seed) {
  // The same bytes go into the message and into the list of expected attachments. Pairs checked
  // together need different bytes, since ExpectDeliveredOnce counts by content over the whole
  // spool.
  const std::string bytes = testing_support::RandomBytes(size, seed);
  return {
      name,
      testing_support::MimeMessage(name, "Hello,\nthe file " + file + ".\n",
                                   {{file, "application/octet-stream", bytes}}),
      testing_support::ControlFile(name),
      {bytes}};
}

SpoolPair PlainPair(const std::string& name) {
  return {name,
          "From: x\nSubject: " + name + "\n\nno attachment\n",
          testing_support::ControlFile(name),
          {}};
}

std::string UnknownEncodingMessage() {
  std::string data =
      testing_support::MimeMessage("binhex", "See the file.\n",
                                   {{"photo.hqx", "application/mac-binhex40",
                                     testing_support::RandomBytes(2000, 11)}});
  const std::string base64 = "Content-Transfer-Encoding: base64";
  // Searching from the end picks the last such header, that of the attachment. Only the label
  // changes and the body stays base64 text. If the header were absent, rfind would give npos and
  // replace would throw.
  data.replace(data.rfind(base64), base64.size(),
               "Content-Transfer-Encoding: x-binhex");
  return data;
}

void WritePairs(const TempFolder& folder, const std::vector<SpoolPair>& pairs,
                const std::string& spool) {
  for (const SpoolPair& pair : pairs) {
    folder.Write(spool + "/" + pair.name + ".d", pair.data);
    folder.Write(spool + "/" + pair.name + ".x", pair.control);
  }
}

void ExpectOriginalsKept(const TempFolder& folder,
                         const std::vector<SpoolPair>& pairs,
                         const std::string& spool, const std::string& backup) {
  for (const SpoolPair& pair : pairs) {
    // The two files are judged separately, so a .d in the backup with its .x still in the spool
    // passes.
    for (const auto& [ext, bytes] :
         {std::pair{".d", pair.data}, std::pair{".x", pair.control}}) {
      const std::string name = pair.name + ext;
      const bool in_spool = folder.Exists(spool + "/" + name) &&
                            folder.Read(spool + "/" + name) == bytes;
      const bool in_backup = folder.Exists(backup + "/" + name) &&
                             folder.Read(backup + "/" + name) == bytes;
      EXPECT_TRUE(in_spool || in_backup)
          << name << " is neither in " << spool << " nor in " << backup
          << " as it arrived";
    }
  }
}

std::multiset<std::string> DeliveredAttachments(const TempFolder& folder,
                                                const std::string& spool) {
  // A multiset keeps equal blocks apart, so a second delivery shows as a count of 2.
  std::multiset<std::string> delivered;
  for (const std::string& name : folder.Files(spool)) {
    // 0C01AA.d is read and 0C01AA.x is skipped. An incoming pair whose own name began with 0C
    // would be taken for a rebuilt message.
    if (name.rfind("0C", 0) != 0 || !name.ends_with(".d")) continue;
    for (std::string& block : DecodedBlocks(folder.Read(spool + "/" + name))) {
      delivered.insert(std::move(block));
    }
  }
  return delivered;
}

void ExpectDeliveredOnce(const TempFolder& folder,
                         const std::vector<SpoolPair>& pairs,
                         const std::string& spool) {
  const std::multiset<std::string> delivered =
      DeliveredAttachments(folder, spool);
  for (const SpoolPair& pair : pairs) {
    // The .d alone decides: once it is gone the count must be 1, and while it remains even a
    // single delivery fails.
    const bool left = !folder.Exists(spool + "/" + pair.name + ".d");
    for (std::size_t i = 0; i < pair.attachments.size(); ++i) {
      EXPECT_EQ(delivered.count(pair.attachments[i]), left ? 1u : 0u)
          << pair.name << " attachment " << i + 1 << " (the original is "
          << (left ? "gone from" : "still in") << " the spool)";
    }
  }
}

std::vector<std::string> LogLinesWith(const TempFolder& folder,
                                      const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : folder.LogLines()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

Tmpfs::Tmpfs(const std::filesystem::path& where, const std::string& options)
    : where_(where) {
#ifdef _WIN32
  (void)options;
  why_ = "Windows has no tmpfs";
#else
  if (geteuid() != 0) {
    why_ = "mounting a tmpfs needs root";
    return;
  }
  std::filesystem::create_directories(where_);
  RunResult r = testing_support::RunProgram(
      {"mount", "-t", "tmpfs", "-o", options, "tmpfs", where_.string()}, "/");
  mounted_ = r.status == 0;
  if (!mounted_) why_ = "mount -t tmpfs failed: " + r.err;
#endif
}

Tmpfs::~Tmpfs() {
  // Run from / so that the child's working directory does not keep the mount busy.
  if (mounted_) testing_support::RunProgram({"umount", where_.string()}, "/");
}

bool Tmpfs::Remount(const std::string& options) {
  if (!mounted_) return false;
  // The options must contain the word remount, as no type or source is given here. A failure shows
  // only in the return value; why() keeps its old text.
  return testing_support::RunProgram({"mount", "-o", options, where_.string()},
                                     "/")
             .status == 0;
}

#ifdef _WIN32
HeldLock::HeldLock(const std::filesystem::path& dir)
    : held_(lock_.TryAcquire(dir.string())) {}
HeldLock::~HeldLock() = default;
#else
HeldLock::HeldLock(const std::filesystem::path& dir)
    : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // LOCK_NB makes a lock held elsewhere give held_ == false at once instead of waiting.
  held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
}
HeldLock::~HeldLock() {
  // Closing releases the lock. O_CLOEXEC matters for this: a program started meanwhile would
  // otherwise inherit the descriptor and keep the lock alive.
  if (fd_ >= 0) close(fd_);
}
#endif

bool StraceWorks() {
#ifdef _WIN32
  return false;
#else
  // Tried once per process and remembered. strace passes on the exit status of true, so 0 means
  // the trace ran through.
  static const bool works =
      testing_support::RunProgram({"strace", "-o", "/dev/null", "true"}, "/")
          .status == 0;
  return works;
#endif
}

}  // namespace e2e
