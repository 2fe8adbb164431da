// How the message scan finds and names attachments, line by line, as one
// piece of code the decoder follows: the decoder must write exactly the
// attachments the scan names, under exactly the scan's short names, so it
// replays the scan's recognition over its own input instead of judging
// parts by MIME rules of its own.
//
// The scan tests each line it reads for five markers in a fixed order; a
// marker found counts, and naming takes the "name=" value from that line
// or, failing that, from the next one (a further line is read and the
// naming given up when neither holds one). Lines naming reads are not
// tested for markers. At most one marker fires per line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dos/short_name.h"

namespace dos::mime {

enum class Marker { kNone, kApplication, kImage, kVideo, kAudio, kTextPlain };

struct MarkerRule {
  std::string_view text;  // searched anywhere in the lower-cased line
  std::string_view kind;  // the word the scan's failure line shows
  Marker marker;
  // Only a plain-text part after an earlier attachment header counts: the
  // first text/plain part of a message is its own text.
  bool needs_earlier_marker;
};

// The five markers, in the order the scan tests them.
inline constexpr std::array<MarkerRule, 5> kMarkers = {{
    {"content-type: application/", "application", Marker::kApplication, false},
    {"content-type: image/", "image", Marker::kImage, false},
    {"content-type: video/", "video", Marker::kVideo, false},
    {"content-type: audio/", "audio", Marker::kAudio, false},
    {"content-type: text/plain;", "text", Marker::kTextPlain, true},
}};

// What every marker begins with.
inline constexpr std::string_view kMarkerStart = "content-type: ";

// The first of the markers, in the scan's order, that `lower_line` (A-Z
// lower-cased, nothing else) holds anywhere; "content-type: text/plain;"
// counts only when `text_plain_counts` (an earlier marker of the message
// was found).
Marker FindAttachmentMarker(std::string_view lower_line, bool text_plain_counts);

// A line and its lower-cased copy, made on first use (most lines of a body
// never need one).
class LineText {
 public:
  // `colon` false: the text holds no ": ", which spares the marker test.
  void Reset(std::string_view text, bool colon = true) {
    text_ = text;
    colon_ = colon;
    lowered_ = false;
  }
  std::string_view text() const { return text_; }
  bool colon() const { return colon_; }
  std::string_view lower();

 private:
  std::string_view text_;
  bool colon_ = true;
  std::string lower_;
  bool lowered_ = false;
};

// Replays the scan's recognition over the lines of one message.
class NamingTracker {
 public:
  enum class Event {
    kNone,       // no marker, or a line naming read and gave up on
    kPending,    // a marker without a name: the next line decides
    kGood,       // a named attachment: see name()
    kBad,        // naming failed on this line
  };

  // The scan's step for the next line of the message.
  Event Step(LineText& line);

  // Names an attachment whose marker line is not in the input (see the
  // decoder's fragment rules): counts a marker and names `value` as the scan
  // did. kGood or kBad.
  Event NameWithoutMarker(std::string_view value);

  // The short name of the last kGood event.
  const ShortName& name() const { return name_; }
  // Whether naming is reading ahead for a marker of an earlier line.
  bool reading_ahead() const { return state_ != State::kTest; }

 private:
  enum class State { kTest, kSecondTry, kGiveUp };
  Event Name(std::string_view value);

  State state_ = State::kTest;
  // Whether the scan's AttachmentsInMessage is above 0: a marker counted.
  bool marker_seen_ = false;
  MessageShortNames names_;
  ShortName name_;
};

}  // namespace dos::mime
