#include "glyphs/harfbuzz.h"

#include <string>

#include "runtime/companion_library.h"

namespace zolf {
namespace {

struct HarfBuzzLibrary {
  // The subsetter's library; HarfBuzz's own, which it depends on, answers the other look-ups.
  static constexpr char kFile[] = "libharfbuzz-subset.so.0";
  static void Find(const platform::Module& module, HarfBuzzCalls& calls, std::string& failure) {
#define ZOLF_FIND(name) ZOLF_FIND_CALL(hb_, name)
    ZOLF_HARFBUZZ_CALLS(ZOLF_FIND)
#undef ZOLF_FIND
  }
};

}  // namespace

const HarfBuzzCalls& HarfBuzz() { return CompanionCalls<HarfBuzzCalls, HarfBuzzLibrary>(); }

}  // namespace zolf
