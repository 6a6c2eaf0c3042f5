// Runs whole texts through CMaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "cmap/cmap.h"
#include "runtime/containers.h"
#include "zolf/geometry.h"

namespace zolf {

// The arguments of a translation of the C interface; a null buffer or a negative size is empty.
template <typename Byte>
std::span<Byte> BufferOf(Byte* data, int32_t size) {
  return {data, data && size > 0 ? static_cast<size_t>(size) : 0};
}

// Writes the values of the text's codes one after another, for as long as they fit whole, and gives
// the bytes that all of them need: negated when `out` is not null and too small.
int32_t PDEncodeRunEncoder(const PDCMap& cmap, ByteSpan text, MutableByteSpan out);

// The same, into a buffer of the right size.
Bytes PDEncodeRunEncoder(const PDCMap& cmap, ByteSpan text);

// Runs `second` over what `first` makes of the text.
int32_t PDEncodeTranscode(const PDCMap& first, const PDCMap& second, ByteSpan text,
                          MutableByteSpan out);

// Consecutive codes that one font of a CMap serves.
struct GlyphCodeRun {
  uint8_t font = 0;
  Bytes codes;  // CIDs as two bytes, character codes at their own length; all big-endian.
  // The displacement of each code's first byte. With `displacement_per_byte`, a character code is
  // followed by a zero displacement for each further byte, and each byte counts as a glyph.
  Vector<KSFloatPoint> displacements;
  size_t glyph_count = 0;
};

// Takes codes from the text, and their displacements (one for each byte, or none at all), until the
// font changes or `max_codes` are done. None when a code maps to a name or a string.
std::optional<GlyphCodeRun> PDEncodeToGlyphCodes(const PDCMap& cmap, ByteSpan& text,
                                                 std::span<const KSFloatPoint>& displacements,
                                                 size_t max_codes, bool displacement_per_byte);

}  // namespace zolf
