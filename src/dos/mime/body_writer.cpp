#include "dos/mime/body_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dos::mime {

namespace {

// The output buffer: any piece a LineSource hands out, decoded, fits. It
// starts small and grows up to this, so a part of a few bytes (a message
// may hold thousands) does not cost a buffer of this size.
constexpr std::size_t kCapacity = 512 * 1024;
constexpr std::size_t kFirstCapacity = 4 * 1024;
// Bigger copies bypass the buffer.
constexpr std::size_t kDirectWrite = 64 * 1024;
// Decoders are given pieces of at most this size.
constexpr std::size_t kDecodeChunk = 128 * 1024;
constexpr std::string_view kCrLf = "\r\n";

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// A line only a base64 encoder writes: 16 or more characters of its
// alphabet, whole groups, padding only at the end, and upper-case letters,
// lower-case letters and digits all present (which no word, hex string or
// number of ordinary text has all at once).
bool LooksLikeBase64(std::string_view line) {
  if (line.size() < 16 || line.size() % 4 != 0) return false;
  std::size_t data = line.size();
  while (data > line.size() - 2 && line[data - 1] == '=') --data;
  bool upper = false, lower = false, digit = false;
  for (std::size_t i = 0; i < data; ++i) {
    const char c = line[i];
    if (!IsBase64Letter(c)) return false;
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
    digit |= c >= '0' && c <= '9';
  }
  return upper && lower && digit;
}

}  // namespace

Encoding EncodingNamed(std::string_view lower_value) {
  if (lower_value.empty() || lower_value == "7bit" || lower_value == "8bit") {
    return Encoding::kText;
  }
  if (lower_value == "binary") return Encoding::kBinary;
  if (lower_value == "base64") return Encoding::kBase64;
  if (lower_value == "quoted-printable") return Encoding::kQuotedPrintable;
  if (lower_value == "x-uuencode" || lower_value == "x-uue" ||
      lower_value == "uuencode") {
    return Encoding::kUuencode;
  }
  return Encoding::kUnknown;
}

BodyWriter::BodyWriter(Encoding encoding, std::unique_ptr<WriteStream> file,
                       bool sniff_base64)
    : sniff_base64_(sniff_base64), file_(std::move(file)) {
  switch (encoding) {
    case Encoding::kBinary:
      mode_ = Mode::kBinary;
      break;
    case Encoding::kBase64:
      mode_ = Mode::kBase64;
      break;
    case Encoding::kQuotedPrintable:
      mode_ = Mode::kQuotedPrintable;
      break;
    case Encoding::kUuencode:
      mode_ = Mode::kUuSeek;
      break;
    case Encoding::kLines:
      mode_ = Mode::kText;
      break;
    case Encoding::kText:
    case Encoding::kUnknown:
      mode_ = Mode::kUndecided;
      break;
  }
}

