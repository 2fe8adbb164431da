#include "dos/storage/producer_pipe.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>

#include "dos/storage/storage_limits.h"

namespace dos {

namespace {

// Thrown into the producer once the reader is gone.
struct Cancelled {};

}  // namespace

// The pieces between the two threads, and the spent ones going back to be
// filled again (a fresh piece of this size would cost page faults). Shared
// by the two threads, under its mutex.
class ProducerPipe::Pipe {
 public:
  // Passes `piece` on once there is room, and gives it a spent one to
  // fill; throws Cancelled once the reader is gone.
  void Put(std::string& piece) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
      return full_.size() < limits::kPiecesAhead || cancelled_;
    });
    if (cancelled_) throw Cancelled{};
    full_.push_back(std::move(piece));
    piece.clear();
    if (!spent_.empty()) {
      piece = std::move(spent_.front());
      spent_.pop_front();
    }
    ready_.notify_one();
  }
  void Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    ready_.notify_one();
  }
  void Fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    finished_ = true;
    ready_.notify_one();
  }
  // The next piece in place of `piece`, which goes back to be filled
  // again; false at the end. Throws what the producer threw.
  bool Take(std::string& piece) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !full_.empty() || finished_; });
    if (piece.capacity() > 0 && spent_.size() < 2) {
      piece.clear();
      spent_.push_back(std::move(piece));
    }
    piece.clear();
    if (full_.empty()) {
      if (error_) std::rethrow_exception(error_);
      return false;
    }
    piece = std::move(full_.front());
    full_.pop_front();
    room_.notify_one();
    return true;
  }
  void Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    room_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::string> full_;
  std::deque<std::string> spent_;
  bool finished_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
};

// What the producer writes, gathered into pieces; the producer's thread
// alone uses it.
class ProducerPipe::Sink : public WriteStream {
 public:
  explicit Sink(Pipe& pipe) : pipe_(pipe) {}
  void Write(std::string_view bytes) override {
    constexpr std::size_t kPiece = limits::kCopyPiece;
    while (!bytes.empty()) {
      if (piece_.capacity() < kPiece) piece_.reserve(kPiece);
      const std::size_t take =
          std::min(kPiece - std::min(kPiece, piece_.size()), bytes.size());
      piece_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (piece_.size() >= kPiece) pipe_.Put(piece_);
    }
  }
  void Flush() override {}
  void Close() override {
    if (!piece_.empty()) pipe_.Put(piece_);
    pipe_.Finish();
  }

 private:
  Pipe& pipe_;
  std::string piece_;
};

std::unique_ptr<ProducerPipe> ProducerPipe::Start(Producer produce) {
  std::unique_ptr<ProducerPipe> made(new ProducerPipe);
  made->pipe_ = std::make_shared<Pipe>();
  made->worker_ =
      Worker::Start([pipe = made->pipe_, produce = std::move(produce)] {
        Sink sink(*pipe);
        try {
          produce(sink);
          sink.Close();
        } catch (const Cancelled&) {
        } catch (...) {
          pipe->Fail(std::current_exception());
        }
      });
  if (!made->worker_) return nullptr;
  return made;
}

ProducerPipe::~ProducerPipe() {
  if (!worker_) return;  // never started
  pipe_->Cancel();
  worker_->Join();
}

std::size_t ProducerPipe::Read(char* buf, std::size_t n) {
  while (pos_ == piece_.size()) {
    if (done_) return 0;
    pos_ = 0;
    if (!pipe_->Take(piece_)) {
      done_ = true;
      return 0;
    }
  }
  const std::size_t count = std::min(n, piece_.size() - pos_);
  std::memcpy(buf, piece_.data() + pos_, count);
  pos_ += count;
  return count;
}

}  // namespace dos
