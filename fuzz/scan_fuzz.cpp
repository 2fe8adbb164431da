// A whole message scan over an in-memory file system, with the fuzz input
// as the spool messages' data files: it ends normally or by error 62 (a
// name read past the end of a message), writes nothing outside the work
// folder, gives every table entry a safe short name that is unique in its
// message, and the decoder leaves only files the scan named.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos_error.h"
#include "fuzz_support.h"
#include "scan/attachment_table.h"
#include "scan/message_scan.h"
#include "support/stage_fixture.h"

namespace {

using fuzzing::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool two = (data[0] & 1) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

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
    Check(names[message].insert(fuzzing::Upper(name.FileName())).second,
          "a short name once per message", name.FileName());
  }

  // Files: the log, and the work folder; nothing else.
  std::set<std::string> all_names;
  for (const auto& [message, set] : names) all_names.insert(set.begin(), set.end());
  for (const auto& [path, bytes] : fixture.fs.Files()) {
    if (path == "test.log") continue;
    Check(path.rfind("c/work/", 0) == 0, "nothing written outside the work folder",
          path);
    const std::string name = path.substr(7);
    if (name == "0ABC.d" || name == "0ABC.x" || name == "0ABD.d" ||
        name == "0ABD.x") {
      continue;
    }
    if (!finished) continue;  // the run would end here: leftovers are allowed
    const dos::ShortName short_name = fuzzing::ParseFileName(name);
    fuzzing::CheckSafeShortName(short_name, "file in the work folder");
    Check(all_names.count(fuzzing::Upper(short_name.FileName())) == 1,
          "the decoder writes only names the scan gave", name);
  }
  return 0;
}
