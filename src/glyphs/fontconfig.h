// Fontconfig's calls, reached through the library loaded on first use: only listing the installed
// fonts needs it, and loading it with the library would map it into every process.
#pragma once

#include <fontconfig/fontconfig.h>
#include "runtime/companion_library.h"

// Each call that the library makes, as its prefix "Fc" and the name without it.
#define ZOLF_FONTCONFIG_CALLS(X) \
  X(Fc, CharSetAddChar)          \
  X(Fc, CharSetCreate)           \
  X(Fc, CharSetDestroy)          \
  X(Fc, ConfigDestroy)           \
  X(Fc, FontList)                \
  X(Fc, FontSetDestroy)          \
  X(Fc, InitLoadConfigAndFonts)  \
  X(Fc, LangSetHasLang)          \
  X(Fc, ObjectSetBuild)          \
  X(Fc, ObjectSetDestroy)        \
  X(Fc, PatternAddCharSet)       \
  X(Fc, PatternAddString)        \
  X(Fc, PatternBuild)            \
  X(Fc, PatternDestroy)          \
  X(Fc, PatternGetBool)          \
  X(Fc, PatternGetInteger)       \
  X(Fc, PatternGetLangSet)       \
  X(Fc, PatternGetString)

namespace zolf {

struct FontconfigCalls {
  ZOLF_FONTCONFIG_CALLS(ZOLF_CALL_MEMBER)
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const FontconfigCalls& Fontconfig();

}  // namespace zolf
