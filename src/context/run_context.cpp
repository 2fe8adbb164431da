#include "context/run_context.h"

namespace context {

namespace {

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

std::string Num(int value) {
  std::string text = value < 0 ? "-" : " ";
  // Widen before negating: the most negative value has no positive twin.
  long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  text += std::to_string(magnitude);
  text += ' ';
  return text;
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

void RunContext::LogAndRun(const std::string& line, std::string_view tail) {
  Log(line + std::string(tail));
  Command(line);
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
  Log("CLOSE #" + std::to_string(channel));
  channels.Close(channel);
}

}  // namespace context
