/*
 * Appends the prefix and six X's to the system's temporary path, which mkdtemp turns into a new
 * folder's unique name.
 */
#include "platform/private_folder.h"

#include <stdlib.h>

#include <filesystem>

namespace zolf::platform {

std::string MakePrivateTempFolder(std::string_view name_prefix) {
  std::error_code error;
  std::string path =
      (std::filesystem::temp_directory_path(error) / name_prefix).string() + "XXXXXX";
  return !error && mkdtemp(path.data()) ? path : std::string();
}

}  // namespace zolf::platform
