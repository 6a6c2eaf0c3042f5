#include "glyphs/harfbuzz.h"

#include "platform/module.h"
#include "runtime/error.h"
#include "runtime/immortal.h"

namespace zolf {
namespace {

struct LoadedHarfBuzz {
  LoadedHarfBuzz() {
    // The subsetter's library; HarfBuzz's own, which it depends on, answers the other look-ups.
#define ZOLF_HB_FIND(name)                                     \
  calls.name = module.Find<decltype(&hb_##name)>("hb_" #name); \
  complete = complete && calls.name;
    ZOLF_HARFBUZZ_CALLS(ZOLF_HB_FIND)
#undef ZOLF_HB_FIND
  }

  platform::Module module{"libharfbuzz-subset.so.0"};
  bool complete = static_cast<bool>(module);
  HarfBuzzCalls calls;
};

}  // namespace

const HarfBuzzCalls& HarfBuzz() {
  // Loaded once and never let go; a failed load is not tried again.
  static Immortal<LoadedHarfBuzz> library;
  Require(library->complete, kErrResourceLoad);
  return library->calls;
}

}  // namespace zolf
