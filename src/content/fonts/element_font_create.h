// Element fonts made from installed faces: their dictionaries, descendants and descriptors are
// written into a Cos document, and widths, ToUnicode map and program at once or later.
#pragma once

#include <cstdint>

#include "content/fonts/element_font.h"
#include "content/fonts/sys_encoding.h"
#include "content/fonts/sys_font.h"

namespace zolf {

// The creation flags of element fonts.
inline constexpr uint32_t kPDEFontCreateEmbedded = 0x1;
inline constexpr uint32_t kPDEFontCreateSubset = 0x2;
inline constexpr uint32_t kPDEFontCreateNotEmbedded = 0x4;
inline constexpr uint32_t kPDEFontCreateGlyphIDs = 0x8;
inline constexpr uint32_t kPDEFontCreateDeferWidths = 0x10;
inline constexpr uint32_t kPDEFontCreateIdentity = 0x20;
inline constexpr uint32_t kPDEFontCreateToUnicode = 0x40;
inline constexpr uint32_t kPDEFontCreateOpenType = 0x100;

// The core creation, with one reference for the caller. A null `doc` is the thread's scratch
// document and a KSAtomNull `name` the system font's PDF name. Raises kErrPDEBadObjectType for
// objects of the wrong type and kErrBadParameter for flags or a pair that cannot make a font.
Ref<_t_PDEFont> PDEFontCreateFromSysFontAndEncodingInDoc(_t_PDSysFont& font,
                                                         _t_PDSysEncoding& encoding, KSAtom name,
                                                         uint32_t flags, CosDoc doc);

// Chooses the encoding of the system font for `flags`, then makes the font as above.
Ref<_t_PDEFont> PDEFontCreateFromSysFontExInDoc(_t_PDSysFont& font, uint32_t flags, KSAtom name,
                                                const KSFixed* design_vector, CosDoc doc);

// A code of a font, its length in bytes and its glyph.
struct FontCode {
  uint32_t code;
  uint32_t length;
  GlyphID glyph;
};

// Every code of the font with its glyph: each glyph of an identity font as its own code, else
// code 0 and each one- or two-byte code that the encoding reads whole and maps to a glyph.
// Raises kErrPDEFontWidths for a composite font or one without a system font.
Vector<FontCode> PDEFontAllCodes(_t_PDEFont& font);

// The width of one CID, and where its vertical origin lies from its horizontal one (its vertical
// advance is always -1000).
struct CIDWidth {
  uint16_t cid;
  uint16_t width;
};
struct CIDVertical {
  uint16_t cid;
  int32_t vx;
  int32_t vy;
};

// A descendant's /W array of `records`, in ranges of one width and lists of different ones; the
// first record of a CID counts.
CosObj PDEFontWArray(CosDoc doc, Vector<CIDWidth> records);
// A descendant's /W2 array of `records`: each run of neighbours with one origin as one range from
// its first CID to its last, each other record as a range of its own.
CosObj PDEFontW2Array(CosDoc doc, Vector<CIDVertical> records);

// Writes /Widths, /FirstChar and /LastChar, or the descendant's /DW and /W, into the font's
// dictionary in `doc` (null: its own), if widths are still owed there.
void PDEFontCreateWidthsNowIn(_t_PDEFont& font, CosDoc doc);

// Whether a Type 0 font has widths to measure in `doc` yet: codes shown there, glyphs added by
// glyph runs, or all its glyphs.
bool PDEFontHasCIDWidthsToMeasure(_t_PDEFont& font, CosDoc doc);

// Writes /Widths, /FirstChar and /LastChar of the one-byte codes into `target`, a simple font's
// dictionary in `doc`.
void PDEFontWriteSimpleWidthsOfCodes(_t_PDEFont& font, CosDoc doc, CosObj target,
                                     const Vector<uint32_t>& codes);

// Writes the ToUnicode CMap of the codes the font shows in `doc` (null: its own), if owed there.
void PDEFontCreateToUnicodeNowIn(_t_PDEFont& font, CosDoc doc);

// Embeds the font's program in `doc` (null: its own), as a subset unless `whole`, if owed there.
void PDEFontEmbedNowIn(_t_PDEFont& font, CosDoc doc, bool whole);

// Binds the system font to a font read from a dictionary and not changed since. Raises
// kErrBadParameter for any other font, a Type 3 font or one already bound.
void PDEFontBindSysFont(_t_PDEFont& font, _t_PDSysFont& sys_font);
// The bound system font, lent; for an embedded font without one, a record of its program is
// made and bound first. Null when there is none.
_t_PDSysFont* PDEFontFindSysFont(_t_PDEFont& font);
// Changes the system encoding and the /Encoding; nothing when it is the same.
void PDEFontChangeSysEncoding(_t_PDEFont& font, _t_PDSysEncoding& encoding);

}  // namespace zolf
