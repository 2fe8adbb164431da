// The numbers the storage's rules are made of, in one place: what counts as
// a large file, how much the layer that holds the work files keeps in
// memory, how long a kept listing or a kept file is trusted, and the sizes
// of the pieces bytes move in. Each is used by name wherever its rule is
// applied, so two layers that must agree (the overlay and the host on a
// large file) cannot drift apart.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace dos::limits {

// A file this large (a large message) is worth a thread: the files derived
// from it and the views of it are made on threads as they are read, its
// backup copy may be begun ahead, and a new file this large is handed to
// the disk when it is closed. Smaller files cost less than the thread.
inline constexpr std::uint64_t kLargeFile = std::uint64_t{1} << 20;

// What the overlay holds in memory: one file up to this, all of them
// together up to the next; past that the largest leave memory
// (docs/scratch.md).
inline constexpr std::size_t kHeldFileInMemory = std::size_t{2} << 20;
inline constexpr std::size_t kHeldFilesInMemory = std::size_t{16} << 20;

// The pieces a copy, a conversion or a producer's pipe moves at a time.
inline constexpr std::size_t kCopyPiece = 256 * 1024;
// And how many of them a producer on a thread of its own makes ahead.
inline constexpr std::size_t kPiecesAhead = 4;
// What a host write stream gathers before it writes.
inline constexpr std::size_t kHostWriteBuffer = 64 * 1024;

// A kept listing of a folder is trusted this long at least, or ten times
// what reading the folder took, whichever is longer; then its stamp is
// looked at again (listing_cache.h).
inline constexpr std::chrono::milliseconds kListingTrust{200};
inline constexpr int kListingTrustPerRead = 10;

// A spool file the host keeps open for a work copy's bytes is looked at
// again (has it been changed in place?) once its last look is this old.
inline constexpr std::chrono::milliseconds kKeptFileRecheck{200};
// How many files the host keeps open so: an eighth of what the process may
// open, and at most this many. Everything else the run holds open (its
// folders, its log, the files a command has open, the threads' copies, one
// spill file for all the work files out of memory) stays far under another
// eighth, so a run never holds a quarter of its open files however much
// mail waits.
inline constexpr long kKeptFilesShare = 8;
inline constexpr long kMostKeptFiles = 1024;
// A file smaller than this is not kept open: its bytes cost less memory
// than a descriptor is worth (control files, short messages).
inline constexpr std::uint64_t kSmallestKeptFile = 16 * 1024;

// How many copies the host begins ahead at once (a message's pair).
inline constexpr std::size_t kMostCopiesAhead = 4;

}  // namespace dos::limits
