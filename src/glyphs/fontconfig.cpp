#include "glyphs/fontconfig.h"

#include <string>

#include "runtime/companion_library.h"

namespace zolf {
namespace {

struct FontconfigLibrary {
  static constexpr char kFile[] = "libfontconfig.so.1";
  static void Find(const platform::Module& module, FontconfigCalls& calls, std::string& failure) {
#define ZOLF_FIND(name) ZOLF_FIND_CALL(Fc, name)
    ZOLF_FONTCONFIG_CALLS(ZOLF_FIND)
#undef ZOLF_FIND
  }
};

}  // namespace

const FontconfigCalls& Fontconfig() { return CompanionCalls<FontconfigCalls, FontconfigLibrary>(); }

}  // namespace zolf
