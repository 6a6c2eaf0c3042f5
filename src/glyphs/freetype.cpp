#include "glyphs/freetype.h"

#include <string>

#include "runtime/companion_library.h"

namespace zolf {
namespace {

struct FreeTypeLibrary {
  static constexpr char kFile[] = "libfreetype.so.6";
  static void Find(const platform::Module& module, FreeTypeCalls& calls, std::string& failure) {
#define ZOLF_FIND(name) ZOLF_FIND_CALL(FT_, name)
    ZOLF_FREETYPE_CALLS(ZOLF_FIND)
#undef ZOLF_FIND
  }
};

}  // namespace

const FreeTypeCalls& FreeType() { return CompanionCalls<FreeTypeCalls, FreeTypeLibrary>(); }

}  // namespace zolf
