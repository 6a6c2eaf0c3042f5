#include "glyphs/text_layout.h"

#include <cmath>
#include <memory>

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

}  // namespace

Vector<GlyphID> LayOutText(const FontSource& source, std::u16string_view text, double size) {
  if (!source.path || source.index < 0 || text.empty()) return {};
  const Blob blob(HarfBuzz().blob_create_from_file_or_fail(source.path));
  if (!blob || static_cast<unsigned>(source.index) >= HarfBuzz().face_count(blob.get())) return {};
  const HBFace face(HarfBuzz().face_create(blob.get(), static_cast<unsigned>(source.index)));
  const HBFont font(HarfBuzz().font_create(face.get()));
  const Buffer buffer(HarfBuzz().buffer_create());
  Require(HarfBuzz().buffer_allocation_successful(buffer.get()), kErrNoMemory);
  const int scale = static_cast<int>(std::lround(size * kScaleUnits));
  HarfBuzz().font_set_scale(font.get(), scale, scale);
  static_assert(sizeof(char16_t) == sizeof(uint16_t));
  HarfBuzz().buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                              static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  HarfBuzz().buffer_guess_segment_properties(buffer.get());
  HarfBuzz().shape(font.get(), buffer.get(), nullptr, 0);
  Require(HarfBuzz().buffer_allocation_successful(buffer.get()), kErrNoMemory);
  // A right-to-left run comes out in visual order already: its first glyph is the leftmost.
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = HarfBuzz().buffer_get_glyph_infos(buffer.get(), &count);
  Vector<GlyphID> ids;
  ids.reserve(count);
  for (unsigned i = 0; i < count; ++i) ids.push_back(static_cast<GlyphID>(glyphs[i].codepoint));
  return ids;
}

}  // namespace zolf
