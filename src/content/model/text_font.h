// What runs of text ask of their element fonts: counts, byte offsets, advances and codes.
#pragma once

#include <cstdint>

#include "content/fonts/element_font.h"
#include "content/model/object.h"
#include "runtime/containers.h"

namespace zolf {

// The element font that a run holds; the run checked its type when it took it.
inline _t_PDEFont& ElementFontOf(_t_PDEObject* font) { return static_cast<_t_PDEFont&>(*font); }

// Whether the font reads its codes as glyph ids.
inline bool CodesAreGlyphIDs(const _t_PDEFont& font) {
  return (font.map_flags() & kPDEFontCodesAreGlyphIDs) != 0;
}

// A vertical font whose encoding is horizontal: its runs hold one character each.
bool IsVerticalOverHorizontal(const _t_PDEFont& font);

// One code read from `bytes` by the font's encoding, and the bytes it took; 0 bytes when none
// could be read.
struct FontCode {
  uint32_t code = 0;
  int32_t consumed = 0;
};
FontCode NextFontCode(const _t_PDEFont& font, ByteSpan bytes);

}  // namespace zolf
