// Line-end conversion, as the unix2dos.com and dos2unix.com commands do it:
// binary-safe byte rewrites that stream, so a CR or LF split across two
// chunks is handled by carrying one byte of state.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Every LF not preceded by a CR gets one.
class Unix2DosConverter {
 public:
  // Appends the converted bytes of `chunk` to `out`.
  void Convert(std::string_view chunk, std::string& out);

 private:
  bool last_was_cr_ = false;
};

// Every CR followed by a LF is dropped; a lone CR stays.
class Dos2UnixConverter {
 public:
  void Convert(std::string_view chunk, std::string& out);
  // Appends what is held back at the end of the input (a trailing CR).
  void Finish(std::string& out);

 private:
  bool pending_cr_ = false;
};

std::string Unix2Dos(std::string_view bytes);
std::string Dos2Unix(std::string_view bytes);

}  // namespace dos
