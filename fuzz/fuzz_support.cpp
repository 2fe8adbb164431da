/*
 * Ends the process on a broken invariant and cuts file reads into small pieces.
 * TricklingFileSystem wraps each stream the inner file system opens in a TricklingReadStream,
 * which owns it and caps each request.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {
namespace {

class TricklingReadStream : public dos::ReadStream {
 public:
  TricklingReadStream(std::unique_ptr<dos::ReadStream> inner, std::size_t piece)
      : inner_(std::move(inner)), piece_(piece) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // With a piece of 3, a request for 4096 bytes asks the inner stream for 3.
    return inner_->Read(buf, piece_ == 0 ? n : std::min(n, piece_));
  }

 private:
  std::unique_ptr<dos::ReadStream> inner_;
  std::size_t piece_;
};

}  // namespace

void Check(bool ok, std::string_view what) { Check(ok, what, ""); }

void Check(bool ok, std::string_view what, std::string_view detail) {
  if (ok) return;
  // The explicit lengths are needed because a string_view need not end in a null byte.
  std::fprintf(stderr, "INVARIANT FAILED: %.*s [%.*s]\n",
               static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::unique_ptr<dos::ReadStream> TricklingFileSystem::OpenRead(
    const std::string& path) {
  return std::make_unique<TricklingReadStream>(inner().OpenRead(path), piece_);
}

}  // namespace fuzzing
