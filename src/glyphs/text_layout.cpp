#include "glyphs/text_layout.h"

#include <cmath>
#include <memory>
#include <optional>

#include "glyphs/harfbuzz.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using Blob = std::unique_ptr<hb_blob_t, HarfBuzzReleaser<hb_blob_t, &HarfBuzzCalls::blob_destroy>>;
using HBFace =
    std::unique_ptr<hb_face_t, HarfBuzzReleaser<hb_face_t, &HarfBuzzCalls::face_destroy>>;
using HBFont =
    std::unique_ptr<hb_font_t, HarfBuzzReleaser<hb_font_t, &HarfBuzzCalls::font_destroy>>;
using Buffer =
    std::unique_ptr<hb_buffer_t, HarfBuzzReleaser<hb_buffer_t, &HarfBuzzCalls::buffer_destroy>>;

// HarfBuzz takes sizes in 26.6 fixed point, as FreeType does.
constexpr double kScaleUnits = 64;

// `text` shaped in the face, with the font at `scale` (26.6 units), or at its units per em
// without one; calls `visit` with the buffer, or nothing when the file cannot be opened (or, with
// `needs_glyphs`, holds no glyphs that HarfBuzz can read).
template <typename Visit>
void Shape(const FontSource& source, std::u16string_view text, std::optional<int> scale,
           bool needs_glyphs, Visit visit) {
  if (!source.path || source.index < 0 || text.empty()) return;
  const Blob blob(HarfBuzz().blob_create_from_file_or_fail(source.path));
  if (!blob || static_cast<unsigned>(source.index) >= HarfBuzz().face_count(blob.get())) return;
  const HBFace face(HarfBuzz().face_create(blob.get(), static_cast<unsigned>(source.index)));
  if (needs_glyphs && HarfBuzz().face_get_glyph_count(face.get()) == 0) return;
  const HBFont font(HarfBuzz().font_create(face.get()));
  const Buffer buffer(HarfBuzz().buffer_create());
  Require(HarfBuzz().buffer_allocation_successful(buffer.get()), kErrNoMemory);
  if (scale) HarfBuzz().font_set_scale(font.get(), *scale, *scale);
  static_assert(sizeof(char16_t) == sizeof(uint16_t));
  HarfBuzz().buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                              static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  HarfBuzz().buffer_guess_segment_properties(buffer.get());
  HarfBuzz().shape(font.get(), buffer.get(), nullptr, 0);
  Require(HarfBuzz().buffer_allocation_successful(buffer.get()), kErrNoMemory);
  visit(buffer.get());
}

}  // namespace

Vector<GlyphID> LayOutText(const FontSource& source, std::u16string_view text, double size) {
  Vector<GlyphID> ids;
  const int scale = static_cast<int>(std::lround(size * kScaleUnits));
  Shape(source, text, scale, false, [&](hb_buffer_t* buffer) {
    // A right-to-left run comes out in visual order already: its first glyph is the leftmost.
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = HarfBuzz().buffer_get_glyph_infos(buffer, &count);
    ids.reserve(count);
    for (unsigned i = 0; i < count; ++i) ids.push_back(static_cast<GlyphID>(glyphs[i].codepoint));
  });
  return ids;
}

TextLayout LayOutTextInFontUnits(const FontSource& source, std::u16string_view text) {
  TextLayout layout;
  Shape(source, text, std::nullopt, true, [&](hb_buffer_t* buffer) {
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = HarfBuzz().buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* places = HarfBuzz().buffer_get_glyph_positions(buffer, nullptr);
    layout.right_to_left = HarfBuzz().buffer_get_direction(buffer) == HB_DIRECTION_RTL;
    layout.glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      layout.glyphs.push_back({.glyph = static_cast<GlyphID>(glyphs[i].codepoint),
                               .cluster = glyphs[i].cluster,
                               .advance_x = places[i].x_advance,
                               .advance_y = places[i].y_advance,
                               .offset_x = places[i].x_offset,
                               .offset_y = places[i].y_offset});
    }
  });
  return layout;
}

}  // namespace zolf
