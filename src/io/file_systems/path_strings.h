// Paths as strings: "/" alone separates, and case matters.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

String JoinPath(std::string_view folder, std::string_view name);
// Against the current folder, and without "." components or doubled slashes. ".." stays, since
// after a symbolic link only the system knows where it leads.
String AbsolutePath(std::string_view path);
// These ignore slashes at the end. A parent ends in one.
std::string_view LastComponent(std::string_view path);
std::optional<std::string_view> ParentFolder(std::string_view path);

String UrlFromPath(std::string_view path);

// The device-independent form (ISO 32000-1, 7.11.2), with the root as the only volume. An anchor,
// unless empty, is the file that the relative form starts from.
String DIPathFromPath(std::string_view path, std::string_view anchor);
// `base` is the folder that a relative form starts from, or empty for the current one. Gives
// nothing for a component that no file can have as its name.
std::optional<String> PathFromDIPath(std::string_view di_path, std::string_view base);

}  // namespace zolf
