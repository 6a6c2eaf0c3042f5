#include "threed/text_outlines.h"

#include <algorithm>
#include <span>
#include <string>

#include "glyphs/face.h"
#include "glyphs/font_set.h"
#include "glyphs/text_layout.h"
#include "runtime/error.h"
#include "threed/scene_records.h"

namespace zolf::threed {
namespace {

struct Typeface {
  Ref<GXFontDict> font;
  const Face* face;
  const FontFile* file;
};

char32_t NextCode(std::u16string_view units, size_t& at) {
  const char32_t unit = units[at++];
  if (unit >= 0xd800 && unit < 0xdc00 && at < units.size() && units[at] >= 0xdc00 &&
      units[at] < 0xe000) {
    return 0x10000 + ((unit - 0xd800) << 10) + (units[at++] - 0xdc00);
  }
  return unit;
}

// The text laid out with one typeface: joined, ordered and composed as its script wants. A
// program that the layout cannot read (a Type 1 one) shows each character by its cmap.
TextLayout LayOut(const Typeface& typeface, std::u16string_view units) {
  if (typeface.file) {
    TextLayout layout =
        LayOutTextInFontUnits({typeface.file->path.c_str(), typeface.file->index}, units);
    if (!layout.glyphs.empty()) return layout;
  }
  TextLayout layout;
  for (size_t at = 0; at < units.size();) {
    const auto cluster = static_cast<uint32_t>(at);
    const GlyphID glyph = typeface.face->GlyphOfCode(CharMap::kUnicode, NextCode(units, at));
    const std::optional<GlyphOutline> outline = typeface.face->LoadUnscaledOutline(glyph);
    layout.glyphs.push_back({.glyph = glyph,
                             .cluster = cluster,
                             .advance_x = outline ? static_cast<int32_t>(outline->advance) : 0});
  }
  return layout;
}

constexpr int32_t kNoTypeface = -1;

// Gives the units of each cluster that the layout shows with glyphs of its own, and that no
// typeface draws yet, to `typeface`.
void Claim(const TextLayout& layout, int32_t typeface, std::span<int32_t> owners) {
  // Per unit: 1 where a cluster starts whose glyphs are all there, 2 where one lacks some.
  Vector<uint8_t> starts(owners.size() + 1, 0);
  for (const LaidGlyph& glyph : layout.glyphs) {
    if (glyph.cluster >= owners.size()) continue;
    uint8_t& start = starts[glyph.cluster];
    start = std::max<uint8_t>(start, glyph.glyph != kNotdefGlyph ? 1 : 2);
  }
  for (size_t from = 0; from < owners.size();) {
    size_t to = from + 1;
    while (to < owners.size() && starts[to] == 0) ++to;
    const std::span<int32_t> cluster = owners.subspan(from, to - from);
    if (starts[from] == 1 &&
        std::ranges::all_of(cluster, [](int32_t o) { return o == kNoTypeface; }))
      std::ranges::fill(cluster, typeface);
    from = to;
  }
}

// The text as the run time may hand it: at most kOutlineTextUnits units, controls as spaces.
std::u16string OutlineUnits(const char16_t* text) {
  size_t length = 0;
  while (length < kOutlineTextUnits && text[length]) ++length;
  std::u16string units(text, length);
  std::ranges::replace_if(
      units, [](char16_t unit) { return unit < 32; }, u' ');
  return units;
}

// The outline typefaces that the scene's font set holds, in their order of preference; the set is
// made from `font_source`, a folder, the first time.
Vector<Typeface> OutlineTypefaces(_t_PD3DSceneGraph& scene, void* font_source) {
  if (!scene.mFontSet && font_source) {
    Ref<GXFontSet> fonts = MakeRef<GXFontSet>();
    fonts->AddDirectory(String(static_cast<const char*>(font_source)));
    scene.mFontSet = fonts;
  }
  Vector<Typeface> typefaces;
  if (!scene.mFontSet) return typefaces;
  for (const std::string_view name : kOutlineTypefaces) {
    Ref<GXFontDict> font = scene.mFontSet->FindFontSimple(name);
    const Face* face = font ? font->face() : nullptr;
    if (face) typefaces.push_back({std::move(font), face, scene.mFontSet->FindFile(name)});
  }
  return typefaces;
}

struct Stretch {
  const Typeface* typeface;
  TextLayout layout;
};

// Each cluster of characters goes to the first typeface whose layout of the whole text has glyphs
// for it, and what none has to the first of all; each stretch of one typeface is then laid out on
// its own. A right-to-left text, by its first letter, puts its stretches in the opposite order,
// each keeping its own.
Vector<Stretch> LayOutStretches(std::span<const Typeface> typefaces, std::u16string_view units) {
  Vector<int32_t> owners(units.size(), kNoTypeface);
  for (size_t index = 0; index < typefaces.size(); ++index) {
    if (std::ranges::find(owners, kNoTypeface) == owners.end()) break;
    Claim(LayOut(typefaces[index], units), static_cast<int32_t>(index), owners);
  }
  std::ranges::replace(owners, kNoTypeface, 0);

  Vector<Stretch> stretches;
  for (size_t from = 0; from < units.size();) {
    size_t to = from + 1;
    while (to < units.size() && owners[to] == owners[from]) ++to;
    const Typeface& typeface = typefaces[static_cast<size_t>(owners[from])];
    stretches.push_back({&typeface, LayOut(typeface, units.substr(from, to - from))});
    from = to;
  }
  const auto letter = std::ranges::find_if(units, [](char16_t unit) { return unit != u' '; });
  if (letter != units.end()) {
    const Typeface& first = typefaces[static_cast<size_t>(owners[letter - units.begin()])];
    if (LayOut(first, units).right_to_left) std::ranges::reverse(stretches);
  }
  return stretches;
}

// The outlines of the glyphs, placed one after another in font units, in the run time's path form.
struct Outlines {
  Vector<double> points;
  Vector<uint16_t> codes;
  double pen_x = 0, pen_y = 0;

