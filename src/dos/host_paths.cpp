#include "dos/host_paths.h"

#include <algorithm>

namespace dos {
namespace {

// The separators of host paths. Windows takes a backslash as one too, and
// paths a person or the system gives (a drive variable, the temporary
// folder) hold them; no Windows file name can.
#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

bool IsSeparator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

std::size_t LastSeparator(std::string_view path) {
#ifdef _WIN32
  return path.find_last_of(kSeparators);
#else
  return path.rfind('/');
#endif
}

// How many leading bytes of `path` are its root, slash included: "/" on a
// POSIX host; on Windows also a drive's "C:/" and a share's
// "//server/share/" (0 for a relative path).
std::size_t RootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') ||
       (path[0] >= 'a' && path[0] <= 'z'))) {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t server_end = path.find_first_of(kSeparators, 2);
    if (server_end == std::string_view::npos) return path.size();
    const std::size_t share_end =
        path.find_first_of(kSeparators, server_end + 1);
    return share_end == std::string_view::npos ? path.size() : share_end + 1;
  }
#endif
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
#ifdef _WIN32
  if (!path.empty() && !IsSeparator(path.back())) path += '/';
#else
  if (!path.empty() && path.back() != '/') path += '/';
#endif
  path += name;
  return path;
}

std::string HostChild(std::string_view dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  return JoinHostPath(dir, name);
}

std::string HostParent(std::string_view host_path) {
  const std::size_t slash = LastSeparator(host_path);
  if (slash == std::string_view::npos) return ".";
  const std::size_t root = RootLength(host_path);
  if (slash < root) return std::string(host_path.substr(0, root));
  return std::string(host_path.substr(0, slash));
}

std::string_view HostBaseName(std::string_view host_path) {
  const std::size_t slash = LastSeparator(host_path);
  return slash == std::string_view::npos ? host_path
                                         : host_path.substr(slash + 1);
}

bool IsAbsoluteHostPath(std::string_view host_path) {
  return RootLength(host_path) > 0;
}

std::string HostPathFromUser(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

std::string HostPathForPerson(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

}  // namespace dos
