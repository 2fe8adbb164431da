// Attachment naming and the short-name function on any header lines: every
// name a message's attachments get is 1-8 safe bytes, a 0-3 safe byte
// extension, never one the run uses itself or a DOS device, never one given
// before in the same message, and a name that needs no change is not
// changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/charsets.h"
#include "dos/part_header.h"
#include "dos/short_name.h"
#include "fuzz_support.h"

namespace {

using fuzzing::Check;

bool Taken(const dos::ShortName& name,
           const std::vector<dos::ShortName>& taken) {
  const std::string whole = dos::UpperAsciiCopy(name.FileName());
  return std::any_of(taken.begin(), taken.end(), [&](const dos::ShortName& t) {
    return dos::UpperAsciiCopy(t.FileName()) == whole;
  });
}

void CheckSplit(const dos::ShortName& split) {
  const std::string shown = split.file + "." + split.ext;
  Check(!split.file.empty() && split.file.size() <= 8,
        "split base is 1-8 bytes", shown);
  Check(split.ext.size() <= 3, "split extension is 0-3 bytes", shown);
  Check(std::all_of(split.file.begin(), split.file.end(),
                    fuzzing::IsSafeNameByte) &&
            std::all_of(split.ext.begin(), split.ext.end(),
                        fuzzing::IsSafeNameByte),
        "split keeps only safe bytes", shown);
}

// One message's names: what Give returns must be what UniqueShortName
// would, and safe, and new.
class Message {
 public:
  void Name(const dos::ShortName& split, bool compare) {
    const dos::ShortName unique = names_.Give(split);
    fuzzing::CheckSafeShortName(unique, "unique name");
    Check(seen_.insert(dos::UpperAsciiCopy(unique.FileName())).second,
          "a name is given once per message", unique.FileName());
    if (dos::UpperAsciiCopy(split.ext) != "001") {
      Check(unique.ext == split.ext, "the extension is kept", split.FileName());
    }
    if (!compare) return;
    std::vector<dos::ShortName> before = names_.given();
    before.pop_back();
    Check(dos::UniqueShortName(split, before) == unique,
          "Give agrees with UniqueShortName", unique.FileName());
    if (!dos::IsReservedShortName(split) && !Taken(split, before)) {
      Check(unique == split, "a free name stays as it is", split.FileName());
    }
    Check(dos::UniqueShortName(unique, before) == unique,
          "a given name is stable", unique.FileName());
  }

 private:
  dos::MessageShortNames names_;
  std::set<std::string> seen_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool crowd = (data[0] & 1) != 0;  // many attachments of one name
  const std::string_view input(reinterpret_cast<const char*>(data) + 1,
                               size - 1);

  Message message;
  std::optional<dos::ShortName> first;
  std::size_t start = 0;
  int lines = 0;
  while (start <= input.size() && lines++ < 200) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view raw = input.substr(start, end - start);
    start = end + 1;

    // The raw bytes as a name, as a decoder reading another header might.
    CheckSplit(dos::SplitShortName(raw));
    // In a UTF-8 code page a name that is UTF-8 stays UTF-8 when cut.
    const dos::ShortName utf8 = dos::SplitShortName(raw, /*utf8=*/true);
    CheckSplit(utf8);
    if (dos::IsValidUtf8(raw)) {
      Check(dos::IsValidUtf8(utf8.file) && dos::IsValidUtf8(utf8.ext),
            "a UTF-8 name cut whole", utf8.FileName());
    }

    const std::string lower = dos::LowerAsciiCopy(raw);
    const std::optional<std::string> value = dos::NameParameterValue(lower);
    const bool has_marker = lower.find("name=") != std::string::npos;
    Check(value.has_value() == has_marker,
          "a value exactly when name= is there");
    if (!value) continue;
    Check(lower.find(*value) != std::string::npos,
          "the value is part of the line", *value);
    const dos::ShortName split = dos::SplitShortName(*value);
    CheckSplit(split);
    message.Name(split, /*compare=*/lines <= 64);
    if (!first) first = split;
  }
  if (crowd && first) {
    // A hostile message repeats one name: the cost must stay linear.
    for (int i = 0; i < 300; ++i) message.Name(*first, /*compare=*/false);
  }
  return 0;
}
