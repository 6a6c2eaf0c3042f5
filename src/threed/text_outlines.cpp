#include "threed/text_outlines.h"

#include "glyphs/face.h"
#include "runtime/error.h"
#include "threed/scene_records.h"

namespace zolf::threed {
namespace {

struct Typeface {
  Ref<GXFontDict> font;
  const Face* face;
};

// One character of the text: its code point and the typeface and glyph that draw it.
struct Character {
  char32_t code;
  const Typeface* typeface = nullptr;
  GlyphID glyph = kNotdefGlyph;
};

Vector<Character> CharactersOf(std::u16string_view text) {
  Vector<Character> characters;
  for (size_t at = 0; at < text.size(); ++at) {
    char32_t code = text[at] < 32 ? U' ' : text[at];
    if (code >= 0xd800 && code < 0xdc00 && at + 1 < text.size() && text[at + 1] >= 0xdc00 &&
        text[at + 1] < 0xe000) {
      code = 0x10000 + ((code - 0xd800) << 10) + (text[++at] - 0xdc00);
    }
    characters.push_back({code});
  }
  return characters;
}

void Lay(Character& character, const Typeface& typeface, GlyphID glyph) {
  character.typeface = &typeface;
  character.glyph = glyph;
}

}  // namespace

uint32_t PD3DRuntimeTextOutlineProc(const char16_t* text, void* font_source, double** points,
                                    uint16_t** codes, void* data) {
  auto* scene = static_cast<_t_PD3DSceneGraph*>(data);
  if (!scene || !text) return 0;
  size_t length = 0;
  while (length < kOutlineTextUnits && text[length]) ++length;
  Vector<Character> characters = CharactersOf({text, length});

  if (!scene->mFontSet && font_source) {
    Ref<GXFontSet> fonts = MakeRef<GXFontSet>();
    fonts->AddDirectory(String(static_cast<const char*>(font_source)));
    scene->mFontSet = fonts;
  }
  if (!scene->mFontSet) return 0;
  Vector<Typeface> typefaces;
  for (const std::string_view name : kOutlineTypefaces) {
    Ref<GXFontDict> font = scene->mFontSet->FindFontSimple(name);
    const Face* face = font ? font->face() : nullptr;
    if (face) typefaces.push_back({std::move(font), face});
  }
  if (typefaces.empty()) return 0;

  // Each character in the first typeface that has it, else in the first of all.
  for (Character& character : characters) {
    for (const Typeface& typeface : typefaces) {
      const GlyphID glyph = typeface.face->GlyphOfCode(CharMap::kUnicode, character.code);
      if (glyph != kNotdefGlyph) {
        Lay(character, typeface, glyph);
        break;
      }
    }
    if (!character.typeface) {
      Lay(character, typefaces.front(),
          typefaces.front().face->GlyphOfCode(CharMap::kUnicode, character.code));
    }
  }

  Vector<double> out_points;
  Vector<uint16_t> out_codes;
  double pen = 0;
  for (const Character& character : characters) {
    const size_t start = out_codes.size();
    if (const std::optional<GlyphOutline> outline =
            character.typeface->face->LoadUnscaledOutline(character.glyph)) {
      outline->Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> at) {
        if (verb == OutlineVerb::kClose) {
          if (!out_codes.empty()) out_codes.back() |= kXyvoPathClose;
          return;
        }
        const uint16_t code = verb == OutlineVerb::kMove   ? kXyvoPathMove
                              : verb == OutlineVerb::kLine ? kXyvoPathLine
                                                           : kXyvoPathCurve;
        for (const KSFloatPoint& point : at) {
          out_points.push_back(pen + point.x);
          out_points.push_back(point.y);
          out_codes.push_back(code);
        }
      });
      pen += outline->advance;
    }
    if (out_codes.size() > start) out_codes[start] |= kXyvoPathCharStart;
  }
  if (out_codes.empty()) return 0;
  scene->mOutlinePoints = std::move(out_points);
  scene->mOutlineCodes = std::move(out_codes);
  if (points) *points = scene->mOutlinePoints.data();
  if (codes) *codes = scene->mOutlineCodes.data();
  return static_cast<uint32_t>(scene->mOutlineCodes.size());
}

}  // namespace zolf::threed
