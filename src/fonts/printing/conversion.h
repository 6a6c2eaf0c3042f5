// Makes TrueType fonts that a printer driver can select by name, from fonts that the system lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/font.h"
#include "glyphs/font.h"
#include "runtime/slots.h"

namespace zolf {

// The bit of a request that allows the conversion.
inline constexpr uint32_t kAllowType1ToTrueType = 0x1;
// The bit that allows installing a document's own TrueType program under a new name.
inline constexpr uint32_t kAllowEmbeddedTrueType = 0x2;

// A thread slot, which the printing code sets from its configuration.
struct PrintFontSwitches {
  static constexpr Layer kLayer = Layer::kFonts;

  bool T1ToTTDisabled = false;
  bool TTToSysPrintDisabled = false;
};

// The font to print the text with. That is `font` itself when the request allows nothing, the
// text has control codes, or the font needs or allows nothing. With kAllowEmbeddedTrueType, an
// embedded TrueType font is installed as the document's own program under a new name, used with
// the text as it is. Otherwise it is a converted font, to be used with its own symbol encoding:
// the text is rewritten into its codes and the PDF font is marked as converted. Raises
// kErrBadFont when neither can be made.
Ref<GXFontDict> ConvertType1ToTT(const Ref<GXFontDict>& font, const Ref<GXEncoding>& encoding,
                                 MutableByteSpan text, PDFont pd_font, uint32_t request);

// A TrueType file of that name with the glyphs of codes 32 to 255, but those that the font's
// encoding array `names` names ".notdef"; that of a code c above 32 is at 288 - c. None when no
// glyph has an outline, or the one of code 32 has.
std::optional<Bytes> BuildTTFileFromFont(const GXFontDict& font, const GXEncoding& encoding,
                                         const GlyphNames& names, std::string_view name);

}  // namespace zolf
