#include "glyphs/harfbuzz.h"

namespace zolf {

// The subsetter's library; HarfBuzz's own, which it depends on, answers the other look-ups.
ZOLF_COMPANION_LIBRARY(HarfBuzzCalls, HarfBuzz, "libharfbuzz-subset.so.0", ZOLF_HARFBUZZ_CALLS)

}  // namespace zolf
