#include "print/marks_font.h"

#include "fonts/server/server.h"
#include "glyphs/family_list.h"
#include "glyphs/standard_fonts.h"
#include "values/text/text_entries.h"
#include "values/text/text_ptr.h"
#include "zolf/host_text.h"
#include "zolf/text.h"

namespace zolf::print {
namespace {

bool InScript(const GXFontDict& font, int32_t script) {
  return script == kWritingScriptNone || font.GetWritingScript() == script;
}

// The script that the text is best written in, of those near the host encoding's.
int32_t BestScriptOf(std::u16string_view text) {
  if (text.empty()) return kWritingScriptRoman;
  const TextPtr holder(KSTextNew());
  const U16String units(text);
  KSTextSetUnicode(holder.get(), units.c_str(), kKSUTF16HostEndian);
  const KSScript host = KSScriptFromHostEncoding(PDGetHostEncoding());
  const KSScript best = KSTextGetBestScript(holder.get(), host);
  // Scripts that no host encoding has are no script at all.
  return KSScriptValidate(best < 0 ? kKSScriptNone : best);
}

}  // namespace

Ref<GXFontDict> FindMarksFamilyFont(std::string_view family, int32_t script) {
  const Ref<GXFontSet>& fonts = GXFntSvrAcquireContext();
  if (!fonts) return {};
  // A standard font's family is served by its face (or substitute) without a list of families.
  if (const std::optional<StandardFont> standard = FindStandardFont(family)) {
    if (Ref<GXFontDict> font = fonts->FindStandardFont(*standard); font && InScript(*font, script))
      return font;
  }
  for (const FontFamily& each : FamilyList(*fonts)) {
    if (each.name != family) continue;
    for (const FontFile* face : each.faces) {
      if (script == kWritingScriptNone || WritingScriptOf(*face) == script) {
        if (Ref<GXFontDict> font = fonts->FontOf(*face)) return font;
      }
    }
  }
  return {};
}

Ref<GXFontDict> FindMarksFont(std::u16string_view text, Ref<GXFontDict> fallback) {
  const int32_t script = BestScriptOf(text);
  Ref<GXFontDict> font = FindMarksFamilyFont(kPrintMarksFontName, script);
  if (!font && script != kWritingScriptNone) {
    font = FindMarksFamilyFont(kPrintMarksFontName, kWritingScriptNone);
  }
  return font ? font : fallback;
}

void ReleaseMarksFont(void* font) {
  if (font) static_cast<GXFontDict*>(font)->ReleaseRef();
}

}  // namespace zolf::print
