#include "dos/uu/uu_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dos/commands/replacement_file.h"
#include "dos/dos_error.h"
#include "dos/storage/held_file_shortcuts.h"

namespace dos::uu {

namespace {

constexpr std::size_t kBytesPerLine = 45;
// Length character, 60 data characters, CR LF (or LF alone).
constexpr std::size_t kFullLineSize = 1 + kBytesPerLine / 3 * 4 + 2;
// About 720 KiB read and 1 MiB written per block: large enough to run at
// memory speed, small enough that memory stays flat.
constexpr std::size_t kLinesPerBlock = 16384;

// The uuencoding of a six-bit value: value + 32, with a backquote for zero.
constexpr char EncodeSix(unsigned value) {
  return value == 0 ? '`' : static_cast<char>(value + 32);
}

// The two characters of every twelve-bit value, so that three input bytes
// take two lookups.
using PairTable = std::array<std::array<char, 2>, 4096>;

constexpr PairTable MakePairTable() {
  PairTable table{};
  for (unsigned i = 0; i < 4096; ++i) {
    table[i] = {EncodeSix(i >> 6), EncodeSix(i & 63)};
  }
  return table;
}

constexpr PairTable kPairs = MakePairTable();

// Writes the four characters of the three bytes at `in` to `out`.
inline char* EncodeGroup(const unsigned char* in, char* out) {
  const std::uint32_t v = (std::uint32_t{in[0]} << 16) |
                          (std::uint32_t{in[1]} << 8) | std::uint32_t{in[2]};
  std::memcpy(out, kPairs[v >> 12].data(), 2);
  std::memcpy(out + 2, kPairs[v & 0xfff].data(), 2);
  return out + 4;
}

// Encodes `n` (1 to 45) bytes as one line, its line end included (CR LF,
// or LF alone where `lf`); returns the end.
char* EncodeLine(const unsigned char* in, std::size_t n, char* out, bool lf) {
  *out++ = EncodeSix(static_cast<unsigned>(n));
  const std::size_t whole = n / 3;
  for (std::size_t g = 0; g < whole; ++g) out = EncodeGroup(in + 3 * g, out);
  if (n % 3 != 0) {
    // The last group is padded with zero bytes, as every uuencode does.
    unsigned char tail[3] = {0, 0, 0};
    std::memcpy(tail, in + 3 * whole, n % 3);
    out = EncodeGroup(tail, out);
  }
  if (!lf) *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Fills `buf` from `input` until it is full or the input ends; returns the
// number of bytes read.
std::size_t ReadFull(ReadStream& input, char* buf, std::size_t n) {
  std::size_t filled = 0;
  while (filled < n) {
    const std::size_t got = input.Read(buf + filled, n - filled);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

}  // namespace

std::string BeginLineName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '_';
  }
  if (!shown.empty() && shown.front() == '~') shown.front() = '_';
  return shown;
}

void UuEncoder::Begin(std::string& out) {
  if (begun_) return;
  begun_ = true;
  out.append("begin 644 ");
  out.append(BeginLineName(name_));
  out.append(lf_ ? "\n" : "\r\n");
}

void UuEncoder::Feed(std::string_view in, std::string& out) {
  Begin(out);
  const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size();
  if (pending_size_ > 0) {
    const std::size_t take = std::min(n, kBytesPerLine - pending_size_);
    std::memcpy(pending_ + pending_size_, bytes, take);
    pending_size_ += take;
    bytes += take;
    n -= take;
    if (pending_size_ < kBytesPerLine) return;
    const std::size_t at = out.size();
    out.resize(at + line_size_);
    EncodeLine(pending_, kBytesPerLine, out.data() + at, lf_);
    pending_size_ = 0;
  }
  // Only the last line of the whole input may be short: a short rest waits
  // for the next bytes.
  const std::size_t lines = n / kBytesPerLine;
  if (lines > 0) {
    const std::size_t at = out.size();
    out.resize(at + lines * line_size_);
    char* to = out.data() + at;
    for (std::size_t i = 0; i < lines; ++i) {
      to = EncodeLine(bytes + i * kBytesPerLine, kBytesPerLine, to, lf_);
    }
  }
  pending_size_ = n - lines * kBytesPerLine;
  std::memcpy(pending_, bytes + lines * kBytesPerLine, pending_size_);
}

void UuEncoder::Finish(std::string& out) {
  Begin(out);
  if (pending_size_ > 0) {
    const std::size_t at = out.size();
    out.resize(at + kFullLineSize);
    char* end = EncodeLine(pending_, pending_size_, out.data() + at, lf_);
    out.resize(static_cast<std::size_t>(end - out.data()));
    pending_size_ = 0;
  }
  out.append(lf_ ? "`\nend\n" : "`\r\nend\r\n");
}

void UuEncode(ReadStream& input, std::string_view name, WriteStream& output) {
  UuEncoder encoder{std::string(name)};
  // Uninitialised on purpose (a zero-fill would cost more than encoding a
  // small attachment): only bytes read are used.
  const std::unique_ptr<char[]> in_buf(
      new char[kLinesPerBlock * kBytesPerLine]);
  std::string out;
  out.reserve(kLinesPerBlock * kFullLineSize + 64);
  for (;;) {
    const std::size_t got =
        ReadFull(input, in_buf.get(), kLinesPerBlock * kBytesPerLine);
    out.clear();
    if (got > 0) encoder.Feed(std::string_view(in_buf.get(), got), out);
    if (got < kLinesPerBlock * kBytesPerLine) encoder.Finish(out);
    if (!out.empty()) output.Write(out);
    // A short block means the input has ended.
    if (got < kLinesPerBlock * kBytesPerLine) break;
  }
}

void EncoderCommand(CommandContext& context,
                    const std::vector<std::string>& args) {
  if (args.size() != 4 || args[0] != "-u" || args[2] != "-od") {
    context.console.CommandMessage("uuenview: usage: uuenview -u FILE -od DIR");
    return;
  }
  DosPaths& paths = context.paths;
  FileSystem& fs = paths.fs();

  std::string input_path;
  try {
    input_path = paths.ExistingFile(args[1]);
  } catch (const DosError& error) {
    context.console.CommandMessage("uuenview: cannot open " + args[1] + ": " +
                                   (error.number() == kPathFileAccessError
                                        ? "not a file"
                                        : "no such file"));
    return;
  }

  // The name as the folder holds it, so "FOO." encodes as "FOO".
  const std::string name(HostBaseName(input_path));
  const std::string base = name.substr(0, name.find('.'));
  std::string output_dos = args[3];
  output_dos += '\\';
  output_dos += base;
  output_dos += ".001";
  const std::string output_path = paths.FileToWrite(output_dos);

  // A file system that holds both files keeps the output as the encoding
  // of the input's bytes, made when it is read. The "begin" line holds no
  // control character (BeginLineName), so every line ends with CR LF.
  const TransformMaker encoding{
      [name] { return std::make_unique<UuEncoder>(name); }, /*lines=*/true,
      [name] { return std::make_unique<UuEncoder>(name, LineEnd::kLf); }};
  if (HeldFileShortcuts* shortcuts = ShortcutsOf(fs);
      shortcuts != nullptr &&
      shortcuts->WriteTransformed(input_path, output_path, encoding)) {
    return;
  }

  std::unique_ptr<ReadStream> input = fs.OpenRead(input_path);
  ReplacementFile output(fs, HostParent(output_path), output_path);

  // UuEncode writes large blocks; this adapter hands them to the
  // replacement file, which commits only after the last one.
  class Sink : public WriteStream {
   public:
    explicit Sink(ReplacementFile& file) : file_(file) {}
    void Write(std::string_view bytes) override { file_.Write(bytes); }
    void Flush() override {}
    void Close() override {}

   private:
    ReplacementFile& file_;
  } sink(output);

  UuEncode(*input, name, sink);
  input.reset();
  output.Commit(output_path);
}

}  // namespace dos::uu
