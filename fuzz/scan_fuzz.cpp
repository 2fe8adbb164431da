// A whole message scan over an in-memory file system, with the fuzz input
// as the spool messages' data files: it ends normally or by error 62 (a
// name read past the end of a message), writes nothing outside the work
// folder, gives every table entry a safe short name that is unique in its
// message, and leaves only safe short names there, each one the scan gave.
// The decoder run on a whole data file afterwards (as the rebuild runs it)
// writes exactly the names the scan gave that message, or removes those it
// cannot decode.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos_error.h"
#include "dos/line_head.h"
#include "dos/mime/decoder.h"
#include "fuzz_support.h"
#include "scan/attachment_table.h"
#include "scan/message_scan.h"
#include "support/fakes.h"
#include "support/stage_fixture.h"
#include "support/string_streams.h"

namespace {

using fuzzing::Check;

// What one input may cost bounds how many inputs a second the fuzzer
// tries: repeats go up to 8 KiB (a short header line a thousand times),
// except that a unit without a line end grows into one line just past the
// line head, so that the long-line path is reached too.
constexpr std::size_t kRepeatedSize = 8 * 1024;
constexpr std::size_t kLongLineSize = dos::kLineHead + 1024;

class NameTarget : public dos::mime::DecodeTarget {
 public:
  std::unique_ptr<dos::WriteStream> Create(
      const std::string& short_name) override {
    created.insert(
        dos::UpperAsciiCopy(fuzzing::ParseFileName(short_name).FileName()));
    return std::make_unique<testing_support::CountingWriteStream>();
  }
  void Remove(const std::string& short_name) override {
    removed.insert(
        dos::UpperAsciiCopy(fuzzing::ParseFileName(short_name).FileName()));
  }
  std::set<std::string> created;
  std::set<std::string> removed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool two = (data[0] & 1) != 0;
  const bool repeat = (data[0] & 2) != 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (repeat && !input.empty()) {
    // A hostile message repeats a few lines thousands of times (the same
    // attachment header, say): the scan must stay fast.
    const std::string unit = input;
    const std::size_t limit = unit.find_first_of("\r\n") == std::string::npos
                                  ? kLongLineSize
                                  : kRepeatedSize;
    while (input.size() + unit.size() <= limit) input += unit;
  }

  testing_support::StageFixture fixture;
  std::vector<std::string> messages;
  if (two) {
    fixture.fs.AddFile("c/work/0ABC.d", input.substr(0, input.size() / 2));
    fixture.fs.AddFile("c/work/0ABD.d", input.substr(input.size() / 2));
    messages = {"0ABC", "0ABD"};
  } else {
    fixture.fs.AddFile("c/work/0ABC.d", input);
    messages = {"0ABC"};
  }
  std::string list;
  for (const std::string& name : messages) {
    fixture.fs.AddFile("c/work/" + name + ".x", "U user host\nC rmail user\n");
    list += name + "\r\n";
  }
  fixture.fs.AddFile("c/work/zfiles.txt", list);

  const config::Settings settings = fixture.DefaultSettings();
  scan::ScanState state;
  scan::AttachmentTable table;
  bool finished = true;
  try {
    scan::ScanMessages(fixture.context, settings, state, table);
  } catch (const dos::DosError& error) {
    Check(error.number() == dos::kInputPastEnd,
          "only error 62 ends a scan of good files", error.what());
    finished = false;
  }
  fixture.channels.CloseAll();

  // The table: safe names, unique within a message, for listed messages.
  std::map<std::string, std::set<std::string>> names;  // message -> FILE.EXT
  for (int i = 1; i <= table.Count(); ++i) {
    const scan::AttachmentEntry& entry = table.Entry(i);
    const std::string message = entry.MsgName.Trimmed();
    Check(message == "0ABC" || message == "0ABD", "entry of a listed message",
          message);
    dos::ShortName name{entry.File.Trimmed(), entry.Ext.Trimmed()};
    fuzzing::CheckSafeShortName(name, "table entry");
    Check(names[message].insert(dos::UpperAsciiCopy(name.FileName())).second,
          "a short name once per message", name.FileName());
  }

  // Files: the log, and the work folder; nothing else. What the decoder
  // wrote from the scan's mime.txt (by the classic rules alone) are names
  // the scan gave: nothing is left that the run would not remove.
  std::set<std::string> given;
  for (const auto& [message, message_names] : names) {
    given.insert(message_names.begin(), message_names.end());
  }
  for (const auto& [path, bytes] : fixture.fs.Files()) {
    if (path == "test.log") continue;
    Check(path.rfind("c/work/", 0) == 0,
          "nothing written outside the work folder", path);
    const std::string name = path.substr(7);
    if (name == "0ABC.d" || name == "0ABC.x" || name == "0ABD.d" ||
        name == "0ABD.x") {
      continue;
    }
    const dos::ShortName parsed = fuzzing::ParseFileName(name);
    fuzzing::CheckSafeShortName(parsed, "file in the work folder");
    if (finished) {
      Check(given.count(dos::UpperAsciiCopy(parsed.FileName())) == 1,
            "the decoder over mime.txt writes only names the scan gave", name);
    }
  }
  if (!finished) return 0;

  // The rebuild's decoder run on each whole data file names what the scan
  // named.
  for (const std::string& message : messages) {
    const std::string path = "c/work/" + message + ".d";
    if (!fixture.fs.HasFile(path)) continue;
    const std::string bytes = fixture.fs.FileBytes(path);
    testing_support::ViewReadStream input(bytes);
    NameTarget target;
    testing_support::NullConsole console;
    dos::mime::DecodeAttachments(input, target, console, dos::CodePage::kCp437,
                                 dos::mime::DecoderInput::kDataFile);
    const std::set<std::string>& scanned = names[message];
    for (const std::string& name : target.created) {
      Check(scanned.count(name) == 1,
            "the whole-file decoder writes only names the scan gave", name);
    }
    for (const std::string& name : scanned) {
      Check(target.created.count(name) + target.removed.count(name) > 0,
            "the whole-file decoder writes or removes every name the scan gave",
            name);
    }
  }
  return 0;
}
