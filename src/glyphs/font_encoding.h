// A recipe for finding the glyph of a code. It names no font, so fonts can share it.
#pragma once

#include <cstdint>

#include "cmap/cmap.h"
#include "glyphs/encodings.h"
#include "glyphs/outline.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

class Face;

// Fill in the fields before sharing it. As it is made, it stands for the font's own encoding.
struct GXEncoding : RefCounted {
  static Ref<GXEncoding> NewFromGlyphNames(const GlyphNames& names);
  // Codes are CIDs. With a table (a CIDToGIDMap) they are looked up there.
  static Ref<GXEncoding> NewForCIDs(Vector<uint16_t> glyphs_by_cid = {});
  // Codes are those of a CMap's text, which gives their CIDs; these go on as in NewForCIDs. A code
  // above 255, or one byte that the CMap takes for the start of a longer code, is two bytes.
  static Ref<GXEncoding> NewForCMap(Ref<PDCMap> cmap, Vector<uint16_t> glyphs_by_cid = {});
  // Codes are the characters of a Windows code page, one byte below 256 and two (lead byte
  // first) above, shown through the face's Unicode cmap.
  static Ref<GXEncoding> NewForCodePage(uint32_t code_page);

  // The name by which a font without an encoding of its own knows the code; may be null.
  const char* NameOf(uint8_t code) const;

  // Follows ISO 32000-1, 9.6.6 and 9.7.4.2, and goes on looking where those rules find nothing.
  GlyphID FindGlyph(const Face& face, uint32_t code) const;

  // The strings must outlive the encoding. A code without a name takes the font's own glyph.
  GlyphNames names{};
  // For the codes that neither `names` nor the font's own encoding have; may be null.
  const GlyphNames* default_names = nullptr;
  // A TrueType program is asked for the code before it is asked for the name.
  bool symbolic = false;

  bool codes_are_cids = false;
  Vector<uint16_t> glyphs_by_cid;
  Ref<PDCMap> cmap;        // With codes_are_cids: the codes are read through it first.
  uint32_t code_page = 0;  // 0: the codes are not those of a code page
  // With codes_are_cids: the table holds the glyphs of the first 65,536 Unicode values, and a
  // longer code (a UTF-16 surrogate pair, or a UTF-32 value) goes to the face's Unicode cmap.
  bool unicode_codes = false;
};

// The glyph of this name or, failing that, of the character that the name stands for.
GlyphID FindGlyphByName(const Face& face, const char* name);

}  // namespace zolf
