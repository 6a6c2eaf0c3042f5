/*
 * Turns a Type 3 font into a drawable one by running each of its glyph procedures through a hook
 * and collecting the content, width and box that come back. The font's matrix, box and procedures
 * are checked first, and a bad one raises. Running a procedure can lead to the binding of another
 * Type 3 font, so a mark on the font and a depth kept per thread bound the recursion.
 */
#include "fonts/server/type3.h"

#include <array>

#include "document/preferences.h"
#include "fonts/problems.h"
#include "glyphs/type3_font.h"
#include "graphics/model/group.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/geometry/float_geometry.h"

namespace zolf {
namespace {

constexpr KSFloatRect kBlankGlyphBox = {0, 0, 0.01f, 0.01f};

struct Type3Nesting {
  static constexpr Layer kLayer = Layer::kFonts;

  int depth = 0;
};

template <size_t kCount>
std::array<float, kCount> ReadFloats(CosArray array) {
  Require(array.IsArray(), kErrBadType3Font);
  std::array<float, kCount> numbers;
  // An entry that is not a number counts as 0; only a missing array raises.
  for (size_t i = 0; i < kCount; ++i)
    numbers[i] = static_cast<float>(array[i].AsNumber().value_or(0));
  return numbers;
}

KSFloatRect GlyphBox(const KSFloatRect& box) {
  // A box of four zeros becomes a tiny one with some area; any other has its edges put in order.
  const bool blank = box.left == 0 && box.bottom == 0 && box.right == 0 && box.top == 0;
  return blank ? kBlankGlyphBox : KSFloatRectNormalize(box);
}

}  // namespace

Ref<GXFontDict> MakeType3Font(PDFont font) {
  int& depth = ThreadSlot<Type3Nesting>().depth;
  // The mark stops a font that comes back to itself, and the depth stops a long chain of different
  // fonts.
  Require(!font->binding_in_progress && depth < limits::kType3FontDepth, kErrBadType3Font);
  // Both values are put back on leaving, also when something below raises; otherwise the font
  // could not be bound again.
  const ScopedValue nested(depth, depth + 1);
  const ScopedValue mark(font->binding_in_progress, true);

  const CosDict dict = font->dict;
  const auto m = ReadFloats<6>(dict.FindArray(atoms::FontMatrix));
  const auto box = ReadFloats<4>(dict.FindArray(atoms::FontBBox));
  const CosDict procedures = dict.FindDict(atoms::CharProcs);
  Require(procedures.IsDict(), kErrBadType3Font);
  const CosDict own_resources = dict.FindDict(atoms::Resources);
  const CosDict resources = own_resources ? own_resources : font->type3_resources;
  const bool no_resampling = Prefs().disable_type3_resampling;

  auto made = MakeRef<GXType3Font>(font->name, KSFloatRect{box[0], box[1], box[2], box[3]},
                                   KSFloatMatrix{m[0], m[1], m[2], m[3], m[4], m[5]});
  bool transparent = false;
  bool glyph_failed = false;
  // A glyph procedure that fails costs only its glyph, and is reported as a problem of the font.
  for (const CosEntry& entry : procedures.Entries()) {
    const auto run = run_type3_glyph_hook(font, entry.value, resources, no_resampling);
    if (!run) {
      glyph_failed = true;
      continue;
    }
    made->AddGlyph(entry.key.Text(), {run->procedure.content, run->width, GlyphBox(run->box),
                                      run->procedure.is_stencil});
    transparent = transparent || run->uses_transparency;
  }
  // The font's fields are written after all procedures have run, so a raise before this leaves
  // their former values.
  font->bbox = KSFloatRectToFixed(made->GetFontBBox());
  font->has_transparent_glyphs = transparent;
  // Reported once, however many glyphs failed.
  if (glyph_failed) PDFontReportProblem(font, kErrCannotExtractNamedFont);
  return made;
}

}  // namespace zolf
