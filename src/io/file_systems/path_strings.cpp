/*
 * Cleans, joins and takes apart path text, writes it as a file URL, and converts it to and from
 * the device-independent form. Split drops empty and "." components; AbsolutePath stops there,
 * while the device-independent conversions use SplitAndResolve, which cancels ".." too, and Join
 * puts the rest together again. The views passed around point into the argument's text, which must
 * outlive them. No state is kept, and only AbsolutePath asks the system for something, the current
 * folder.
 */
#include "io/file_systems/path_strings.h"

#include <algorithm>

#include "platform/file.h"

namespace zolf {
namespace {

using Components = Vector<std::string_view>;

constexpr std::string_view kUp = "..";

Components Split(std::string_view path) {
  Components components;
  while (!path.empty()) {
    const std::string_view component = path.substr(0, path.find('/'));
    if (!component.empty() && component != ".") components.push_back(component);
    // The last component has no slash after it, and min keeps the step within the text.
    path.remove_prefix(std::min(component.size() + 1, path.size()));
  }
  return components;
}

// Each ".." cancels the component before it.
Components SplitAndResolve(std::string_view path) {
  Components resolved;
  for (const std::string_view component : Split(path)) {
    if (component != kUp) {
      // At the root there is nothing to cancel, so "/../a" comes to the same as "/a".
      resolved.push_back(component);
    } else if (!resolved.empty()) {
      resolved.pop_back();
    }
  }
  return resolved;
}

String Join(const Components& components, bool absolute) {
  String path = absolute ? "/" : "";
  for (const std::string_view component : components) path = JoinPath(path, component);
  return path;
}

std::string_view WithoutFinalSlashes(std::string_view path) {
  return path.substr(0, path.find_last_not_of('/') + 1);
}

// A file URL keeps every byte of its path but these, which would end or escape it, and the bytes of
// multi-byte characters.
bool IsEscapedInUrl(uint8_t byte) {
  return byte == ' ' || byte == '#' || byte == '%' || byte >= 0x80;
}

}  // namespace

String JoinPath(std::string_view folder, std::string_view name) {
  String path(folder);
  if (!name.empty() && !path.empty() && !path.ends_with('/')) path += '/';
  return path.append(name);
}

String AbsolutePath(std::string_view path) {
  if (path.empty()) return {};
  const String whole =
      path.starts_with('/') ? String(path) : JoinPath(platform::CurrentFolder(), path);
  String clean = Join(Split(whole), whole.starts_with('/'));
  // Split loses the final slash, by which BaseFolder knows a folder without asking the system. The
  // root already has its own.
  if (path.ends_with('/') && !clean.ends_with('/')) clean += '/';
  return clean;
}

std::string_view LastComponent(std::string_view path) {
  path = WithoutFinalSlashes(path);
  return path.substr(path.rfind('/') + 1);
}

std::optional<std::string_view> ParentFolder(std::string_view path) {
  // "/a/b/" gives "/a/" and "/a" gives "/", but neither "a" nor "/" has a parent.
  const size_t slash = WithoutFinalSlashes(path).rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return path.substr(0, slash + 1);
}

String UrlFromPath(std::string_view path) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  String url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsEscapedInUrl(byte)) {
      url += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    } else {
      url += c;
    }
  }
  return url;
}

String DIPathFromPath(std::string_view path, std::string_view anchor) {
  Components components = SplitAndResolve(path);
  const bool relative = anchor.starts_with('/') && !components.empty();
  if (relative) {
    Components base = SplitAndResolve(anchor);
    if (!base.empty() && !anchor.ends_with('/')) base.pop_back();
    // The last component of the path is kept out of the comparison, so the file's own name stays.
    // "/a/b/c.kest" from "/a/d/" shares "a"; the "d" left over becomes one "..", and the result is
    // "../b/c.kest".
    const auto [own, others] =
        std::mismatch(components.begin(), components.end() - 1, base.begin(), base.end());
    components.erase(components.begin(), own);
    components.insert(components.begin(), static_cast<size_t>(base.end() - others), kUp);
  }
  String escaped;
  for (const char c : Join(components, !relative)) escaped.append(c == '\\' ? 2 : 1, c);
  return escaped;
}

std::optional<String> PathFromDIPath(std::string_view di_path, std::string_view base) {
  String plain;
  for (size_t i = 0; i < di_path.size(); ++i) {
    const std::string_view pair = di_path.substr(i, 2);
    if (pair == "\\/") return std::nullopt;
    // Skips the first of the pair, and the next line adds the second. A backslash before another
    // character, or at the very end, stands for itself.
    if (pair == "\\\\") ++i;
    plain += di_path[i];
  }
  if (plain.empty()) return std::nullopt;
  const String absolute = AbsolutePath(plain.starts_with('/') ? plain : JoinPath(base, plain));
  return Join(SplitAndResolve(absolute), true);
}

}  // namespace zolf
