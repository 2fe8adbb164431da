#include "dos/host_paths.h"

#include <algorithm>

namespace dos {
namespace {

// How many leading bytes of `path` are its root, slash included: "/" on a
// POSIX host; on Windows also a drive's "C:/" and a share's
// "//server/share/" (0 for a relative path).
std::size_t RootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') ||
       (path[0] >= 'a' && path[0] <= 'z'))) {
    return path.size() >= 3 && path[2] == '/' ? 3 : 2;
  }
  if (path.starts_with("//")) {
    const std::size_t server_end = path.find('/', 2);
    if (server_end == std::string_view::npos) return path.size();
    const std::size_t share_end = path.find('/', server_end + 1);
    return share_end == std::string_view::npos ? path.size() : share_end + 1;
  }
#endif
  return path.starts_with('/') ? 1 : 0;
}

}  // namespace

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string HostChild(std::string_view dir, std::string_view name) {
  if (dir == ".") return std::string(name);
  return JoinHostPath(dir, name);
}

std::string HostParent(std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  const std::size_t root = RootLength(host_path);
  if (slash < root) return std::string(host_path.substr(0, root));
  return std::string(host_path.substr(0, slash));
}

std::string_view HostBaseName(std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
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

}  // namespace dos
