// Temporary folders that only the user can enter.
#pragma once

#include <string>
#include <string_view>

namespace zolf::platform {

// Makes a new folder in the system's temporary folder and gives its path; empty on failure.
std::string MakePrivateTempFolder(std::string_view name_prefix);

}  // namespace zolf::platform
