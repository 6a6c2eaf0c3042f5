#include "fonts/printing/conversion.h"

#include <algorithm>

#include "fonts/encoding_record.h"
#include "fonts/merging/save_font_file.h"
#include "fonts/printing/print_fonts.h"
#include "fonts/printing/system_fonts.h"
#include "fonts/printing/truetype_builder.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr uint16_t kUnitsPerEm = 1000;
constexpr uint32_t kSpace = ' ';
constexpr size_t kLongestPostScriptName = 63;

TTFontParams FontParams(std::string_view name, const String& full_name) {
  TTFontParams params;
  params.head = {
      .flags = 2, .units_per_em = kUnitsPerEm, .lowest_rec_ppem = 1, .font_direction_hint = 2};
  params.hhea = {.ascender = 667, .descender = -333, .line_gap = 32, .caret_slope_rise = 1};
  params.post = {.underline_position = -100, .underline_thickness = 50};
  params.os2 = {.average_width = 478,
                .weight_class = 500,
                .width_class = 5,
                .fs_type = 4,
                .subscript = {700, 650, 0, 138},
                .superscript = {700, 650, 0, 477},
                .strikeout_size = 50,
                .strikeout_position = 259,
                .fs_selection = 0x40,
                .typo_ascender = 728,
                .typo_descender = -210,
                .typo_line_gap = 150};
  params.names = {"",
                  String(name),
                  "Regular",
                  "This is a unique ID",
                  String(name),
                  "1.0",
                  full_name.substr(0, kLongestPostScriptName),
                  ""};
  return params;
}

// The four glyphs that every TrueType font begins with: missing, null, tab and space.
void AddFixedGlyphs(TTBuilder& builder) {
  constexpr std::pair<uint32_t, uint16_t> kCodesAndAdvances[] = {
      {1, 1280}, {0, 0}, {9, 0}, {kSpace, 0}};
  for (const auto& [code, advance] : kCodesAndAdvances) {
    builder.BeginGlyph(code, advance);
    builder.EndGlyph();
  }
  for (uint32_t code : {8, 13, 29}) builder.MapCode(code, 1);
}

// So that the font never has just one glyph with an outline.
void AddFillerGlyph(TTBuilder& builder) {
  builder.BeginGlyph('\f', 0);
  builder.LineTo({0, 0});
  builder.ClosePath();
  builder.EndGlyph();
}

void AddGlyph(TTBuilder& builder, uint32_t code, const GlyphOutline& outline) {
  const auto to_units = [](float value) { return KSDoubleToFixed(double{value} * kUnitsPerEm); };
  // The advance in whole units, its fraction dropped.
  builder.BeginGlyph(code, static_cast<uint16_t>(to_units(outline.advance) >> 16));
  outline.Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
    const auto at = [&](size_t i) {
      return KSFixedPoint{to_units(points[i].x), to_units(-points[i].y)};
    };
    if (verb == OutlineVerb::kMove) builder.MoveTo(at(0));
    if (verb == OutlineVerb::kLine) builder.LineTo(at(0));
    if (verb == OutlineVerb::kCurve) builder.CurveTo(at(0), at(1), at(2));
    if (verb == OutlineVerb::kClose) builder.ClosePath();
  });
  builder.EndGlyph();
}

uint8_t ConvertedCode(uint32_t code) {
  return static_cast<uint8_t>(code > kSpace ? 256 + kSpace - code : code);
}

bool IsConvertible(const GXFontDict& font, PDFont pd_font) {
  const KSAtom subtype = pd_font->subtype;
  const FontTechnology technology = font.technology();
  if ((subtype != atoms::Type1 && subtype != atoms::MMType1 && subtype != atoms::TrueType) ||
      (technology != FontTechnology::kType1 && technology != FontTechnology::kTrueType)) {
    return false;
  }
  // The system can select a font that it knows already as it is.
  const auto known = [&] { return !InstalledFaceNameOf(font).empty(); };
  const bool truetype = technology == FontTechnology::kTrueType;
  if (subtype == atoms::TrueType && truetype && known()) return false;
  return !(subtype == atoms::MMType1 && !truetype && known());
}

