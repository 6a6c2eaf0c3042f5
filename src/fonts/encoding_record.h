// What a font's /Encoding or /ToUnicode says, in tables.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "cmap/cmap.h"
#include "cmap/text_encoder.h"
#include "fonts/font.h"
#include "glyphs/encodings.h"

namespace zolf {

// Fonts with the same encoding index share one record.
struct PDEncodingRec : RefCounted {
  // The code's own name or else, for an ASCII code, the one that the base encoding implies.
  const char* GlyphName(uint8_t code) const;

  // For a simple font, the single-byte CMap over `names`.
  Ref<PDCMap> cmap;
  Ref<PDTextEncoder> text_encoder;
  Bytes sample;               // Of a ToUnicode CMap's text; see PDCMapParse.
  bool maps_nothing = false;  // a ToUnicode CMap without a single mapping

  // The rest is for simple fonts.
  std::optional<NamedEncoding> base;
  PDCharSet char_set = kPDUnknownCharSet;
  // As PDFontAcquireEncodingArray gives them: null for ASCII codes that keep their glyph.
  GlyphNames names{};
  std::bitset<256> differs;  // The codes that /Differences names.
  CodeTable host_codes{};
  CodeTable pdf_doc_codes{};
};

// The font's record, made on first use; for kPDBuiltInEncoding one without names. Raises
// kErrCorruptCMap, or logs and raises kErrMissingCMap, for a Type 0 font without a usable CMap.
const Ref<PDEncodingRec>& PDFontAcquireEncodingRec(PDFont font);
// The same, but null for kPDBuiltInEncoding, unless the font is made from a name alone.
const PDEncodingRec* PDFontGetEncodingRec(PDFont font);

// The record whose CMap is the font's /ToUnicode; ask PDFontHasToUnicode first. Raises
// kErrCorruptCMap.
const Ref<PDEncodingRec>& PDFontAcquireUCSRec(PDFont font);

// The thread's record of one of the first six named encodings.
const Ref<PDEncodingRec>& PDGetBuiltInEncodingRec(NamedEncoding encoding);

// The StandardEncoding names, if the codes that the font leaves unnamed fall back on them; or null.
const GlyphNames* PDFontGetFallbackGlyphNames(PDFont font);

// The index of a built-in encoding's name; kPDBuiltInEncoding for any other object.
int32_t BuiltInEncodingIndex(CosValue name);
// Chooses the font's encoding index from its dictionary, and unrealizes it.
void PDFontComputeEncodingIndex(PDFont font);

// The CMap that a name or a stream stands for; null for any other object. Raises as PDCMapByName
// and PDCMapParse do. A CMap that is read from a stream has codes of the given bound.
Ref<PDCMap> PDCMapNewFromCosObj(CosValue object, Bytes* sample = nullptr,
                                CMapCodeBound bound = CMapCodeBound::kCodespaces);

}  // namespace zolf
