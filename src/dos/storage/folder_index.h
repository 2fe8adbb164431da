// The names of one folder with a value each, ordered by name, and indexed by
// the names folded to upper case, so that the names that begin with a given
// text (ASCII case ignored) are one range: a case-insensitive lookup or a
// wildcard's candidates cost no more in a folder of thousands of files than
// in one of ten. Used by the kept listings (listing_cache.h) and by the
// overlay's pictures of the folders it holds.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "dos/ascii_case.h"

namespace dos {

template <typename Value>
class FolderIndex {
 public:
  using Names = std::map<std::string, Value, std::less<>>;

  // Adds `name` with `value`, or gives a name already there the new value.
  void Put(std::string_view name, Value value) {
    auto [it, inserted] =
        names_.insert_or_assign(std::string(name), std::move(value));
    if (inserted) folded_.emplace(UpperAsciiCopy(name), it);
  }
  void Erase(std::string_view name) {
    auto it = names_.find(name);
    if (it == names_.end()) return;
    auto [from, to] = folded_.equal_range(UpperAsciiCopy(name));
    for (; from != to; ++from) {
      if (from->second == it) {
        folded_.erase(from);
        break;
      }
    }
    names_.erase(it);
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
  // Calls `visit(name, value)` for every name that begins with `prefix`
  // (every name, in name order, for ""), ASCII case ignored.
  template <typename Visit>
  void ForPrefix(std::string_view prefix, Visit visit) const {
    if (prefix.empty()) {
      for (const auto& [name, value] : names_) visit(name, value);
      return;
    }
    const std::string key = UpperAsciiCopy(prefix);
    for (auto it = folded_.lower_bound(key);
         it != folded_.end() && it->first.starts_with(key); ++it) {
      visit(it->second->first, it->second->second);
    }
  }
  std::size_t size() const { return names_.size(); }
  Names& names() { return names_; }
  const Names& names() const { return names_; }

 private:
  Names names_;
  std::multimap<std::string, typename Names::iterator, std::less<>> folded_;
};

}  // namespace dos
