#include "glyphs/harfbuzz.h"

#include <string>

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

// The subsetter's library; HarfBuzz's own, which it depends on, answers the other look-ups.
constexpr char kHarfBuzzFile[] = "libharfbuzz-subset.so.0";

struct LoadedHarfBuzz {
  LoadedHarfBuzz() : module(kHarfBuzzFile, failure) {
    if (!module) return;
#define ZOLF_HB_FIND(name)                                     \
  calls.name = module.Find<decltype(&hb_##name)>("hb_" #name); \
  if (!calls.name && failure.empty()) failure = "it has no hb_" #name;
    ZOLF_HARFBUZZ_CALLS(ZOLF_HB_FIND)
#undef ZOLF_HB_FIND
  }

  std::string failure;  // why it cannot be used; empty when it can
  platform::Module module;
  HarfBuzzCalls calls;
};

}  // namespace

const HarfBuzzCalls& HarfBuzz() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedHarfBuzz> library;
  if (!library->failure.empty()) [[unlikely]] {
    RaiseWithDetail(kErrResourceLoad, platform::DescribeModuleFailure(
                                          kHarfBuzzFile, {"the loader's path"}, library->failure));
  }
  return library->calls;
}

}  // namespace zolf
