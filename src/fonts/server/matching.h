// Finds installed fonts for PDF fonts that bring no program. Each search gives null when it fails.
#pragma once

#include <string_view>

#include "fonts/font.h"
#include "glyphs/font.h"
#include "glyphs/standard_fonts.h"

namespace zolf {

// The standard font that has this name, or this name among its usual aliases.
std::optional<StandardFont> FindAliasGroup(std::string_view name);

// For a Type 1 or TrueType font whose name is in an alias group: a font of that group.
Ref<GXFontDict> FindByAlias(PDFont font, std::string_view name);

// The installed font of this name, if it suits the PDF font.
Ref<GXFontDict> FindInstalledMatch(PDFont font, std::string_view name);

// What draws when nothing else can. Never null: on a machine without fonts it is blank.
Ref<GXFontDict> FindFallbackFont();

// Whether a Type 0 font's codes are just numbers of glyphs in one particular program.
bool IsIdentityCIDFont(PDFont font);
// Whether its descendant is also of the Identity collection, with supplement 0.
bool IsPlainIdentityCIDFont(PDFont font);
bool HasIdentityCollection(PDFont cid_font);

// How far a synthesized italic leans, as a tangent.
float SlantOf(PDFont font);

}  // namespace zolf
