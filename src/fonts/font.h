// The record of a PDF font dictionary. It holds what is cheap to know at once; the encoding, the
// widths, the metrics and the binding to a font that can draw are made on first use.
//
// To measure text see fonts/widths.h, to draw it fonts/server/bound_font.h, and for the characters
// behind it fonts/translation.h and fonts/encoding_record.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "zolf/font.h"

namespace zolf {

class FontWidths;
class GXBoundFont;
struct DocResourcesRec;
struct FontMetrics;
struct GXEncoding;
struct PDEncodingRec;

enum PDFontFlag : uint32_t {
  // The font names no glyph for the code, so text clean-up may drop or replace it.
  kFontReturnUnnamed = 0x1,
  kFontLineFeedUnnamed = 0x2,
  kFontSpaceUnnamed = 0x4,
  kFontTabUnnamed = 0x20,
  kFontNulUnnamed = 0x40,

  kFontBuiltInSubstitute = 0x8,  // Every character is drawn as `substitute_code`.
  kFontFromName = 0x80,          // Made from a name alone: its codes are host codes.
  kFontServerStateA = 0x100,     // Kept by the font server while the font is realized.
  kFontServerStateB = 0x1000,
  kFontExtractionFailed = 0x200,
  kFontIgnoreEmbedded = 0x400,
  kFontExtracted = 0x800,
  kFontZeroBBox = 0x2000,  // A Type 3 font whose FontBBox is all zeros.
  kFontKnownEmbedded = 0x10000,
  kFontKnownNotEmbedded = 0x20000,
  kFontFauxed = 0x40000,
  kFontFallback = 0x80000,
  kFontBoundForEmbedding = 0x100000,
};

// The style bits of a font, and of what the font server synthesizes.
enum PDFontStyle : uint8_t { kStyleItalic = 1, kStyleBold = 2 };

inline constexpr int32_t kScriptNotComputed = -2;

}  // namespace zolf

// For the thread that opened the document.
struct _t_PDFont : zolf::KSAlloc {
  _t_PDFont(PDDoc owner, zolf::CosDict font_dict);
  ~_t_PDFont();

  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  void Set(uint32_t flag, bool on = true) { flags = on ? flags | flag : flags & ~flag; }
  bool IsType0() const { return !descendants.empty(); }
  bool IsType3() const;
  bool IsCIDFont() const;
  // Whether every code is one byte.
  bool IsSimple() const { return !IsType0() && !IsCIDFont(); }

  PDDoc doc;
  zolf::DocResourcesRec& resources;
  zolf::CosDict dict;  // Null for a font made from a name alone.
  uint32_t index = 0;  // In the document's font table.
  KSAtom subtype = 0;
  zolf::String name;  // With any subset tag.
  uint32_t flags = 0;
  uint8_t style = 0;
  int32_t encoding_index = kPDBuiltInEncoding;
  PDCharSet char_set = kPDUnknownCharSet;
  uint16_t writing_mode = 0;  // 1 is vertical.
  zolf::Vector<PDFont> descendants;
  KSAtom collection = 0;  // "Registry-Ordering", or "Unknown".
  KSFixedRect bbox{};     // At font size 1.
  int32_t script = zolf::kScriptNotComputed;

  // Set before a Type 3 font is realized: the resources of the content that shows it. Its glyphs
  // run with them when the font has none of its own.
  zolf::CosDict type3_resources;

  // Set by the font server.
  uint32_t handle = 0;
  bool binding_in_progress = false;
  bool has_transparent_glyphs = false;
  bool converted_to_truetype = false;
  uint8_t applied_style = 0;
  uint8_t substitute_code = 0;

  // Made on first use.
  zolf::Ref<zolf::PDEncodingRec> encoding;
  zolf::Ref<zolf::PDEncodingRec> to_unicode;
  zolf::Ref<zolf::FontWidths> widths;
  zolf::Ref<zolf::FontMetrics> metrics;
  zolf::Ref<zolf::GXEncoding> cid_to_gid;
  zolf::Ref<zolf::GXBoundFont> binding;
};

namespace zolf {

// The index in the document's font table of the dictionary's record, which is made if there is
// none. A null object gives a font of the default name. Raises kErrBadFont.
uint32_t PDFontCreateFromCosObj(PDDoc doc, CosObj font_dict,
                                std::string_view default_name = "Helvetica");

// The text of a name, or of a string up to its first zero byte: producers write either.
std::optional<std::string_view> NameOrStringText(CosValue value);

// Raises kErrBadParameter unless the font is in its document's table.
_t_PDFont& PDFontValidate(PDFont font);

// Reads the name and the encoding again, after the dictionary has changed.
void PDFontReload(PDFont font);
// Drops all that is made on first use.
void PDFontFreeMemory(PDFont font);

// Raises kErrBadParameter when there is no such descendant.
PDFont PDFontGetDescendant(PDFont font, size_t index = 0);
// The first descendant of a Type 0 font; any other font itself.
inline PDFont PDFontGetLeaf(PDFont font) { return font->IsType0() ? font->descendants[0] : font; }

// The font's own descriptor or else its first descendant's; may be null.
CosDict PDFontGetDescriptor(PDFont font);
// The embedded program; may be null.
CosStream PDFontGetProgram(PDFont font);
// PDFontIsEmbedded without the validation.
bool PDFontCheckEmbedded(PDFont font);
// While it is on, a nonsymbolic font is realized as if it had no program. Gives the old value.
bool PDFontSetIgnoreEmbedded(PDFont font, bool on);

// How the codes of a font are turned into those that its realization draws.
enum class PDFontRealizeKind : uint8_t {
  kAsCoded = 0,
  kPDFDocCodes = 1,
  kBuiltInSubstitute = 2,  // every code becomes the substitute's number
  kHostCodes = 3,
};
// The kind, and for kBuiltInSubstitute the substitute's number in `number` (if given).
PDFontRealizeKind PDFontGetRealizeKind(PDFont font, uint8_t* number = nullptr);

bool PDFontHasToUnicode(PDFont font);
bool PDFontHasEmbeddedCMap(PDFont font);
// 0 unless the font's /Encoding is a name.
KSAtom PDFontGetEncodingAtom(PDFont font);
// The first name with a subset tag among those of the font, its descendant and its descriptor;
// empty when none has one.
std::string_view PDFontGetSubsetName(CosDict font_dict);
inline bool PDFontIsSubset(PDFont font) { return !PDFontGetSubsetName(font->dict).empty(); }

// Binds the font to one that can draw, unless it is bound already, and gives the binding's handle.
// Raises kErrBadFont for a font that has neither a descriptor nor standard metrics.
uint32_t PDFontRealize(PDFont font, uint16_t for_embedding);
void PDFontUnrealize(PDFont font);

// The fields, for the function tables.
KSBool PDFontIsRealized(PDFont font);
// 1 for an encoding that says it is written vertically: a name ending in "V" or a CMap whose /WMode
// is not 0.
uint16_t PDFontComputeWMode(CosValue encoding);
uint16_t PDFontGetWMode(PDFont font);
uint8_t PDFontGetStyle(PDFont font);
uint16_t PDFontGetDescendantCount(PDFont font);

}  // namespace zolf
