// A stream whose bytes a producer writes on a thread of its own, a few
// pieces ahead of the reader: the producer and whatever reads its bytes run
// side by side, and the bytes are never held whole. The overlay makes the
// decoded attachments of a large message so, as the encoder reads them.
//
// Threads: the pipe is made, read and destroyed on one thread; `produce`
// runs on the pipe's worker (worker.h) and touches only the stream it is
// given and what it owns itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "dos/storage/file_system.h"
#include "dos/storage/worker.h"

namespace dos {

class ProducerPipe : public ReadStream {
 public:
  using Producer = std::function<void(WriteStream&)>;

  // Starts `produce` on a thread, writing into a stream whose bytes come
  // out of Read, in order. nullptr (and `produce` not run) when no thread
  // can be started: the caller then makes the bytes without one.
  static std::unique_ptr<ProducerPipe> Start(Producer produce);

  // Stops the producer at its next write, and waits for it.
  ~ProducerPipe() override;
  ProducerPipe(const ProducerPipe&) = delete;
  ProducerPipe& operator=(const ProducerPipe&) = delete;

  // Throws what `produce` threw (what it wrote since its last whole piece
  // is not read then).
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  class Pipe;
  class Sink;
  ProducerPipe() = default;

  std::shared_ptr<Pipe> pipe_;
  std::unique_ptr<Worker> worker_;
  std::string piece_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

}  // namespace dos
