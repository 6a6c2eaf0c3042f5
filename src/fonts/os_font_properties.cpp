#include "fonts/os_font_properties.h"

#include <algorithm>

#include "document/text_strings.h"
#include "fonts/font_name_parser.h"
#include "fonts/metrics.h"
#include "fonts/translation.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

static_assert(sizeof(OSFontProperties) == 48);

constexpr int32_t kNormalWeight = 400;

// By width class, from 1.
constexpr const char* kStretchNames[] = {
    "UltraCondensed", "ExtraCondensed", "Condensed",     "SemiCondensed", "Normal",
    "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded",
};

// CJK fonts that every viewer once had, and that were named without a descendant's collection.
constexpr struct {
  std::string_view name;
  KSScript script;
} kPredefinedCJKFonts[] = {
    {"HeiseiKakuGo-W5-UniJIS-UCS2-H", kKSScriptJapanese},
    {"HeiseiMin-W3-UniJIS-UCS2-H", kKSScriptJapanese},
    {"MHei-Medium-UniCNS-UCS2-H", kKSScriptTraditionalChinese},
    {"MSung-Light-UniCNS-UCS2-H", kKSScriptTraditionalChinese},
    {"STSong-Light-UniGB-UCS2-H", kKSScriptSimplifiedChinese},
    {"HYSMyeongJo-Medium-UniKS-UCS2-H", kKSScriptKorean},
    {"HYGoThic-Medium-UniKS-UCS2-H", kKSScriptKorean},
};

const char* GenericFamily(int32_t flags, uint32_t style) {
  if ((flags & kPDFontFixedPitch) || (style & kNameMonospace)) return "monospace";
  if (style & kNameSymbol) return "Symbol";
  if ((flags & kPDFontScript) || (style & kNameScript)) return "cursive";
  return (flags & kPDFontSerif) || (style & kNameSerif) ? "serif" : "sans-serif";
}

}  // namespace

KSScript ScriptOfFontName(std::string_view name) {
  const auto standard = FindStandardFont(name);
  if (standard && IsLatinStandardFont(*standard)) return kKSScriptRoman;
  for (const auto& font : kPredefinedCJKFonts) {
    if (font.name == name) return font.script;
  }
  return kKSScriptUnknown;
}

namespace {

// Of a name, or of a text string in UTF-8.
std::optional<KSAtom> AtomOfText(CosValue value) {
  const auto bytes = value.AsString();
  if (!bytes) return value.AsName();
  return Intern(Utf8Of(TextFromPdfString(*bytes).get()));
}

}  // namespace

void ApplyFontDescriptor(CosDict descriptor, OSFontProperties& properties) {
  if (const auto family = AtomOfText(descriptor.Get(atoms::FontFamily))) {
    properties.family = properties.face_name = *family;
  }
  if (const auto stretch = descriptor.FindName(atoms::FontStretch)) {
    const std::string_view name = AtomName(*stretch);
    const bool known = std::count(std::begin(kStretchNames), std::end(kStretchNames), name) != 0;
    properties.stretch = known ? *stretch : KSAtomNull;
  }
  const int32_t weight = descriptor.FindInt(atoms::FontWeight).value_or(-1);
  if (weight >= 0) properties.weight = std::clamp(weight, 100, 900) / 100 * 100;
}

OSFontProperties FontPropertiesFromName(std::string_view name, KSAtom subtype, int32_t flags) {
  const ParsedFontName parsed = ParseFontName(StripSubsetPrefix(name));
  const bool fixed = (flags & kPDFontFixedPitch) || (parsed.style & kNameMonospace);
  OSFontProperties properties;
  properties.weight = parsed.weight;
  properties.pitch = fixed ? OSFontProperties::kFixedPitch : OSFontProperties::kVariablePitch;
  properties.italic = (flags & kPDFontItalic) || (parsed.style & kNameAnySlant);
  properties.small_caps = (flags & kPDFontSmallCap) || (parsed.style & kNameSmallCaps);
  properties.stretch = Intern(kStretchNames[parsed.width_class - 1]);
  properties.subtype = subtype;
  properties.generic_family = Intern(GenericFamily(flags, parsed.style));
  properties.family = Intern(parsed.family);
  properties.face_name = Intern(parsed.base_name);
  return properties;
}

OSFontProperties FontPropertiesOf(PDFont font) {
  const PDFont leaf = PDFontGetLeaf(font);
  const CosDict descriptor = leaf->dict.FindDict(atoms::FontDescriptor);
  const auto standard = StandardFontOf(font);
  const int32_t flags = descriptor.FindInt(atoms::Flags)
                            .value_or(standard ? PDFontGetStdMetrics(*standard).flags : 0);
  OSFontProperties properties = FontPropertiesFromName(font->name, leaf->subtype, flags);
  properties.script = PDFontComputeScript(font);
  if (properties.script == kKSScriptUnknown) properties.script = ScriptOfFontName(font->name);
  ApplyFontDescriptor(descriptor, properties);
  return properties;
}

void WinDescribeSysFont(const GXFontDict& font, OSFontProperties& properties) {
  std::string_view family = font.names().family;
  if (family.size() > limits::kSysFontFaceNameBytes) {
    // A longer name is cut, but not inside a UTF-8 character.
    size_t end = limits::kSysFontFaceNameBytes;
    while (end > 0 && (static_cast<uint8_t>(family[end]) & 0xC0) == 0x80) --end;
    family = family.substr(0, end);
  }
  if (!family.empty()) properties.face_name = Intern(family);
  properties.pitch = OSFontProperties::kFixedPitch;
  const Face* face = font.face();
  if (!face) return;
  const int32_t weight = face->info().weight;
  if (weight != kNormalWeight || properties.weight == 0) properties.weight = weight;
  properties.italic = face->info().italic;
}

}  // namespace zolf