void BodyWriter::FlushBuffer() {
  if (used_ == 0) return;
  file_->Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

char* BodyWriter::Room(std::size_t size) {
  if (used_ + size > kCapacity) FlushBuffer();
  // Never a null pointer, even for no bytes (memcpy is given it).
  if (used_ + size > capacity_ || !buffer_) {
    std::size_t capacity = capacity_ == 0 ? kFirstCapacity : 2 * capacity_;
    while (capacity < used_ + size) capacity *= 2;
    capacity = std::min(capacity, kCapacity);
    // Uninitialised on purpose: only the bytes written are read.
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  return buffer_.get() + used_;
}

void BodyWriter::EndsAt(const char* end) {
  used_ = static_cast<std::size_t>(end - buffer_.get());
}

void BodyWriter::Emit(std::string_view bytes) {
  if (bytes.size() >= kDirectWrite) {
    FlushBuffer();
    file_->Write(bytes);
    return;
  }
  std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
  used_ += bytes.size();
}

void BodyWriter::EmitBreaks(std::size_t count) {
  for (; count > 0; --count) Emit(kCrLf);
}

void BodyWriter::Decode(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kDecodeChunk) {
    const std::string_view chunk = bytes.substr(at, kDecodeChunk);
    if (mode_ == Mode::kBase64) {
      EndsAt(base64_.Feed(chunk, Room(Base64Decoder::MaxOutput(chunk.size()))));
    } else {
      EndsAt(quoted_printable_.Feed(
          chunk, Room(quoted_printable_.MaxOutput(chunk.size()))));
    }
  }
}

void BodyWriter::BeginLine(std::string_view head) {
  skip_line_ = false;
  if (mode_ == Mode::kUndecided && !head.empty()) {
    // The first non-empty line tells a uuencoded block from text.
    if (IsUuBeginLine(head)) {
      mode_ = Mode::kUuData;
      skip_line_ = true;
      return;
    }
    if (sniff_base64_ && LooksLikeBase64(head)) {
      mode_ = Mode::kBase64;
    } else {
      mode_ = Mode::kText;
      EmitBreaks(empty_lines_);
    }
  }
  switch (mode_) {
    case Mode::kUndecided:
    case Mode::kUuDone:
      break;
    case Mode::kText:
      if (pending_break_) Emit(kCrLf);
      pending_break_ = false;
      Emit(head);
      break;
    case Mode::kBinary:
      Emit(LineEndBytes(pending_end_));
      pending_end_ = LineEnd::kNone;
      Emit(head);
      break;
    case Mode::kBase64:
      Decode(head);
      break;
    case Mode::kQuotedPrintable:
      if (pending_break_) Emit(kCrLf);
      pending_break_ = false;
      Decode(head);
      break;
    case Mode::kUuSeek:
    case Mode::kUuData:
      uu_line_.assign(head.substr(0, kUuLineMax));
      break;
  }
}

void BodyWriter::More(std::string_view piece) {
  switch (mode_) {
    case Mode::kUndecided:
    case Mode::kUuDone:
      break;
    case Mode::kText:
    case Mode::kBinary:
      Emit(piece);
      break;
    case Mode::kBase64:
    case Mode::kQuotedPrintable:
      Decode(piece);
      break;
    case Mode::kUuSeek:
    case Mode::kUuData:
      // Only the first characters of a uuencoded line carry data.
      if (uu_line_.size() < kUuLineMax) {
        uu_line_.append(piece.substr(0, kUuLineMax - uu_line_.size()));
      }
      break;
  }
}

void BodyWriter::EndLine(LineEnd end) {
  switch (mode_) {
    case Mode::kUndecided:
      ++empty_lines_;
      break;
    case Mode::kText:
      pending_break_ = end != LineEnd::kNone;
      break;
    case Mode::kBinary:
      pending_end_ = end;
      break;
    case Mode::kBase64:
    case Mode::kUuDone:
      break;
    case Mode::kQuotedPrintable: {
      bool soft = false;
      EndsAt(quoted_printable_.EndLine(Room(2), soft));
      pending_break_ = !soft && end != LineEnd::kNone;
      break;
    }
    case Mode::kUuSeek:
      if (IsUuBeginLine(uu_line_)) mode_ = Mode::kUuData;
      break;
    case Mode::kUuData:
      if (skip_line_) break;
      if (IsUuEndLine(uu_line_)) {
        mode_ = Mode::kUuDone;
      } else {
        uu_decoded_.clear();
        DecodeUuLine(uu_line_, uu_decoded_);
        Emit(uu_decoded_);
      }
      break;
  }
}

void BodyWriter::Finish(bool at_end_of_input) {
  switch (mode_) {
    case Mode::kUndecided:
      // Only empty lines: the breaks between them, and the last one at the
      // end of the input.
      if (empty_lines_ > 0) {
        EmitBreaks(empty_lines_ - 1 + (at_end_of_input ? 1 : 0));
      }
      break;
    case Mode::kText:
    case Mode::kQuotedPrintable:
      if (at_end_of_input && pending_break_) Emit(kCrLf);
      break;
    case Mode::kBinary:
      if (at_end_of_input) Emit(LineEndBytes(pending_end_));
      break;
    case Mode::kBase64:
      EndsAt(base64_.Finish(Room(2)));
      break;
    case Mode::kUuSeek:
    case Mode::kUuData:
    case Mode::kUuDone:
      break;
  }
  FlushBuffer();
  file_->Close();
}

}  // namespace dos::mime
