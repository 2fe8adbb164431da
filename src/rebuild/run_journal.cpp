/*
 * Keeps a run's steps as checksummed text lines and turns such lines back into a history after an
 * interruption. On the way out, Add encodes a payload into a pending buffer and WriteOut sends the
 * buffer to the stream that Open set up, so a line counts as written only once WriteOut returns
 * true. On the way back, Parse splits the bytes into lines, drops those that fail their check and
 * applies the rest in file order, since later lines amend earlier ones. Names become upper-case
 * keys, so lookups ignore ASCII case. File stamps travel in the same fields and let a later run
 * tell an unchanged file from a rewritten or replaced one.
 */
#include "rebuild/run_journal.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"

namespace rebuild {

namespace {

// Each entry is the effect of one byte value shifted out low bit first, eight steps per value, so
// Crc32 needs one lookup per byte.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// CRC-32 as zlib and PNG compute it.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The whole text must be one number: "12x", an empty field and a value too large for the type all
// give nullopt, because from_chars must succeed and stop exactly at the end.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() ||
      text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Splits at each single space without merging, so a doubled space gives an empty field and shifts
// the count that Apply checks. An empty payload gives one empty field.
std::vector<std::string_view> Fields(std::string_view payload) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= payload.size()) {
    std::size_t end = payload.find(' ', start);
    if (end == std::string_view::npos) end = payload.size();
    fields.push_back(payload.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// A name that decodes to nothing is refused as well as a malformed one, so no empty key enters the
// history.
std::optional<std::string> Name(std::string_view field) {
  std::optional<std::string> name = journal::UnescapeField(field);
  if (!name || name->empty()) return std::nullopt;
  return name;
}

// One line of a journal, applied to what the lines before it said.
void Apply(JournalHistory& history, std::string_view payload) {
  const std::vector<std::string_view> f = Fields(payload);
  if (f.empty()) return;
  if (f[0] == "plan" && f.size() == 2) {
    const std::optional<std::string> name = Name(f[1]);
    if (name) history.plans.insert(dos::UpperAsciiCopy(*name));
  } else if (f[0] == "codes") {
    // One unreadable code is passed over and the others on the line still count.
    for (std::size_t i = 1; i < f.size(); ++i) {
      const std::optional<std::string> code = Name(f[i]);
      if (code) history.codes.insert(dos::UpperAsciiCopy(*code));
    }
  } else if (f[0] == "begin" && f.size() == 5) {
    const std::optional<std::string> name = Name(f[1]);
    const std::optional<int> entries = ParseNumber<int>(f[2]);
    const std::optional<FileStamp> data = journal::ParseStamp(f[3], true);
    const std::optional<FileStamp> control = journal::ParseStamp(f[4], true);
    // A "begin" line is taken whole or not at all; entries are counted from 1, so zero is refused.
    if (!name || !entries || *entries < 1 || !data || !control) return;
    history.begun[dos::UpperAsciiCopy(*name)] = {*entries, *data, *control};
  } else if (f[0] == "remove" && f.size() == 4) {
    const std::optional<std::string> name = Name(f[1]);
    const std::optional<FileStamp> data = journal::ParseStamp(f[2], true);
    const std::optional<FileStamp> control = journal::ParseStamp(f[3], true);
    if (!name || !data || !control) return;
    const std::string key = dos::UpperAsciiCopy(*name);
    auto it = history.begun.find(key);
    // A removal means something only for a message already begun. Its stamps then replace those of
    // "begin", so a file left alone is compared with what was there when the removal started.
    if (it == history.begun.end()) return;
    it->second.data = *data;
    it->second.control = *control;
    history.removing.insert(key);
  } else if (f[0] == "keep" && f.size() == 2) {
    const std::optional<std::string> name = Name(f[1]);
    if (name) history.removing.erase(dos::UpperAsciiCopy(*name));
  } else if (f[0] == "make" && f.size() == 4) {
    const std::optional<std::string> name = Name(f[1]);
    const std::optional<int> entry = ParseNumber<int>(f[2]);
    const std::optional<std::string> code = Name(f[3]);
    if (!name || !entry || *entry < 1 || !code) return;
    const std::string upper_code = dos::UpperAsciiCopy(*code);
    // The repair walks the codes, so a "make" line adds its own in case the "codes" line that
    // planned it failed its check.
    history.codes.insert(upper_code);
    // A repeated "make" for a code starts it over as not made, until a new "made" line follows.
    history.makes[upper_code] = {dos::UpperAsciiCopy(*name), *entry, false};
  } else if (f[0] == "made" && f.size() == 4) {
    const std::optional<std::string> name = Name(f[1]);
    const std::optional<int> entry = ParseNumber<int>(f[2]);
    const std::optional<std::string> code = Name(f[3]);
    if (!name || !entry || !code) return;
    auto it = history.makes.find(dos::UpperAsciiCopy(*code));
    // Message and entry must both match the latest "make" of this code; otherwise the pair stays
    // unfinished.
    if (it != history.makes.end() &&
        it->second.message == dos::UpperAsciiCopy(*name) &&
        it->second.entry == *entry) {
      it->second.made = true;
    }
  } else if (f[0] == "drop" && f.size() == 2) {
    const std::optional<std::string> code = Name(f[1]);
    // The code stays in `codes`, so from here on it counts as merely planned.
    if (code) history.makes.erase(dos::UpperAsciiCopy(*code));
  }
}

}  // namespace

// A file that can't be queried gives the same stamp as an absent one. The identity is looked up
// separately only when it is asked for and Info brought none.
FileStamp StampOf(dos::FileSystem& fs, const std::string& path, bool identity) {
  FileStamp stamp;
  std::string info_identity;
  try {
    dos::FileInfo info = fs.Info(path);
    stamp.present = true;
    stamp.size = info.size;
    stamp.mtime = info.mtime;
    info_identity = std::move(info.identity);
  } catch (const dos::DosError&) {
    return FileStamp{};
  }
  if (identity) {
    stamp.identity =
        !info_identity.empty() ? info_identity : fs.Identity(path).value_or("");
  }
  return stamp;
}

// One replaced file decides for the pair. If the data file grows from 100 to 250 bytes under the
// same identity and the control file is untouched, the result is kWrittenTo; if either identity
// differs, it is kReplaced. A missing file or an empty identity also gives kReplaced, since
// nothing then shows it is the same file.
SinceBegun CompareToBegun(const FileStamp& data_then,
                          const FileStamp& control_then,
                          const FileStamp& data_now,
                          const FileStamp& control_now) {
  if (data_then == data_now && control_then == control_now) {
    return SinceBegun::kUnchanged;
  }
  for (const auto& [then, now] : {std::pair{&data_then, &data_now},
                                  std::pair{&control_then, &control_now}}) {
    if (!then->present || !now->present || now->identity.empty() ||
        now->identity != then->identity) {
      return SinceBegun::kReplaced;
    }
  }
  return SinceBegun::kWrittenTo;
}

namespace journal {

// The payload must hold no CR LF itself, because Parse cuts lines there; EscapeField keeps it out
// of names.
std::string EncodeLine(std::string_view payload) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x",
                static_cast<unsigned int>(Crc32(payload)));
  std::string line(payload);
  line += ' ';
  line += crc;
  line += "\r\n";
  return line;
}

std::optional<std::string> DecodeLine(std::string_view line) {
  // Ten is one payload character, the space and eight digits. In a 15-character line "keep A" plus
  // check, the space is at index 6 and the payload is the first six characters.
  if (line.size() < 10 || line[line.size() - 9] != ' ') return std::nullopt;
  const std::string_view payload = line.substr(0, line.size() - 9);
  const std::string_view crc = line.substr(line.size() - 8);
  // Checked beforehand because from_chars would accept upper case and stop quietly at a stray
  // character. Eight hex digits always fit 32 bits, so its result needs no test.
  if (crc.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  std::from_chars(crc.data(), crc.data() + crc.size(), value, 16);
  if (value != Crc32(payload)) return std::nullopt;
  return std::string(payload);
}

// Space separates fields and slash separates the parts of a stamp, so both are escaped along with
// the percent sign: "A B" becomes "A%20B". A lone "%" stands for empty text, which would otherwise
// leave a field of no length.
std::string EscapeField(std::string_view text) {
  if (text.empty()) return "%";
  static const char kHex[] = "0123456789ABCDEF";
  std::string field;
  for (unsigned char c : text) {
    if (c > ' ' && c < 127 && c != '%' && c != '/') {
      field += static_cast<char>(c);
    } else {
      field += '%';
      field += kHex[c >> 4];
      field += kHex[c & 15];
    }
  }
  return field;
}

std::optional<std::string> UnescapeField(std::string_view field) {
  if (field == "%") return std::string();
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      text += field[i];
      continue;
    }
    // Two characters must follow the percent sign: "%4" is refused, "%41" gives "A".
    if (i + 2 >= field.size()) return std::nullopt;
    std::uint8_t value = 0;
    const auto [end, error] =
        std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    // Catches an escape such as "%4G", where parsing succeeds but stops after one digit.
    if (error != std::errc() || end != field.data() + i + 3) {
      return std::nullopt;
    }
    text += static_cast<char>(value);
    i += 2;
  }
  return text;
}

