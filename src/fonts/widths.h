// Splits a font's text into characters and gives their widths. No font program is opened for it.
//
//   Ref<FontWidths> widths = PDFontGetFontWidths(font);
//   for (ByteSpan rest = text; !rest.empty();) pen += widths->Width(widths->Next(rest));
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "cmap/cmap.h"
#include "fonts/font.h"

namespace zolf {

struct PDFontChar {
  // Word spacing applies to it (ISO 32000-1, 9.3.3).
  bool IsWordSpace() const { return length == 1 && code == ' '; }

  uint32_t code;
  uint16_t cid;    // In a simple font, the code again.
  uint8_t length;  // In bytes; at least 1.
};

// At font size 1 (ISO 32000-1, 9.7.4.3).
struct VerticalMetrics {
  float displacement;     // Mostly -1.
  KSFloatPoint position;  // From the glyph's horizontal origin to the pen.
};

inline constexpr float kGlyphUnitsPerEm = 1000;

// A width in whole glyph units, rounded from the fixed-point form that hosts are given, so that
// the two answers agree.
int32_t WidthInThousandths(float width);

// The widths of a CIDFont, or of a simple font by code. At font size 1.
struct WidthTable {
  static constexpr float kNoWidth = std::numeric_limits<float>::max();

  bool HasOwnWidth(uint16_t cid) const { return cid < widths.size() && widths[cid] != kNoWidth; }
  float Width(uint16_t cid) const { return HasOwnWidth(cid) ? widths[cid] : default_width; }
  VerticalMetrics Vertical(uint16_t cid) const;

  Vector<float> widths;
  float default_width = 1;
  HashMap<uint16_t, VerticalMetrics> vertical;
  float default_position_y = 0.88f;
  float default_displacement = -1;
};

// Immutable, so any thread may read it.
class FontWidths : public RefCounted {
 public:
  // A simple font; `first` and `last` are the codes for which it states widths.
  FontWidths(WidthTable table, uint8_t first, uint8_t last)
      : table_(std::move(table)), first_code_(first), last_code_(last) {}
  // A Type 0 font.
  FontWidths(WidthTable table, Ref<PDCMap> cmap, bool vertical)
      : table_(std::move(table)), cmap_(std::move(cmap)), vertical_(vertical) {}

  // Takes one character off the text, which must not be empty.
  PDFontChar Next(ByteSpan& text) const {
    if (cmap_) return NextThroughCMap(text);
    const uint8_t code = text[0];
    text = text.subspan(1);
    return {code, code, 1};
  }

  // The horizontal width, also of a vertical font.
  float Width(PDFontChar character) const { return table_.Width(character.cid); }
  VerticalMetrics Vertical(PDFontChar character) const { return table_.Vertical(character.cid); }
  // Along the direction of writing.
  float Advance(PDFontChar character) const {
    return vertical_ ? Vertical(character).displacement : Width(character);
  }

  // What the table takes up, roughly: what freeing it gives back.
  size_t ByteSize() const {
    return sizeof *this + table_.widths.capacity() * sizeof(float) +
           table_.vertical.size() * sizeof(std::pair<uint16_t, VerticalMetrics>);
  }

  bool is_composite() const { return cmap_ != nullptr; }
  bool is_vertical() const { return vertical_; }
  const WidthTable& table() const { return table_; }
  uint8_t first_code() const { return first_code_; }
  uint8_t last_code() const { return last_code_; }

 private:
  PDFontChar NextThroughCMap(ByteSpan& text) const;

  WidthTable table_;
  Ref<PDCMap> cmap_;
  bool vertical_ = false;
  uint8_t first_code_ = 0;
  uint8_t last_code_ = UINT8_MAX;
};

// Read on first use. Bad widths are logged and replaced; it raises only when a Type 0 font has no
// usable CMap. Keep a copy of the reference while allocating: a purge frees widths that nobody
// holds.
const Ref<FontWidths>& PDFontGetFontWidths(PDFont font);

// In thousandths, by code or by host code. False when a Type 0 font has no one-byte widths.
bool PDFontGetIntWidths(PDFont font, std::span<uint16_t, 256> widths, bool by_host_code);

// Reads a CIDFont's /DW, /DW2, /W and /W2 as far as they are sound, and logs the rest.
WidthTable PDFontReadCIDWidths(PDFont cid_font);
// Reads /DW2 into the table's defaults; false when it is there but is not two numbers.
bool PDFontReadDW2(CosDict cid_font, WidthTable& table);

}  // namespace zolf
