#include "glyphs/text_layout.h"

#include <hb.h>

#include <cmath>
#include <memory>

#include "runtime/error.h"

namespace zolf {
namespace {

template <typename T, void (*kDestroy)(T*)>
struct Releaser {
  void operator()(T* object) const { kDestroy(object); }
};
using Blob = std::unique_ptr<hb_blob_t, Releaser<hb_blob_t, hb_blob_destroy>>;
using HBFace = std::unique_ptr<hb_face_t, Releaser<hb_face_t, hb_face_destroy>>;
using HBFont = std::unique_ptr<hb_font_t, Releaser<hb_font_t, hb_font_destroy>>;
using Buffer = std::unique_ptr<hb_buffer_t, Releaser<hb_buffer_t, hb_buffer_destroy>>;

// HarfBuzz takes sizes in 26.6 fixed point, as FreeType does.
constexpr double kScaleUnits = 64;

}  // namespace

Vector<GlyphID> LayOutText(const FontSource& source, std::u16string_view text, double size) {
  if (!source.path || source.index < 0 || text.empty()) return {};
  const Blob blob(hb_blob_create_from_file_or_fail(source.path));
  if (!blob || static_cast<unsigned>(source.index) >= hb_face_count(blob.get())) return {};
  const HBFace face(hb_face_create(blob.get(), static_cast<unsigned>(source.index)));
  const HBFont font(hb_font_create(face.get()));
  const Buffer buffer(hb_buffer_create());
  Require(hb_buffer_allocation_successful(buffer.get()), kErrNoMemory);
  const int scale = static_cast<int>(std::lround(size * kScaleUnits));
  hb_font_set_scale(font.get(), scale, scale);
  static_assert(sizeof(char16_t) == sizeof(uint16_t));
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                      static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font.get(), buffer.get(), nullptr, 0);
  Require(hb_buffer_allocation_successful(buffer.get()), kErrNoMemory);
  // A right-to-left run comes out in visual order already: its first glyph is the leftmost.
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
  Vector<GlyphID> ids;
  ids.reserve(count);
  for (unsigned i = 0; i < count; ++i) ids.push_back(static_cast<GlyphID>(glyphs[i].codepoint));
  return ids;
}

}  // namespace zolf