std::string StampField(const FileStamp& stamp, bool identity) {
  if (!stamp.present) return "-";
  std::string field =
      std::to_string(stamp.size) + "/" + std::to_string(stamp.mtime);
  if (identity) field += "/" + EscapeField(stamp.identity);
  return field;
}

// `identity` must be what StampField was given, or the number of parts won't match. "120/45/ab"
// splits into size 120, time 45 and identity "ab"; "-" is an absent file, not an error.
std::optional<FileStamp> ParseStamp(std::string_view field, bool identity) {
  if (field == "-") return FileStamp{};
  const std::size_t slash = field.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view rest = field.substr(slash + 1);
  std::string_view time = rest;
  std::optional<std::string> id = std::string();
  if (identity) {
    const std::size_t second = rest.find('/');
    if (second == std::string_view::npos) return std::nullopt;
    time = rest.substr(0, second);
    id = UnescapeField(rest.substr(second + 1));
  }
  const std::optional<std::uint64_t> size =
      ParseNumber<std::uint64_t>(field.substr(0, slash));
  const std::optional<std::int64_t> mtime = ParseNumber<std::int64_t>(time);
  if (!size || !mtime || !id) return std::nullopt;
  return FileStamp{true, *size, *mtime, *id};
}

}  // namespace journal

