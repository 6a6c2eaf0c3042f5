#include "glyphs/fontconfig.h"

#include <string>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

constexpr char kFontconfigFile[] = "libfontconfig.so.1";

struct LoadedFontconfig {
  LoadedFontconfig() : module(kFontconfigFile, failure) {
    if (!module) return;
#define ZOLF_FC_FIND(name)                                   \
  calls.name = module.Find<decltype(&Fc##name)>("Fc" #name); \
  if (!calls.name && failure.empty()) failure = "it has no Fc" #name;
    ZOLF_FONTCONFIG_CALLS(ZOLF_FC_FIND)
#undef ZOLF_FC_FIND
  }

  std::string failure;  // why it cannot be used; empty when it can
  platform::Module module;
  FontconfigCalls calls;
};

}  // namespace

const FontconfigCalls& Fontconfig() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedFontconfig> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseWithDetail(
        kErrResourceLoad,
        platform::DescribeModuleFailure(kFontconfigFile, {"the loader's path"}, library->failure));
  }
  return library->calls;
}

}  // namespace zolf
