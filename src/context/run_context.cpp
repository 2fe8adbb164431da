#include "context/run_context.h"

namespace context {

std::string Num(int value) {
  std::string text = value < 0 ? "-" : " ";
  // Widen before negating: -(-32768) does not fit a 16-bit value.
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

}  // namespace context
