/*
 * Gathers, folder by folder in the order of the setup, the files whose names end in a wanted
 * extension.
 */
#include "color/host_files.h"

#include <algorithm>

#include "io/plain_files.h"
#include "runtime/setup.h"

namespace zolf::kce {

Vector<String> ListHostFiles(std::initializer_list<std::string_view> extensions) {
  Vector<String> found;
  for (const String& folder : CurrentSetup().color_profile_folders) {
    for (const String& file : ListPlainFiles(folder)) {
      // Only this copy is lowered, ASCII letters alone; the path returned keeps its own case.
      String lower = file;
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      }
      const auto ends_file = [&](std::string_view extension) { return lower.ends_with(extension); };
      if (std::any_of(extensions.begin(), extensions.end(), ends_file)) found.push_back(file);
    }
  }
  return found;
}

}  // namespace zolf::kce
