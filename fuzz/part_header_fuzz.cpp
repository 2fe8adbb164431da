// The reader of a part's header block on any bytes: the lines as a header
// run and a block read around each line (as the scan and the decoder read
// them), the file name and type it gives, RFC 2047 words and RFC 2231
// parameters. It never crashes or hangs; a file name is never empty and
// holds no control character; the output stays in proportion to the input;
// the short name it gives is safe; the limits of a block hold.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/charsets.h"
#include "dos/mime/attachment_markers.h"
#include "dos/part_header.h"
#include "fuzz_support.h"

namespace {

using fuzzing::Check;

void CheckName(const std::optional<std::string>& name, std::size_t input_size) {
  if (!name) return;
  Check(!name->empty(), "a file name is never empty");
  for (char c : *name) {
    const auto byte = static_cast<unsigned char>(c);
    Check(byte >= 0x20 && byte != 0x7F, "no control character in a name",
          *name);
  }
  // A byte becomes at most three (Latin-1 to UTF-8, "_" for a bad byte).
  Check(name->size() <= 3 * input_size + 3, "a name in proportion",
        std::to_string(name->size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as encoded words and as a parameter list.
  const std::string decoded = dos::DecodeEncodedWords(input);
  Check(decoded.size() <= 3 * input.size(), "decoded words in proportion");
  const dos::FieldValue field(input);
  for (std::string_view parameter : {"filename", "name", "boundary"}) {
    const std::optional<std::string> extended = field.Extended(parameter);
    if (extended) {
      Check(extended->size() <= 3 * input.size(), "a parameter in proportion");
    }
  }
  Check(dos::CutUtf8(input, 50).size() <= 50, "a cut keeps to its limit");

  // The input as the lines of a message, read as the scan reads them.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < input.size() && lines.size() < 400) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    lines.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  dos::mime::HeaderRun run;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Check(run.lines().size() <= dos::mime::kBlockLines,
          "the run's lines bounded");
    dos::mime::PartHeaderLines part(run, lines[i]);
    std::size_t below = 0;
    for (std::size_t j = i + 1; j < lines.size() && part.Offer(lines[j]); ++j) {
      ++below;
    }
    Check(below <= dos::mime::kBlockLines, "the lines below bounded");
    const dos::PartHeader header = part.Read();
    CheckName(header.FileName(), input.size());
    const std::optional<dos::mime::FoundName> found =
        dos::mime::FileOfPart(header, static_cast<int>(i));
    if (found) {
      Check(!found->name.empty(), "a part's file has a name");
      fuzzing::CheckSafeShortName(
          dos::UniqueShortName(dos::mime::ShortNameOf(*found), {}),
          "a name from a header");
      Check(dos::mime::ShortNameOf(*found).file.find_first_not_of('_') !=
                std::string::npos,
            "a read name never gives an all-_ base");
    }
    (void)dos::mime::CopiedAsText(header,
                                  found.value_or(dos::mime::FoundName{}));
    const std::optional<std::string> value = dos::NameParameterValue(lines[i]);
    if (value) {
      const dos::mime::FoundName classic = dos::mime::ClassicName(*value);
      Check(classic.name.size() <= 3 * value->size(),
            "a classic name in proportion");
    }
    run.Add(lines[i]);
  }
  return 0;
}
