#include "color/little_cms_calls.h"

#include <string>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf::kce {
namespace {

constexpr char kLittleCmsFile[] = "liblcms2.so.2";

struct LoadedLittleCms {
  LoadedLittleCms() : module(kLittleCmsFile, failure) {
    if (!module) return;
#define ZOLF_CMS_FIND(name)                                    \
  calls.name = module.Find<decltype(&cms##name)>("cms" #name); \
  if (!calls.name && failure.empty()) failure = "it has no cms" #name;
    ZOLF_LITTLE_CMS_CALLS(ZOLF_CMS_FIND)
#undef ZOLF_CMS_FIND
  }

  std::string failure;  // why it cannot be used; empty when it can
  platform::Module module;
  LittleCmsCalls calls;
};

}  // namespace

const LittleCmsCalls& LittleCms() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedLittleCms> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseWithDetail(kErrResourceLoad, platform::DescribeModuleFailure(
                                          kLittleCmsFile, {"the loader's path"}, library->failure));
  }
  return library->calls;
}

}  // namespace zolf::kce