// Code 32 of the converted font is blank, so the font must have nothing else there.
uint8_t FindSpaceCode(PDFont pd_font) {
  const GlyphNames& names = PDFontAcquireEncodingRec(pd_font)->names;
  const auto name_of = [&](size_t code) {
    return std::string_view(names[code] ? names[code] : "");
  };
  const std::string_view at_space = name_of(kSpace);
  Require(at_space.empty() || at_space == "space" || at_space == kNotdefName, kErrBadFont);
  for (uint8_t code = 0; code < UINT8_MAX; ++code) {
    if (name_of(code) == "space") return code;
  }
  return kSpace;
}

// The document's own TrueType program under the new name, when the direct request allows it
// and it can be installed; else a converted font, when the conversion is allowed.
const PrintFonts::Entry& Convert(const GXFontDict& font, const GXEncoding& encoding, PDFont pd_font,
                                 bool convert, bool direct) {
  PrintFonts& made = ThreadSlot<PrintFonts>();
  const uint8_t space_code = FindSpaceCode(pd_font);
  if (direct && pd_font->subtype == atoms::TrueType && PDFontCheckEmbedded(pd_font)) {
    const PrintFonts::Entry* installed = nullptr;
    Try([&] {
      const String name = made.NewFontName();
      if (const auto program = PDMFSaveFontFileAs(pd_font, name)) {
        installed = &made.Install(font, encoding, name, *program, space_code, false);
      }
    });
    if (installed) return *installed;
  }
  Require(convert, kErrBadFont);
  const String name = made.NewFontName();
  const auto file =
      BuildTTFileFromFont(font, encoding, PDFontAcquireEncodingRec(pd_font)->names, name);
  Require(file, kErrBadFont);
  return made.Install(font, encoding, name, *file, space_code);
}

}  // namespace

std::optional<Bytes> BuildTTFileFromFont(const GXFontDict& font, const GXEncoding& encoding,
                                         const GlyphNames& names, std::string_view name) {
  TTBuilder builder(FontParams(name, font.names().full));
  AddFixedGlyphs(builder);
  size_t drawn = 0;
  for (uint32_t code = kSpace; code <= UINT8_MAX; ++code) {
    // A code that the font has no glyph for draws the font's own missing glyph.
    if (names[code] && std::string_view(names[code]) == kNotdefName) continue;
    const GlyphOutline& outline = font.Outline(font.FindGlyph(encoding, code));
    if (code == kSpace && !outline.empty()) return std::nullopt;
    AddGlyph(builder, ConvertedCode(code), outline);
    if (!outline.empty()) ++drawn;
  }
  if (drawn == 0) return std::nullopt;
  if (drawn == 1) AddFillerGlyph(builder);
  return builder.Finish();
}

Ref<GXFontDict> ConvertType1ToTT(const Ref<GXFontDict>& font, const Ref<GXEncoding>& encoding,
                                 MutableByteSpan text, PDFont pd_font, uint32_t request) {
  const PrintFontSwitches& switches = ThreadSlot<PrintFontSwitches>();
  const bool convert = (request & kAllowType1ToTrueType) && !switches.T1ToTTDisabled;
  const bool direct = (request & kAllowEmbeddedTrueType) && !switches.TTToSysPrintDisabled;
  const auto is_control = [](uint8_t byte) { return byte < kSpace; };
  if ((!convert && !direct) || text.empty() || std::any_of(text.begin(), text.end(), is_control)) {
    return font;
  }
  const PrintFonts::Entry* entry = ThreadSlot<PrintFonts>().Find(*font, *encoding);
  if (entry && !(entry->remap ? convert : direct)) return font;
  if (!entry) {
    if (!IsConvertible(*font, pd_font)) return font;
    entry = &Convert(*font, *encoding, pd_font, convert, direct);
  }
  if (entry->remap) {
    for (uint8_t& byte : text) byte = byte == entry->space_code ? kSpace : ConvertedCode(byte);
  }
  pd_font->converted_to_truetype = entry->remap;
  return entry->font;
}

}  // namespace zolf
