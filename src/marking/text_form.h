// A text addition as a form XObject: its lines aligned among themselves, in a font made from a
// system font when the caller names one, optionally over a highlight box per line.
#pragma once

#include <span>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/text.h"

namespace zolf {

// The script of the fonts that show UTF-16 through Identity-H.
inline constexpr KSScript kIdentityScript = -1;

struct TextFormRequest {
  KSText text = nullptr;
  KSScript script = 0;
  PDEFont font = nullptr;
  double size = 0;
  const PDEColorSpec* color = nullptr;  // null: the default fill
  uint16_t alignment = 0;               // 0 left, 1 centre, 2 right
  std::string_view kind;                // recorded as piece information when not empty
  const PDEColorSpec* highlight = nullptr;
};

// A new form of `doc` that shows the text, one run per line, the first line's top at y = 0; the
// caller releases it. Without font, text or a positive size it shows nothing (BBox [0 0 0 0]).
PDEForm PDCDTextForm(CosDoc doc, const TextFormRequest& request);

// A font of the system font `name` (else of Courier) for text in `*script`, written into `doc`;
// null when neither is installed. `*script` becomes what the font takes (kIdentityScript for
// UTF-16 through Identity-H); `*embeddable`, when given, says whether the font may be embedded
// (and, when it is false on entry, keeps the font unembedded). The caller releases the font.
PDEFont PDCDCreateTextFont(KSAtom name, KSScript* script, bool* embeddable, CosDoc doc);

// The codes of `text` in a font: the script's host encoding, or for kIdentityScript the glyph ids
// of the laid-out text, two bytes each, high byte first. False when none came out.
bool PDCDTextToFontCodes(KSText text, Vector<uint8_t>* codes, PDSysFont sys_font, KSScript script);

// The lines of a text, split at each of `separators`, tried in order at each position.
Vector<U16String> PDCDSplitTextAtBreaks(KSText text,
                                        std::span<const std::u16string_view> separators);

// What a font made by PDCDCreateTextFont still owes the document (subset, ToUnicode, widths),
// done when it may be embedded; a failure is logged in `doc`'s log. The font is released.
void PDCDFinishTextFont(PDEFont font, PDDoc doc, bool embeddable);

}  // namespace zolf
