// The files in the colour profile folders that the host named at start-up.
#pragma once

#include <initializer_list>

#include "runtime/containers.h"

namespace zolf::kce {

// The paths that end in one of the lower-case `extensions`, in either case.
Vector<String> ListHostFiles(std::initializer_list<std::string_view> extensions);

}  // namespace zolf::kce
