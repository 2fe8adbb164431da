// Micro-benchmarks of the parts every byte of mail goes through: the MIME
// decoder, the UU encoder, the line reader and the line-end converters, each
// reported in bytes per second of its input; and pattern matching in a
// crowded folder, in files per second.
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "dos/channels.h"
#include "dos/commands/line_ends.h"
#include "dos/dos_paths.h"
#include "dos/mime/decoder.h"
#include "dos/uu/uu_encoder.h"
#include "support/fakes.h"
#include "support/mail_data.h"
#include "support/memory_file_system.h"
#include "support/string_streams.h"

namespace {

using testing_support::Base64;
using testing_support::CountingWriteStream;
using testing_support::RandomBytes;
using testing_support::ViewReadStream;

constexpr std::size_t kMib = 1024 * 1024;

// Lines of printable text, 20 to 99 characters each, ended by `line_end`.
std::string TextLines(std::size_t n, std::string_view line_end) {
  std::mt19937 gen(7);
  std::string text;
  text.reserve(n + 128);
  while (text.size() < n) {
    const int length = 20 + static_cast<int>(gen() % 80);
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(' ' + gen() % 95);
    }
    text.append(line_end);
  }
  return text;
}

// Quoted-printable of binary bytes: soft breaks every 72 characters.
std::string QuotedPrintable(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    const bool plain = c >= 33 && c <= 126 && c != '=';
    if (column >= 72) {
      out += "=\n";
      column = 0;
    }
    if (plain) {
      out += static_cast<char>(c);
      column += 1;
    } else {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
      column += 3;
    }
  }
  out += '\n';
  return out;
}

// One message with a single named attachment in the given encoding.
std::string Message(const std::string& encoding, const std::string& body) {
  return "From: a@example.com\n"
         "To: user@example.org\n"
         "Subject: bench\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"BOUNDARY\"\n"
         "\n"
         "--BOUNDARY\n"
         "Content-Type: text/plain; charset=\"us-ascii\"\n"
         "\n"
         "Hello.\n"
         "\n"
         "--BOUNDARY\n"
         "Content-Type: application/octet-stream; name=\"data.bin\"\n"
         "Content-Transfer-Encoding: " +
         encoding +
         "\n"
         "Content-Disposition: attachment; filename=\"data.bin\"\n"
         "\n" +
         body + "--BOUNDARY--\n";
}

// Writes every file to a stream that keeps nothing.
class NullTarget : public dos::mime::DecodeTarget {
 public:
  std::unique_ptr<dos::WriteStream> Create(const std::string&) override {
    return std::make_unique<CountingWriteStream>();
  }
  void Remove(const std::string&) override {}
};

void RunDecoder(benchmark::State& state, const std::string& message) {
  NullTarget target;
  testing_support::NullConsole console;
  for (auto _ : state) {
    ViewReadStream in(message);
    dos::mime::DecodeAttachments(in, target, console);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(message.size()));
}

void BM_DecodeBase64(benchmark::State& state) {
  static const std::string message =
      Message("base64", Base64(RandomBytes(8 * kMib, 1)));
  RunDecoder(state, message);
}
BENCHMARK(BM_DecodeBase64)->Unit(benchmark::kMillisecond);

void BM_DecodeQuotedPrintable(benchmark::State& state) {
  // Mostly text with some bytes to escape, as a QP attachment is.
  static const std::string message = Message(
      "quoted-printable",
      QuotedPrintable(TextLines(8 * kMib, "\n") + RandomBytes(64 * 1024, 2)));
  RunDecoder(state, message);
}
BENCHMARK(BM_DecodeQuotedPrintable)->Unit(benchmark::kMillisecond);

void BM_UuEncode(benchmark::State& state) {
  static const std::string data = RandomBytes(8 * kMib, 3);
  for (auto _ : state) {
    ViewReadStream in(data);
    CountingWriteStream out;
    dos::uu::UuEncode(in, "data.bin", out);
    benchmark::DoNotOptimize(out.written());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_UuEncode)->Unit(benchmark::kMillisecond);

void BM_ReadLine(benchmark::State& state) {
  testing_support::MemoryFileSystem fs;
  const std::string text = TextLines(8 * kMib, "\r\n");
  fs.AddFile("c/work/lines.txt", text);
  dos::DosPaths paths(fs, dos::DriveMap{{'C', "c"}}, ".");
  dos::Channels channels(paths);
  std::size_t lines = 0;
  for (auto _ : state) {
    channels.OpenInput(1, "C:\\WORK\\LINES.TXT");
    while (!channels.Eof(1)) {
      benchmark::DoNotOptimize(channels.ReadLine(1));
      ++lines;
    }
    channels.Close(1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

// Feeds `text` to the converter in 256 KiB chunks, as the commands do.
template <typename Converter>
void RunConverter(benchmark::State& state, const std::string& text) {
  constexpr std::size_t kChunk = 256 * 1024;
  std::string out;
  out.reserve(2 * kChunk + 16);
  for (auto _ : state) {
    Converter converter;
    for (std::size_t pos = 0; pos < text.size(); pos += kChunk) {
      out.clear();
      converter.Convert(std::string_view(text).substr(pos, kChunk), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_Unix2Dos(benchmark::State& state) {
  static const std::string text = TextLines(8 * kMib, "\n");
  RunConverter<dos::Unix2DosConverter>(state, text);
}
BENCHMARK(BM_Unix2Dos)->Unit(benchmark::kMillisecond);

void BM_Dos2Unix(benchmark::State& state) {
  static const std::string text = TextLines(8 * kMib, "\r\n");
  RunConverter<dos::Dos2UnixConverter>(state, text);
}
BENCHMARK(BM_Dos2Unix)->Unit(benchmark::kMillisecond);

// A spool pattern matched against a folder of 5000 files, as every copy and
// del of a run does; reported as folder entries per second.
void BM_MatchCrowdedFolder(benchmark::State& state) {
  constexpr int kFiles = 5000;
  testing_support::MemoryFileSystem fs;
  char name[16];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "0A%04d.%c", i, i % 2 ? 'd' : 'x');
    fs.AddFile(std::string("c/spool/") + name, "");
  }
  dos::DosPaths paths(fs, dos::DriveMap{{'C', "c"}}, ".");
  for (auto _ : state) {
    benchmark::DoNotOptimize(paths.Match("C:\\SPOOL\\0A0042.?"));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          kFiles);
}
BENCHMARK(BM_MatchCrowdedFolder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
