#include "dos/mime/attachment_markers.h"
#include "dos/ascii_case.h"
#include "dos/part_header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

namespace dos::mime {

namespace {

static_assert(std::all_of(kMarkers.begin(), kMarkers.end(),
                          [](const MarkerRule& rule) {
                            return rule.text.starts_with(kMarkerStart);
                          }));

// Whether the line holds "content-type: " in any case: the cheap test that
// spares most lines (every body line) a lower-cased copy.
bool MayHoldMarker(std::string_view line) {
  constexpr std::string_view kName = "content-type";
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* p = begin;
  while (p < end) {
    const void* colon = std::memchr(p, ':', static_cast<std::size_t>(end - p));
    if (colon == nullptr) return false;
    const char* at = static_cast<const char*>(colon);
    if (at - begin >= static_cast<std::ptrdiff_t>(kName.size()) && at + 1 < end &&
        at[1] == ' ') {
      const char* name = at - kName.size();
      bool same = true;
      for (std::size_t i = 0; i < kName.size() && same; ++i) {
        same = LowerAsciiChar(name[i]) == kName[i];
      }
      if (same) return true;
    }
    p = at + 1;
  }
  return false;
}

}  // namespace

Marker FindAttachmentMarker(std::string_view lower_line,
                            bool text_plain_counts) {
  // Each marker is searched on the whole line; the first one in the table's
  // order that occurs anywhere wins.
  std::size_t best = kMarkers.size();
  for (std::size_t at = lower_line.find(kMarkerStart);
       at != std::string_view::npos;
       at = lower_line.find(kMarkerStart, at + 1)) {
    const std::string_view rest = lower_line.substr(at);
    for (std::size_t i = 0; i < kMarkers.size() && i < best; ++i) {
      if (kMarkers[i].needs_earlier_marker && !text_plain_counts) continue;
      if (rest.starts_with(kMarkers[i].text)) {
        best = i;
        break;
      }
    }
    if (best == 0) break;
  }
  return best < kMarkers.size() ? kMarkers[best].marker : Marker::kNone;
}

std::string_view LineText::lower() {
  if (!lowered_) {
    LowerAsciiCopy(text_, lower_);
    lowered_ = true;
  }
  return lower_;
}

NamingTracker::Event NamingTracker::Name(std::string_view value) {
  if (value.empty()) return Event::kBad;
  name_ = names_.Give(SplitShortName(value));
  return Event::kGood;
}

NamingTracker::Event NamingTracker::NameWithoutMarker(std::string_view value) {
  marker_seen_ = true;
  return Name(value);
}

NamingTracker::Event NamingTracker::Step(LineText& line) {
  switch (state_) {
    case State::kTest: {
      if (!line.colon() || !MayHoldMarker(line.text())) return Event::kNone;
      if (FindAttachmentMarker(line.lower(), marker_seen_) == Marker::kNone) {
        return Event::kNone;
      }
      marker_seen_ = true;
      const std::optional<std::string> value = NameParameterValue(line.lower());
      if (!value) {
        state_ = State::kSecondTry;
        return Event::kPending;
      }
      return Name(*value);
    }
    case State::kSecondTry: {
      const std::optional<std::string> value = NameParameterValue(line.lower());
      if (!value) {
        state_ = State::kGiveUp;
        return Event::kNone;
      }
      state_ = State::kTest;
      return Name(*value);
    }
    case State::kGiveUp:
      state_ = State::kTest;
      return Event::kBad;
  }
  return Event::kNone;
}

}  // namespace dos::mime
