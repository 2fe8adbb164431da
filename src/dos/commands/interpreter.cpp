/*
 * Turns a command line into one handler call: split into words, take off a redirection, look up
 * the command, check its argument count, then run it. Handlers write through
 * CommandContext::Output, which picks the redirection stream or the screen. A DosError from
 * opening the target, the handler or the final close ends here as a console message, and host
 * failures are also kept for last_failure().
 */
#include "dos/commands/interpreter.h"

#include <memory>
#include <utility>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"

namespace dos {

namespace {

// Words separated by runs of blanks; no quoting, as in DOS.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  // Leading, doubled and trailing blanks give no empty words, so a blank line gives an empty list.
  while (pos < line.size()) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// The message COMMAND.COM would show for a failed operation.
const char* MessageFor(int number) {
  switch (number) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kPathFileAccessError:
    case kPermissionDenied:
      return "Access denied";
    case kDiskFull:
      return "Insufficient disk space";
    case kTooManyFiles:
      return "Too many open files";
    case kOutOfMemory:
      return "Insufficient memory";
    case kFileAlreadyOpen:
      return "File already open";
    case kInputPastEnd:
      return "Read fault";
    default:
      return "General failure";
  }
}

}  // namespace

void CommandContext::Output(std::string_view line) {
  if (output == nullptr) {
    console.WriteLine(line);
    return;
  }
  std::string bytes;
  bytes.reserve(line.size() + 2);
  bytes.append(line);
  bytes.append("\r\n");
  output->Write(bytes);
}

Interpreter::Interpreter(DosPaths& paths, Console& console)
    : paths_(paths), console_(console) {}

void Interpreter::Register(std::string name, std::size_t max_args,
                           Handler handler) {
  // Keys are stored in lower case because Run looks them up that way; registering a name again
  // replaces its entry.
  commands_[LowerAsciiCopy(name)] = Entry{max_args, std::move(handler)};
}

void Interpreter::Run(std::string_view command_line) {
  // Cleared before anything else, so even a blank line or an unknown command drops the previous
  // line's failure.
  last_failure_.reset();
  std::vector<std::string> words = SplitWords(command_line);
  if (!words.empty()) {
    // A trailing "> FILE" or ">FILE" redirects the output; it is not one of
    // the command's words.
    std::string redirect;
    bool redirected = false;
    const std::size_t n = words.size();
    // Three words are the least that leave a command name: "dir > out" shrinks to "dir". The count
    // n keeps its value from before the shrinking.
    if (n >= 3 && words[n - 2] == ">") {
      redirect = words[n - 1];
      words.resize(n - 2);
      redirected = true;
    } else if (n >= 2 && words[n - 1].size() > 1 && words[n - 1][0] == '>') {
      redirect = words[n - 1].substr(1);
      words.resize(n - 1);
      redirected = true;
    }

    auto it = commands_.find(LowerAsciiCopy(words[0]));
    if (it == commands_.end()) {
      console_.CommandMessage("Bad command or file name");
    } else if (n >= 2 && words.back() == ">" && !redirected) {
      console_.CommandMessage("Syntax error");  // a ">" with no file after it
    } else if (words.size() - 1 > it->second.max_args) {
      console_.CommandMessage("Too many parameters");
    } else {
      std::vector<std::string> args(std::make_move_iterator(words.begin() + 1),
                                    std::make_move_iterator(words.end()));
      try {
        std::unique_ptr<WriteStream> output;
        if (redirected) {
          // The target is opened before the handler is called, so when that throws, the command
          // does not run at all.
          output = paths_.fs().OpenWrite(paths_.FileToWrite(redirect),
                                         /*append=*/false);
        }
        CommandContext context{paths_, console_, output.get()};
        it->second.handler(context, args);
        // Closed explicitly inside the try, so a DosError from the close is reported like one from
        // the handler.
        if (output) output->Close();
      } catch (const DosError& error) {
        console_.CommandMessage(MessageFor(error.number()));
        if (IsHostFailure(error.number())) {
          last_failure_ =
              CommandFailure{std::string(command_line), error.number(),
                             error.path(), error.context()};
        }
      }
    }
  }
  // Reached for blank, rejected and failed lines too, with the line as it was given.
  if (after_command) after_command(command_line);
}

}  // namespace dos
