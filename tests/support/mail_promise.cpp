/*
 * Checks that a run over a spool loses no mail, by comparing the folders afterwards with the
 * messages that were put in. MessageWith and PutStandardSpool set up the start; FolderByName then
 * turns a folder into a map with upper-cased names, the form that BrokenPromises and
 * NotDeliveredOnce expect. Both treat a .D file that bears no original's name as rebuilt and read
 * its attachments back with UuDecodeBlocks. BrokenPromises looks for loss and damage,
 * NotDeliveredOnce for wrong counts.
 */
#include "support/mail_promise.h"

#include <algorithm>

#include "dos/ascii_case.h"

namespace testing_support {
namespace {

// Lines without their LF or CR LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final LF starts no further line, and a last line without one still counts.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The six-bit value of a UU character: 'M' (77) gives 45, and both space (32) and '`' (96) give 0.
// Positions past the end read as '`', so a line that lost its trailing blanks still decodes.
int UuValue(std::string_view line, std::size_t i) {
  const char c = i < line.size() ? line[i] : '`';
  return (c - 32) & 63;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

SpoolMessage MessageWith(std::string name, std::string_view subject,
                         const std::vector<Attachment>& attachments) {
  SpoolMessage message;
  message.text = "Hello,\n\nplease find " + std::string(subject) + ".\n\n";
  message.data = MimeMessage(subject, message.text, attachments);
  // Has to come before the move below, after which `name` can no longer be relied on.
  message.control = ControlFile(name);
  message.name = std::move(name);
  for (const Attachment& a : attachments)
    message.attachments.push_back(a.bytes);
  return message;
}

std::vector<std::string> UuDecodeBlocks(std::string_view text) {
  std::vector<std::string> blocks;
  bool inside = false;
  std::string out;
  for (std::string_view line : Lines(text)) {
    if (!inside) {
      if (line.substr(0, 6) == "begin ") {
        inside = true;
        out.clear();
      }
      continue;
    }
    // A block is stored only here. One cut off before its "end" is dropped, or takes a following
    // "begin" line as data, so there are fewer blocks than "begin" lines, and BrokenPromises
    // compares the two.
    if (line == "end") {
      blocks.push_back(out);
      inside = false;
      continue;
    }
    if (line.empty()) continue;
    // The first character holds the line's byte count, and each four after it hold three bytes:
    // "#0V%T" has count 3 and the values 16, 54, 5 and 52, which give "Cat". A "`" line has count
    // 0 and adds nothing.
    int count = UuValue(line, 0);
    for (std::size_t i = 1; count > 0; i += 4) {
      const int c0 = UuValue(line, i), c1 = UuValue(line, i + 1),
                c2 = UuValue(line, i + 2), c3 = UuValue(line, i + 3);
      const char bytes[3] = {static_cast<char>((c0 << 2) | (c1 >> 4)),
                             static_cast<char>((c1 << 4) | (c2 >> 2)),
                             static_cast<char>((c2 << 6) | c3)};
      // The last group may be padded: with a count of 1 left, only its first byte is data.
      out.append(bytes, static_cast<std::size_t>(std::min(count, 3)));
      count -= 3;
    }
  }
  return blocks;
}

std::map<std::string, std::string> FolderByName(const MemoryFileSystem& fs,
                                                const std::string& dir) {
  std::map<std::string, std::string> files;
  const std::string prefix = dir + "/";
  // Files gives full paths of everything below `dir`, so the prefix is cut off by length and
  // deeper paths are left out. `dir` has to be in the same normal form as those paths, such as
  // "c/spool" with no slash at the end.
  for (const auto& [path, bytes] : fs.Files(dir)) {
    const std::string name = path.substr(prefix.size());
    if (name.find('/') == std::string::npos)
      files[dos::UpperAsciiCopy(name)] = bytes;
  }
  return files;
}

std::vector<std::string> BrokenPromises(
    const std::map<std::string, std::string>& spool,
    const std::map<std::string, std::string>& backup,
    const std::vector<SpoolMessage>& originals, const PromiseOptions& options) {
  std::vector<std::string> broken;
  std::set<std::string> original_names;
  for (const SpoolMessage& o : originals)
    original_names.insert(dos::UpperAsciiCopy(o.name));

  // What the rebuilt pairs carry; every other spool file must be whole.
  struct Payload {
    std::string bytes;
    const std::string* message;  // the rebuilt data file holding it
  };
  std::vector<Payload> payloads;
  for (const auto& [name, bytes] : spool) {
    const bool data = EndsWith(name, ".D");
    const bool control = EndsWith(name, ".X");
    // For a one-character name the length wraps round and substr returns the whole name, which is
    // then reported as stray.
    const std::string base = name.substr(0, name.size() - 2);
    if (!data && !control) {
      broken.push_back("stray file " + name + " in the spool");
      continue;
    }
    // The originals are compared byte for byte further down.
    if (original_names.count(base) != 0) continue;
    if (control) {
      if (spool.count(base + ".D") == 0) {
        broken.push_back(name + ": a control file without its data file");
      }
      continue;
    }
    if (spool.count(base + ".X") == 0) {
      broken.push_back(name + ": a rebuilt data file without its control file");
      continue;
    }
    std::size_t begins = 0;
    for (std::string_view line : Lines(bytes)) {
      if (line.substr(0, 6) == "begin ") ++begins;
    }
    std::vector<std::string> blocks = UuDecodeBlocks(bytes);
    if (blocks.size() != begins) {
      broken.push_back(name + ": a half-written UU block");
    }
    // The stored pointers stay valid because they refer to strings in the caller's map, which does
    // not change during the call.
    for (std::string& block : blocks)
      payloads.push_back({std::move(block), &bytes});
  }

  // The notes of rebuilt messages whose encoded attachment was missing.
  std::size_t notes = 0;
  // The notes form one common pool, because a note does not say which attachment it replaces.
  if (options.note_accounts_for_attachment) {
    for (const auto& [name, bytes] : spool) {
      if (!EndsWith(name, ".D") ||
          original_names.count(name.substr(0, name.size() - 2)) != 0) {
        continue;
      }
      for (std::string_view line : Lines(bytes)) {
        if (line == kMissingAttachmentNote) ++notes;
      }
    }
  }

  auto find = [](const std::map<std::string, std::string>& folder,
                 const std::string& name) -> const std::string* {
    auto it = folder.find(name);
    return it == folder.end() ? nullptr : &it->second;
  };
  for (const SpoolMessage& o : originals) {
    const std::string base = dos::UpperAsciiCopy(o.name);
    if (options.gone.count(base + ".D") != 0) continue;
    const std::string* data = find(spool, base + ".D");
    const std::string* control = find(spool, base + ".X");
    const bool control_gone = options.gone.count(base + ".X") != 0;
    // One file left of the pair is enough for the message to count as still waiting, and then both
    // have to be whole. If the test removed "0AAA02.X", only the data file is compared, and it
    // must be there.
    if (data != nullptr || control != nullptr || control_gone) {
      if (data == nullptr || *data != o.data) {
        broken.push_back(o.name +
                         ": its data file is missing or changed in the spool");
      }
      if (!control_gone && (control == nullptr || *control != o.control)) {
        broken.push_back(
            o.name + ": its control file is missing or changed in the spool");
      }
      continue;
    }
    // It left the spool: it must be rebuilt and backed up.
    if (o.attachments.empty()) {
      broken.push_back(o.name +
                       ": left the spool without having an attachment");
    }
    const std::string* saved_data = find(backup, base + ".D");
    const std::string* saved_control = find(backup, base + ".X");
    if (saved_data == nullptr || *saved_data != o.data ||
        saved_control == nullptr || *saved_control != o.control) {
      broken.push_back(
          o.name + ": left the spool but is not in the backup byte for byte");
    }
    for (std::size_t i = 0; i < o.attachments.size(); ++i) {
      // The first payload with equal bytes counts, whichever rebuilt file holds it. It is erased
      // below, so two equal attachments need two payloads. Surplus copies are not reported here;
      // NotDeliveredOnce counts those.
      auto it = std::find_if(
          payloads.begin(), payloads.end(),
          [&](const Payload& p) { return p.bytes == o.attachments[i]; });
      if (it != payloads.end()) {
        // An exact search, line ends included, so the rebuilt message has to carry the text with
        // the same LF ends.
        if (it->message->find(o.text) == std::string::npos) {
          broken.push_back(o.name + ": the rebuilt message of its attachment " +
                           std::to_string(i + 1) + " lacks its text part");
        }
        payloads.erase(it);
      } else if (notes > 0) {
        --notes;
      } else {
        broken.push_back(o.name + ": left the spool but its attachment " +
                         std::to_string(i + 1) + " is in no rebuilt message");
      }
    }
  }
  return broken;
}

void PutStandardSpool(MemoryFileSystem& fs,
                      const std::vector<SpoolMessage>& spool) {
  fs.AddFile("attxfer.cfg",
             "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
  fs.AddDirectory("c/spool");
  fs.AddDirectory("c/work");
  fs.AddDirectory("c/backup");
  for (const SpoolMessage& message : spool) {
    // FolderByName later turns these lower-case extensions into the .D and .X that the checks look
    // for.
    fs.AddFile("c/spool/" + message.name + ".d", message.data);
    fs.AddFile("c/spool/" + message.name + ".x", message.control);
  }
}

std::vector<std::string> NotDeliveredOnce(
    const std::map<std::string, std::string>& spool,
    const std::vector<SpoolMessage>& originals) {
  std::set<std::string> original_names;
  for (const SpoolMessage& o : originals)
    original_names.insert(dos::UpperAsciiCopy(o.name));
  // Counted by content, not by message, so the attachments of all originals need different bytes:
  // two equal ones, each delivered once, would both show a count of 2.
  std::map<std::string, int> delivered;
  for (const auto& [name, bytes] : spool) {
    if (!EndsWith(name, ".D") ||
        original_names.count(name.substr(0, name.size() - 2)) != 0) {
      continue;
    }
    for (const std::string& block : UuDecodeBlocks(bytes)) ++delivered[block];
  }
  std::vector<std::string> wrong;
  for (const SpoolMessage& o : originals) {
    const bool waiting = spool.count(dos::UpperAsciiCopy(o.name) + ".D") != 0;
    for (std::size_t i = 0; i < o.attachments.size(); ++i) {
      auto it = delivered.find(o.attachments[i]);
      const int count = it == delivered.end() ? 0 : it->second;
      // A delivered attachment whose original still waits is a duplicate, and one not delivered
      // after its original left is a loss.
      const int wanted = waiting ? 0 : 1;
      if (count != wanted) {
        wrong.push_back(o.name + " attachment " + std::to_string(i + 1) +
                        " delivered " + std::to_string(count) + " times");
      }
    }
  }
  return wrong;
}

}  // namespace testing_support
