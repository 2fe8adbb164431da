// Host paths as the platform layer writes them: slash-separated, a bare name
// for a file in the current folder ".". Every join and split of a host path
// goes through these, so two strings that name one file are equal and a
// kept listing, a lock or a comparison of folders never sees two spellings.
// On Windows a path may begin with a drive ("C:/") or a share
// ("//server/share/"), and its separators are forward slashes too: a folder
// a person names with backslashes is turned once, by HostPathFromUser.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// `dir` and `name` joined by one slash.
std::string JoinHostPath(std::string_view dir, std::string_view name);

// `name` in the host folder `dir`, with a name in the current folder "."
// left bare.
std::string HostChild(std::string_view dir, std::string_view name);

// The folder part of a host path: "." when it has none, the root ("/",
// "C:/") for a name in the root.
std::string HostParent(std::string_view host_path);

// The last name of a host path.
std::string_view HostBaseName(std::string_view host_path);

// Whether a host path begins at a root rather than at the current folder.
bool IsAbsoluteHostPath(std::string_view host_path);

// A host folder as a person gave it (an ATTXFER_DRIVE_X variable) in the
// spelling above: on Windows its backslashes become slashes; elsewhere it
// stays as it is.
std::string HostPathFromUser(std::string path);

// A host path as a person reads it in a message: on Windows with
// backslashes, as Windows writes paths; elsewhere as it is.
std::string HostPathForPerson(std::string path);

}  // namespace dos
