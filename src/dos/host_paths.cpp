/*
 * Joins and splits slash-separated host paths as plain text, without asking the file system.
 */
#include "dos/host_paths.h"

namespace dos {

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // An empty `dir` gets no slash, so the result stays a bare name instead of a path from the root.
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
  // Cutting "/name" at index 0 would leave an empty string.
  if (slash == 0) return "/";
  return std::string(host_path.substr(0, slash));
}

std::string_view HostBaseName(std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == std::string_view::npos ? host_path
                                         : host_path.substr(slash + 1);
}

}  // namespace dos
