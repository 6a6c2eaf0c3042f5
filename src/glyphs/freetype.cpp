#include "glyphs/freetype.h"

#include <string>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

constexpr char kFreeTypeFile[] = "libfreetype.so.6";

struct LoadedFreeType {
  LoadedFreeType() : module(kFreeTypeFile, failure) {
    if (!module) return;
#define ZOLF_FT_FIND(name)                                     \
  calls.name = module.Find<decltype(&FT_##name)>("FT_" #name); \
  if (!calls.name && failure.empty()) failure = "it has no FT_" #name;
    ZOLF_FREETYPE_CALLS(ZOLF_FT_FIND)
#undef ZOLF_FT_FIND
  }

  std::string failure;  // why it cannot be used; empty when it can
  platform::Module module;
  FreeTypeCalls calls;
};

}  // namespace

const FreeTypeCalls& FreeType() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedFreeType> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseWithDetail(kErrResourceLoad, platform::DescribeModuleFailure(
                                          kFreeTypeFile, {"the loader's path"}, library->failure));
  }
  return library->calls;
}

}  // namespace zolf
