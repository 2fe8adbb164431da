/*
 * Builds the wording that the log, the screen and standard error share, and couples file and
 * command work to the run log. Openings and closings write their log line first and then act on
 * the channel. Command lines end in Command, which passes a failure the interpreter reports to
 * RecordHostFailure; there it is kept, counted and logged. The LogAndRun variants differ in how
 * far the log must have got before the command may run. LogFailuresIgnored is the shared switch
 * that decides whether Log and WriteOutLog throw or stay quiet.
 */
#include "context/run_context.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/host_words.h"

namespace context {

namespace {

// Channel 1, path C:\WORK\A.TXT and mode "input" give "OPEN #1: C:\WORK\A.TXT for input as #1".
std::string OpenLine(int channel, const std::string& dos_path,
                     std::string_view mode) {
  const std::string number = std::to_string(channel);
  std::string line = "OPEN #" + number + ": " + dos_path;
  line += " for ";
  line += mode;
  line += " as #" + number;
  return line;
}

}  // namespace

std::string DescribeError(int number) {
  return "error " + std::to_string(number) + " (" +
         std::string(dos::ErrorMeaning(number)) + ")";
}

std::string DescribeFailure(const dos::CommandFailure& failure) {
  std::string text = "the command '" + failure.command_line +
                     "' failed: " + DescribeError(failure.number);
  // A failure without a path is explained by its detail text instead.
  text += failure.path.empty() ? ": " + failure.detail : " on " + failure.path;
  return text;
}

std::string Num(std::int64_t value) {
  std::string text = value < 0 ? "-" : " ";
  // Negated as an unsigned number: the most negative value has no positive
  // twin.
  const std::uint64_t magnitude = value < 0
                                      ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  // For the lowest 64-bit value the unsigned subtraction wraps to 9223372036854775808, so the
  // digits come out right after the "-".
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

std::string Visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
    // below 32; the cast keeps such bytes as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      shown += "\\x";
      // The high four bits come first: byte 27 gives 1 and 11, so "\x1B".
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

void StandardErrorLine(dos::Console& console, std::string_view line) {
  std::string shown;
  // Visible leaves bytes above 127 alone, so the marks are cut out here and the text between them
  // goes through Visible. On the last pass mark is npos and substr takes all that is left.
  for (;;) {
    const std::size_t mark = line.find(kByteOrderMark);
    shown += Visible(line.substr(0, mark));
    if (mark == std::string_view::npos) break;
    shown += "\\xEF\\xBB\\xBF";
    line.remove_prefix(mark + kByteOrderMark.size());
  }
  console.ErrorLine(shown);
}

const char* Version() { return ATTXFER_VERSION; }

std::string IdentificationLine() {
  return std::string(" ATTXFER version ") + Version() +
         " - MIME to UU attachment converter for UUCP mail";
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '\\';
  path += name;
  return path;
}

std::string RunContext::ForPerson(const std::string& host_path) const {
  if (host_path.empty() || dos::IsAbsoluteHostPath(host_path)) {
    return dos::HostPathForPerson(host_path);
  }
  // A lone "." has no "./" to strip and would otherwise be joined to the folder as a name.
  if (host_path == ".") return dos::HostPathForPerson(HostFolder);
  std::string_view rest = host_path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return dos::HostPathForPerson(dos::JoinHostPath(HostFolder, rest));
}

std::string RunContext::WhereOnHost(std::string_view dos_path) {
  const std::optional<std::string> host = paths.HostPathFor(dos_path);
  if (host) return "looked for " + ForPerson(*host);
  // An empty path has no drive letter, so "?" stands in for it.
  const char letter = dos::UpperAsciiChar(dos_path.empty() ? '?' : dos_path[0]);
  return std::string("drive ") + letter +
         ": maps to no folder: " + dos::UnmappedDriveAdvice(letter);
}

void RunContext::Log(std::string_view line) {
  if (!LogFailuresIgnored) {
    channels.WriteLine(dos::run_files::kLogChannel, line);
    return;
  }
  // Tested before writing, as the error exit may log when the log was never opened or is already
  // closed.
  if (!channels.IsOpen(dos::run_files::kLogChannel)) return;
  try {
    channels.WriteLine(dos::run_files::kLogChannel, line);
  } catch (const dos::DosError&) {
  } catch (const std::bad_alloc&) {
  }
}

bool RunContext::Command(std::string_view line) {
  interpreter.Run(line);
  const std::optional<dos::CommandFailure>& failure =
      interpreter.last_failure();
  if (!failure) return true;
  RecordHostFailure(*failure);
  return false;
}

void RunContext::RecordHostFailure(const dos::CommandFailure& failure) {
  HostFailures.push_back(failure);
  // Only the kept copy gets the absolute path. It is stored and counted before Log, which may
  // throw, so the failure is not lost with its log line.
  HostFailures.back().path = ForPerson(failure.path);
  ++ErrorCount;
  Log(" ERROR: " + DescribeFailure(HostFailures.back()));
}

bool RunContext::LogAndRun(const std::string& line, std::string_view tail) {
  // The tail goes to the log alone; the interpreter gets the bare line.
  Log(line + std::string(tail));
  return Command(line);
}

void RunContext::WriteOutLog() {
  if (!LogFailuresIgnored) {
    channels.Flush(dos::run_files::kLogChannel);
    return;
  }
  if (!channels.IsOpen(dos::run_files::kLogChannel)) return;
  try {
    channels.Flush(dos::run_files::kLogChannel);
  } catch (const dos::DosError&) {
  }
}

bool RunContext::LogAndRunOnMail(const std::string& line,
                                 std::string_view tail) {
  Log(line + std::string(tail));
  // If this or the Log before it throws, the command is not run and the mail stays as it was.
  WriteOutLog();
  return Command(line);
}

bool RunContext::LogAndRunCleanUp(const std::string& line,
                                  std::string_view tail) {
  std::exception_ptr log_failure;
  try {
    Log(line + std::string(tail));
    WriteOutLog();
  } catch (const dos::DosError&) {
    // Held back so that the command still runs; only a DosError is held, any other exception
    // leaves at once.
    log_failure = std::current_exception();
  }
  const bool done = Command(line);
  // The caller then gets the exception instead of the result, but a failed command is already in
  // HostFailures.
  if (log_failure) std::rethrow_exception(log_failure);
  return done;
}

void RunContext::ShowBanner() {
  console.Clear();
  Screen(" ");
  Screen(IdentificationLine());
  Screen(" Rebuilds every MIME attachment of your mail as UU text,");
  Screen(" so that a UU-only mail reader gets every file.");
  Screen(" ");
  Screen("              UUCP file attachment processor.");
  Screen(" Convert MIME attachments to UU for your UUCP account.");
  Screen(" ");
}

void RunContext::OpenInput(int channel, const std::string& dos_path) {
  Log(OpenLine(channel, dos_path, "input"));
  channels.OpenInput(channel, dos_path);
}

void RunContext::OpenOutput(int channel, const std::string& dos_path) {
  Log(OpenLine(channel, dos_path, "output"));
  channels.OpenOutput(channel, dos_path);
}

void RunContext::OpenAppend(int channel, const std::string& dos_path) {
  Log(OpenLine(channel, dos_path, "append"));
  channels.OpenAppend(channel, dos_path);
}

void RunContext::Close(int channel) {
  // Logged while the channel is still open, so the order also holds for the log's own channel.
  Log("CLOSE #" + std::to_string(channel));
  channels.Close(channel);
}

}  // namespace context
