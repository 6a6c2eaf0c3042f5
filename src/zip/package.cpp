#include "zip/package.h"

#include <vector>

#include "zip/package_error.h"

namespace zolf::pkg {

std::string NormalizePath(std::string_view path, bool keep_leading_separator) {
  if (path.empty()) Raise(22);
  std::vector<std::string_view> kept;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = path.find('/', at);
    const std::string_view segment =
        path.substr(at, end == std::string_view::npos ? path.npos : end - at);
    if (segment.find('#') != std::string_view::npos) {
      kept.push_back(path.substr(at));
      break;
    }
    const size_t next = end == std::string_view::npos ? path.size() : end + 1;
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(path.substr(at, next - at));  // with its trailing "/"
    }
    at = next;
  }
  if (kept.empty()) return "/";
  std::string result = keep_leading_separator && path[0] == '/' ? "/" : "";
  for (const std::string_view segment : kept) result += segment;
  return result;
}

}  // namespace zolf::pkg
