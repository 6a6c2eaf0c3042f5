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

// A thread slot, which the printing code sets from its configuration.
struct PrintFontSwitches {
  static constexpr Layer kLayer = Layer::kFonts;

  bool T1ToTTDisabled = false;
};

// The font to print the text with. That is `font` itself when the request does not allow a
// conversion, the text has control codes, or the font needs or allows none. Otherwise it is a
// converted font, to be used with its own symbol encoding: the text is rewritten into its codes and
// the PDF font is marked as converted. Raises kErrBadFont when the conversion fails.
Ref<GXFontDict> ConvertType1ToTT(const Ref<GXFontDict>& font, const Ref<GXEncoding>& encoding,
                                 MutableByteSpan text, PDFont pd_font, uint32_t request);

// A TrueType file of that name with the glyphs of codes 32 to 255; that of a code c above 32 is at
// 288 - c. None when no glyph has an outline, or the one of code 32 has.
std::optional<Bytes> BuildTTFileFromFont(const GXFontDict& font, const GXEncoding& encoding,
                                         std::string_view name);

}  // namespace zolf
