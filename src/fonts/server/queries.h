// The facts of a binding, for printing and for tools.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fonts/server/bound_font.h"

namespace zolf {

enum BindInfoFlag : uint32_t {
  kInfoSynthesized = 0x01,
  kInfoEmbedded = 0x02,
  kInfoHasEncoding = 0x04,
  kInfoCIDFont = 0x08,
  kInfoFallback = 0x10,
  kInfoComponentHasShadow =
      0x20,  // the second font of a composite one takes its shapes from another
};

// BindInfoFlag bits; 0 for an unknown handle. `type`, if given, receives "Type1", "TrueType",
// "Type3", "Bitmap" (a font of drawn glyphs), "OCFFont" (another font with outlines) or the subtype
// of a CIDFont, and 0 when none of them applies.
uint32_t GXFntSvrGetBindInfo(uint32_t handle, KSAtom subtype, KSAtom* type);

// The bound font or, of a composite one, that component; null when there is no such thing.
Ref<GXFontDict> GXFntSvrGetComponentFont(uint32_t handle, size_t index);
// kWritingScriptNone for a font that is null or not realized.
int32_t GXFntSvrGetWritingScript(PDFont font);

// The font to print a text with: the bound one or, as far as `request` allows (see
// ConvertType1ToTT), one that has been installed for it. Then the text may be rewritten in place.
// Without a text it is always the bound font. Null for an unknown handle.
Ref<GXFontDict> GXFntSvrMakeSystemFont(uint32_t handle, PDFont font, MutableByteSpan text,
                                       uint32_t request);

// What printing through the system is given of a binding.
struct PrintFont {
  Ref<GXFontDict> font;
  Ref<GXEncoding> encoding;
  // Of a composite font; as long as `font` lives.
  std::span<const Ref<GXFontDict>> components;
};

// The font to print with when there is no text to rewrite, which is the bound font. The design
// values of a multiple-master instance go to `design` as 16.16 numbers, as many as it holds, and
// `*design_count` (may be null) then gets how many there are. None for an unknown handle.
std::optional<PrintFont> GXFntSvrGetPrintFont(uint32_t handle, std::span<KSFixed> design,
                                              size_t* design_count, uint32_t request);

// The characters of the font that were found without a glyph and not reported yet; none for a
// null font, a Type 3 font or one that is not bound.
std::span<const uint32_t> GXFntSvrGetFontWarning(PDFont font);

// These realize the font.

// The bound font, or the first component of a composite one.
Ref<GXFontDict> GXFntSvrGetFontOfPDFont(PDFont font);
// The caller owns a reference.
GXEncoding* GXFntSvrGetFontEncoding(PDFont font);
KSBool GXFntSvrHasFont(PDFont font);
// "CFF", "CID", "TrueType", or KSAtomNull for any other program.
KSAtom GXFntSvrGetProgramType(PDFont font);

// The name and the type of what draws the font, and its GXFntSvrGetBindInfo; empty and 0 for a font
// that is not realized. Either output may be null.
uint32_t GXFntSvrGetUsedFontName(PDFont font, char* name, int32_t size, KSAtom* type);

}  // namespace zolf
