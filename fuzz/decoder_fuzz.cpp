// The decoder on any bytes, as a whole message or as the scan's fragment:
// it never crashes or hangs, writes only under safe short names that are
// not reserved, gives each name at most once, and writes no more than the
// input can hold (a text body's LF becoming CR LF at most doubles it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/mime/decoder.h"
#include "fuzz_support.h"
#include "support/fakes.h"
#include "support/string_streams.h"

namespace {

using fuzzing::Check;

class CountingWriteStream : public dos::WriteStream {
 public:
  explicit CountingWriteStream(std::size_t& total) : total_(total) {}
  void Write(std::string_view bytes) override {
    Check(!closed_, "no write after Close");
    total_ += bytes.size();
  }
  void Flush() override {}
  void Close() override { closed_ = true; }

 private:
  std::size_t& total_;
  bool closed_ = false;
};

class RecordingTarget : public dos::mime::DecodeTarget {
 public:
  std::unique_ptr<dos::WriteStream> Create(
      const std::string& short_name) override {
    fuzzing::CheckSafeShortName(fuzzing::ParseFileName(short_name),
                                "decoder output");
    Check(created.insert(dos::UpperAsciiCopy(short_name)).second,
          "one file per name in one input", short_name);
    return std::make_unique<CountingWriteStream>(total);
  }
  void Remove(const std::string& short_name) override {
    fuzzing::CheckSafeShortName(fuzzing::ParseFileName(short_name),
                                "decoder removal");
  }

  std::set<std::string> created;
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 8;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1,
                               size - 1);
  testing_support::ViewReadStream stream(input, piece);
  RecordingTarget target;
  testing_support::NullConsole console;
  dos::mime::DecodeAttachments(stream, target, console);
  // Text bodies get CR LF ends, and a body keeps (or gets) its last line
  // break: at most twice the input plus one line end per file.
  Check(target.total <= 2 * input.size() + 2 * target.created.size(),
        "output bounded by the input", std::to_string(target.total));
  return 0;
}
