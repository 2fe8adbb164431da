// Host paths as the platform layer writes them: slash-separated, a bare name
// for a file in the current folder ".". Every join and split of a host path
// goes through these, so two strings that name one file are equal and a
// kept listing, a lock or a comparison of folders never sees two spellings.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// `dir` and `name` joined by one slash.
std::string JoinHostPath(std::string_view dir, std::string_view name);

// `name` in the host folder `dir`, with a name in the current folder "."
// left bare.
std::string HostChild(std::string_view dir, std::string_view name);

// The folder part of a host path: "." when it has none, "/" for a name in
// the root.
std::string HostParent(std::string_view host_path);

// The last name of a host path.
std::string_view HostBaseName(std::string_view host_path);

}  // namespace dos
