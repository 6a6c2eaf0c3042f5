// The process-wide registry of namespace prefixes. It is filled with the standard schemas at first
// use and only grows; prefixes end in ":".
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::xmp {

// The prefix in force for the URI: the registered one, else the suggested one when it is free,
// else a free variant of it. An empty URI or prefix throws kXmpErrBadParam.
String RegisterNamespace(std::string_view uri, std::string_view suggested_prefix);
// With or without the ":".
std::optional<String> RegisteredPrefix(std::string_view uri);
std::optional<String> RegisteredUri(std::string_view prefix);
// Drops what the process registered beyond the standard schemas.
void ResetNamespaces();
// Frees the registry; the next use fills it again.
void ClearNamespaces();

}  // namespace zolf::xmp