JournalHistory JournalHistory::Parse(std::string_view bytes) {
  JournalHistory history;
  history.ends_whole = bytes.empty() || bytes.ends_with("\r\n");
  bool first = true;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // A last line without its line end is never applied, even if its check would hold.
    const bool whole = end != std::string_view::npos;
    if (!whole) end = bytes.size();
    const std::optional<std::string> payload =
        whole ? journal::DecodeLine(bytes.substr(start, end - start))
              : std::nullopt;
    if (first) {
      // Nothing is known of a file whose first line is not the format's.
      if (!payload || *payload != journal::kHeader) return JournalHistory{};
      history.valid = true;
      first = false;
    } else if (payload) {
      // A damaged line in the middle is skipped and reading goes on after it.
      Apply(history, *payload);
    }
    start = end + 2;
  }
  return history;
}

void RunJournal::Open(dos::FileSystem& fs, const std::string& path, bool keep,
                      bool begin_line) {
  stream_ = fs.OpenWrite(path, keep);
  path_ = path;
  if (!keep) {
    pending_ += journal::EncodeLine(journal::kHeader);
  } else if (begin_line) {
    // Ends the cut-off last line, so that the next line doesn't run on from the fragment and fail
    // its check too.
    pending_ += "\r\n";
  }
}

// Only buffers the line; names in the payload must already be escaped.
void RunJournal::Add(std::string_view payload) {
  pending_ += journal::EncodeLine(payload);
}

bool RunJournal::WriteOut() {
  if (broken_ || stream_ == nullptr) {
    // Writing without an open stream counts as a device error, but an earlier failure number is
    // kept. Once broken, the journal refuses every later WriteOut.
    if (failure_ == 0) failure_ = dos::kDeviceIoError;
    broken_ = true;
    return false;
  }
  if (pending_.empty()) return true;
  try {
    stream_->Write(pending_);
    stream_->Flush();
  } catch (const dos::DosError& error) {
    // A line the disk got part of is known by its check; none after it is
    // written, so what the file holds stays true.
    broken_ = true;
    failure_ = error.number();
    return false;
  }
  // Cleared only after both the write and the flush succeeded.
  pending_.clear();
  return true;
}

void RunJournal::Remove(dos::FileSystem& fs) {
  Close();
  fs.Remove(path_);
}

// Lines still pending are not written here, so WriteOut must come first. A second call does
// nothing.
void RunJournal::Close() {
  if (stream_ == nullptr) return;
  try {
    stream_->Close();
  } catch (const dos::DosError&) {
  }
  stream_.reset();
}

}  // namespace rebuild
