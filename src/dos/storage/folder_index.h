// The names of one folder with a value each, ordered by the names folded to
// upper case, so that the names that begin with a given text (ASCII case
// ignored) are one range: a case-insensitive lookup or a wildcard's
// candidates cost no more in a folder of thousands of files than in one of
// ten. Used by the kept listings (listing_cache.h) and by the
// overlay's pictures of the folders it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"

namespace dos {

// ASCII case ignored, byte by byte as unsigned values: the order of the
// names folded to upper case.
inline int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpperAsciiChar(a[i]));
    const auto y = static_cast<unsigned char>(UpperAsciiChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename Value>
class FolderIndex {
 public:
  // Adds `name` with `value`, or gives a name already there the new value.
  void Put(std::string_view name, Value value) {
    auto it = names_.find(name);
    if (it != names_.end()) {
      it->second = std::move(value);
    } else {
      names_.emplace(std::string(name), std::move(value));
    }
  }
  void Erase(std::string_view name) {
    auto it = names_.find(name);
    if (it != names_.end()) names_.erase(it);
  }
  // The value of exactly that name; null when it is not there.
  Value* Find(std::string_view name) {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : &it->second;
  }
  const Value* Find(std::string_view name) const {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : &it->second;
  }
  // Calls `visit(name, value)` for every name that begins with `prefix`,
  // ASCII case ignored, in the order of the names folded to upper case
  // (case variants in name order); for "", every name in name order.
  template <typename Visit>
  void ForPrefix(std::string_view prefix, Visit visit) const {
    if (prefix.empty()) {
      for (const auto* entry : InNameOrder(names_)) {
        visit(entry->first, entry->second);
      }
      return;
    }
    for (auto it = names_.lower_bound(Folded{prefix});
         it != names_.end() && StartsWithIgnoreCase(it->first, prefix); ++it) {
      visit(it->first, it->second);
    }
  }
  // Calls `visit(name, value)` for every name, in name order; the values
  // may be changed.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (auto* entry : InNameOrder(names_)) visit(entry->first, entry->second);
  }
  std::size_t size() const { return names_.size(); }

 private:
  // A prefix that orders among the names by its folded form alone.
  struct Folded {
    std::string_view text;
  };
  // One tree for both questions: names in the order of their folded forms
  // (compared as they are needed, never kept), case variants in name order
  // among them. An exact name is one key, the names that begin with a text
  // are one range, and a folder of thousands of files holds each name once.
  struct Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      const int folded = CompareFolded(a, b);
      return folded != 0 ? folded < 0 : a < b;
    }
    bool operator()(std::string_view a, Folded b) const {
      return CompareFolded(a, b.text) < 0;
    }
    bool operator()(Folded a, std::string_view b) const {
      return CompareFolded(a.text, b) < 0;
    }
  };
  using Names = std::map<std::string, Value, Less>;

  // The entries in name order (bytes compared as they are), which listings
  // of a whole folder keep: what is done per file follows it.
  template <typename Map>
  static auto InNameOrder(Map& names) {
    std::vector<decltype(&*names.begin())> entries;
    entries.reserve(names.size());
    for (auto& entry : names) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
  }

  Names names_;
};

}  // namespace dos
