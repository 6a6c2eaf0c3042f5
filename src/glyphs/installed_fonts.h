// The font files of the machine. This is the only code that calls fontconfig.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "glyphs/program_font.h"
#include "runtime/containers.h"

namespace zolf {

// Every installed face that has outlines, in an order that depends only on names and paths. Listed
// once for the process, on the first call; valid until the last shut-down.
const Vector<FontFile>& InstalledFonts();

// An installed face for a language, named as fontconfig names it ("ar", "hi"), that has every
// one of `characters` (none: any face of the language); in the order of the listing, the first.
std::optional<FontFile> FindFallbackFont(std::string_view language,
                                         std::span<const char32_t> characters);

// A face of fonts-urw-base35, where distributions put it. Much quicker than listing all fonts.
std::optional<FontFile> FindPackagedFont(std::string_view postscript_name);

// The faces of the font files that lie directly in a folder, by file name.
Vector<FontFile> ScanFontFolder(const String& folder);

}  // namespace zolf