  void Add(const Stretch& stretch) {
    for (const LaidGlyph& glyph : stretch.layout.glyphs) {
      const size_t start = codes.size();
      if (const std::optional<GlyphOutline> outline =
              stretch.typeface->face->LoadUnscaledOutline(glyph.glyph)) {
        const double x = pen_x + glyph.offset_x, y = pen_y + glyph.offset_y;
        outline->Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> at) {
          if (verb == OutlineVerb::kClose) {
            if (!codes.empty()) codes.back() |= kXyvoPathClose;
            return;
          }
          const uint16_t code = verb == OutlineVerb::kMove   ? kXyvoPathMove
                                : verb == OutlineVerb::kLine ? kXyvoPathLine
                                                             : kXyvoPathCurve;
          for (const KSFloatPoint& point : at) {
            points.push_back(x + point.x);
            points.push_back(y + point.y);
            codes.push_back(code);
          }
        });
      }
      if (codes.size() > start) codes[start] |= kXyvoPathCharStart;
      pen_x += glyph.advance_x;
      pen_y += glyph.advance_y;
    }
  }
};

}  // namespace

uint32_t PD3DRuntimeTextOutlineProc(const char16_t* text, void* font_source, double** points,
                                    uint16_t** codes, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene || !text) return 0;
  const std::u16string units = OutlineUnits(text);
  const Vector<Typeface> typefaces = OutlineTypefaces(*scene, font_source);
  if (typefaces.empty()) return 0;

  Outlines outlines;
  for (const Stretch& stretch : LayOutStretches(typefaces, units)) outlines.Add(stretch);
  if (outlines.codes.empty()) return 0;
  scene->mOutlinePoints = std::move(outlines.points);
  scene->mOutlineCodes = std::move(outlines.codes);
  if (points) *points = scene->mOutlinePoints.data();
  if (codes) *codes = scene->mOutlineCodes.data();
  return static_cast<uint32_t>(scene->mOutlineCodes.size());
}

}  // namespace zolf::threed
