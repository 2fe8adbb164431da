// What the decoder tests share: an input stream over a string (handing out
// a few bytes at a time when asked, so buffer boundaries fall anywhere), a
// target that keeps decoded files in a map, and the scan's fragment of a
// message ("mime.txt") made by an independent replay of the scan loop over
// the message's lines.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/mime/decoder.h"
#include "dos/part_header.h"
#include "dos/short_name.h"
#include "dos/storage/file_system.h"
#include "support/fakes.h"
#include "support/string_streams.h"

namespace dos::mime::testing {

using testing_support::StringReadStream;

// Short name -> bytes. A file appears when its stream is closed, as with
// the real target's rename.
class MapTarget : public DecodeTarget {
 public:
  std::unique_ptr<WriteStream> Create(const std::string& short_name) override {
    created.push_back(short_name);
    return std::make_unique<Stream>(*this, short_name);
  }
  void Remove(const std::string& short_name) override {
    removed.push_back(short_name);
    files.erase(short_name);
  }

  std::map<std::string, std::string> files;
  std::vector<std::string> created;
  std::vector<std::string> removed;

 private:
  class Stream : public WriteStream {
   public:
    Stream(MapTarget& target, std::string name)
        : target_(target), name_(std::move(name)) {}
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    void Flush() override {}
    void Close() override { target_.files[name_] = bytes_; }

   private:
    MapTarget& target_;
    std::string name_;
    std::string bytes_;
  };
};

using Files = std::map<std::string, std::string>;

// Runs the decoder over `input` and returns the files it wrote.
inline Files Decode(const std::string& input, std::size_t piece = 0,
                    CodePage page = CodePage::kCp437,
                    DecoderInput form = DecoderInput::kMessage) {
  StringReadStream stream(input, piece);
  MapTarget target;
  testing_support::CapturingConsole console;
  DecodeAttachments(stream, target, console, page, form);
  return target.files;
}

// What the message scan writes into "mime.txt" for a message held with LF
// line ends: from the first named attachment of markers 1-4 on, every line
// the scan writes (the name line in place of its marker line; nothing of a
// pass whose naming failed), each ended by CR LF.
inline std::string ScanFragment(std::string_view message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string_view::npos) end = message.size();
    lines.emplace_back(message.substr(start, end - start));
    start = end + 1;
  }
  static constexpr std::string_view kMarkers[] = {
      "content-type: application/", "content-type: image/",
      "content-type: video/", "content-type: audio/",
      "content-type: text/plain;"};
  int attachments = 0;
  bool seen = false;
  std::string fragment;
  std::size_t next = 0;
  while (next < lines.size()) {
    std::string current = lines[next++];
    std::string lower = dos::LowerAsciiCopy(current);
    bool bad = false;
    for (int marker = 0; marker < 5; ++marker) {
      if (marker == 4 && attachments <= 0) break;
      if (lower.find(kMarkers[marker]) == std::string::npos) continue;
      ++attachments;
      bad = true;
      for (int attempt = 1; attempt <= 2; ++attempt) {
        if (lower.find("name=") != std::string::npos) {
          const std::optional<std::string> value = NameParameterValue(lower);
          bad = value->empty();
          break;
        }
        if (next == lines.size()) break;
        current = lines[next++];
        lower = dos::LowerAsciiCopy(current);
      }
      if (!bad && marker < 4) seen = true;
      break;
    }
    if (!bad && seen) fragment += current + "\r\n";
  }
  return fragment;
}

}  // namespace dos::mime::testing
