// A CIDFont's map from CIDs to glyph indexes (ISO 32000-1, 9.7.4.2).
#include <algorithm>

#include "fonts/metrics.h"
#include "glyphs/font_encoding.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr size_t kCIDCount = 65536;

// None for Identity. A stream too short for a CID maps it to glyph 0, so an empty one maps all
// CIDs there: the one entry stands for them.
Vector<uint16_t> ReadGlyphIndexes(CosStream map) {
  if (!map) return {};
  Bytes data(2 * kCIDCount);
  Vector<uint16_t> glyphs(std::max<size_t>((map.ReadStart(data) + 1) / 2, 1));
  for (size_t cid = 0; cid < glyphs.size(); ++cid) {
    glyphs[cid] = static_cast<uint16_t>(data[2 * cid] << 8 | data[2 * cid + 1]);
  }
  return glyphs;
}

}  // namespace

const Ref<GXEncoding>& PDFontGetCIDToGIDMap(PDFont font) {
  if (!font->cid_to_gid) {
    const CosStream map = PDFontGetLeaf(font)->dict.FindStream(atoms::CIDToGIDMap);
    font->cid_to_gid = GXEncoding::NewForCIDs(ReadGlyphIndexes(map));
  }
  return font->cid_to_gid;
}

uint16_t PDFontCIDToGID(PDFont font, uint16_t cid) {
  const Vector<uint16_t>& glyphs = PDFontGetCIDToGIDMap(font)->glyphs_by_cid;
  if (glyphs.empty()) return cid;
  return cid < glyphs.size() ? glyphs[cid] : 0;
}

}  // namespace zolf
