// Fontconfig's calls, reached through the library loaded on first use: only listing the installed
// fonts needs it, and loading it with the library would map it into every process.
#pragma once

#include <fontconfig/fontconfig.h>

// Each call that the library makes, named without its "Fc" prefix.
#define ZOLF_FONTCONFIG_CALLS(X) \
  X(CharSetAddChar)              \
  X(CharSetCreate)               \
  X(CharSetDestroy)              \
  X(ConfigDestroy)               \
  X(FontList)                    \
  X(FontSetDestroy)              \
  X(InitLoadConfigAndFonts)      \
  X(LangSetHasLang)              \
  X(ObjectSetBuild)              \
  X(ObjectSetDestroy)            \
  X(PatternAddCharSet)           \
  X(PatternAddString)            \
  X(PatternBuild)                \
  X(PatternDestroy)              \
  X(PatternGetBool)              \
  X(PatternGetInteger)           \
  X(PatternGetLangSet)           \
  X(PatternGetString)

namespace zolf {

struct FontconfigCalls {
#define ZOLF_FC_MEMBER(name) decltype(&Fc##name) name = nullptr;
  ZOLF_FONTCONFIG_CALLS(ZOLF_FC_MEMBER)
#undef ZOLF_FC_MEMBER
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const FontconfigCalls& Fontconfig();

}  // namespace zolf
