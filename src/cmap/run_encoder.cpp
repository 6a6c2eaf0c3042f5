/*
 * Feeds a text to a CMap code by code and strings the values together. The encoders use Decode,
 * which moves the text on by itself. PDEncodeToGlyphCodes uses Lookup and moves the text only once
 * a code is accepted, so that a code of another font is still there for the next call.
 */
#include "cmap/run_encoder.h"

#include <algorithm>

#include "values/numbers/checked.h"

namespace zolf {
namespace {

void AppendValue(const CMapCode& code, Bytes& out) {
  code.WriteValue(out.Extend(code.ValueSize()));
}

}  // namespace

int32_t PDEncodeRunEncoder(const PDCMap& cmap, ByteSpan text, MutableByteSpan out) {
  size_t needed = 0;
  while (!text.empty()) {
    const CMapCode code = cmap.Decode(text);
    const size_t size = code.ValueSize();
    // The count goes on when the buffer is full, and as it never shrinks, no later value is
    // written behind one that did not fit.
    if (needed + size <= out.size()) code.WriteValue(out.data() + needed);
    needed += size;
  }
  const auto result = CheckedCast<int32_t>(needed);
  return out.data() && needed > out.size() ? -result : result;
}

Bytes PDEncodeRunEncoder(const PDCMap& cmap, ByteSpan text) {
  Bytes values;
  values.reserve(2 * text.size());
  while (!text.empty()) AppendValue(cmap.Decode(text), values);
  return values;
}

int32_t PDEncodeTranscode(const PDCMap& first, const PDCMap& second, ByteSpan text,
                          MutableByteSpan out) {
  return PDEncodeRunEncoder(second, PDEncodeRunEncoder(first, text), out);
}

std::optional<GlyphCodeRun> PDEncodeToGlyphCodes(const PDCMap& cmap, ByteSpan& text,
                                                 std::span<const KSFloatPoint>& displacements,
                                                 size_t max_codes, bool displacement_per_byte) {
  GlyphCodeRun run;
  for (size_t done = 0; !text.empty() && done < max_codes; ++done) {
    CMapCode code = cmap.Lookup(text);
    if (done > 0 && code.font != run.font) break;
    if (code.kind == CMapValueKind::kNotdef) code.kind = CMapValueKind::kCID;
    const bool is_character = code.kind == CMapValueKind::kCharCode;
    if (!is_character && code.kind != CMapValueKind::kCID) return std::nullopt;

    run.font = code.font;
    run.glyph_count += is_character && displacement_per_byte ? code.value_length : 1;
    AppendValue(code, run.codes);
    text = text.subspan(code.length);
    if (displacements.empty()) continue;
    // When each byte counts, a two-byte code that maps to a two-byte character code adds two
    // glyphs: its first displacement is pushed, the resize adds a zero, and both of its
    // displacements are then dropped from the input.
    run.displacements.push_back(displacements.front());
    run.displacements.resize(run.glyph_count);
    displacements = displacements.subspan(std::min<size_t>(code.length, displacements.size()));
  }
  return run;
}

}  // namespace zolf
