#include "document/trust/safe_loader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/module.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

// Longer names are refused, as the system's own paths are.
constexpr size_t kMaxName = 1024;

// The 3D run time, the flattener's port library and the optional start-up module. Only what sits
// beside the library may be loaded under these names.
constexpr std::string_view kCompanions[] = {"libdovra.so", "libPlexan.so", "libOstrel.so"};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view CompanionNamed(std::string_view file_name) {
  for (const std::string_view companion : kCompanions) {
    if (EqualIgnoringCase(file_name, companion)) return companion;
  }
  return {};
}

}  // namespace

bool IsCompanionModule(std::string_view file_name) { return !CompanionNamed(file_name).empty(); }

void* SafeLoadModuleFrom(const char* name, std::string_view own_folder) {
  if (!name || std::strlen(name) >= kMaxName) return nullptr;
  if (name[0] == '/') return platform::Module(name).Release();
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  if (!*name) return nullptr;
  const std::string_view companion = CompanionNamed(name);
  if (companion.empty()) return platform::Module(name).Release();
  // A folder that is not absolute would be sought from wherever the process stands.
  if (!own_folder.starts_with('/')) return nullptr;
  const std::string path = std::string(own_folder) + '/' + std::string(companion);
  return path.size() < kMaxName ? platform::Module(path.c_str()).Release() : nullptr;
}

void* SafeLoadModule(const char16_t* name) {
  return name ? SafeLoadModuleA(
                    Utf8Of(TextPtr(KSTextFromUnicode(name, kKSUTF16HostEndian)).get()).c_str())
              : nullptr;
}

void* SafeLoadModuleA(const char* name) {
  return SafeLoadModuleFrom(name, platform::OwnModuleFolder());
}

}  // namespace zolf
