// The font-library encoding of a system encoding, for the face of a bound system font.
#include "cmap/named_cmaps.h"
#include "content/fonts/sys_encoding.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

// The Windows code page of a code page number; the four negative CJK numbers stand for the
// Windows pages of their character collections. 0 for what names none.
uint32_t WindowsCodePage(int32_t code_page) {
  switch (code_page) {
    case -9999:
      return 932;
    case -9998:
      return 936;
    case -9997:
      return 949;
    case -9996:
      return 950;
    default:
      return code_page > 0 ? static_cast<uint32_t>(code_page) : 0;
  }
}

// The face's own CID of the glyph of each CID of a collection (for a face that is not CID-keyed,
// the glyph itself), as its Unicode CMap gives the CID's character; a face without a Unicode cmap
// has none of them. Empty for a collection without such a CMap (Identity), whose CIDs are the
// face's.
Vector<uint16_t> GlyphsOfCollection(const Face& face, const CharCollection& collection) {
  Vector<uint16_t> glyphs;
  if (collection.registry == KSAtomNull || collection.ordering == KSAtomNull) return {};
  String name(AtomName(collection.registry));
  name.append("-").append(AtomName(collection.ordering));
  const Ref<PDCMap> to_unicode = PDCMapNewForOrdering(name, true);
  if (!to_unicode) return {};
  if (!face.HasCharMap(CharMap::kUnicode)) return {0};
  for (uint32_t cid = 0; cid <= 0xFFFF; ++cid) {
    const uint8_t code[2] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
    const CMapCode mapped = to_unicode->Lookup(ByteSpan(code, 2));
    const char32_t character =
        mapped.kind == CMapValueKind::kCharCode && mapped.length == 2 ? mapped.FirstCharacter() : 0;
    const GlyphID glyph = character ? face.GlyphOfCode(CharMap::kUnicode, character) : kNotdefGlyph;
    if (!glyph) continue;
    glyphs.resize(cid + 1, 0);
    glyphs[cid] = static_cast<uint16_t>(face.CIDOfGlyph(glyph));
  }
  if (glyphs.empty()) glyphs.push_back(0);
  return glyphs;
}

}  // namespace

namespace zolf {

bool ForeignCIDs(const Face& face, const CharCollection& collection) {
  if (face.info().format != ProgramFormat::kCIDKeyed || collection.registry == KSAtomNull ||
      collection.ordering == KSAtomNull || AtomName(collection.ordering) == "Identity") {
    return false;
  }
  String name(AtomName(collection.registry));
  name.append("-").append(AtomName(collection.ordering));
  return face.info().collection != name;
}

}  // namespace zolf

Ref<GXEncoding> _t_PDSysEncoding::MakeGXEncoding(const Face* face, bool document_program) const {
  switch (kind_) {
    case SysEncodingKind::kBuiltIn:
      // As it is made, an encoding stands for the face's own.
      if (!differences_) return Ref(new GXEncoding);
      [[fallthrough]];
    case SysEncodingKind::kBaseName: {
      Require(face != nullptr, kErrBadParameter);
      // Names first; the font library then goes to the face's (3,1) or (1,0) cmap.
      return GXEncoding::NewFromGlyphNames(*GlyphNames());
    }
    case SysEncodingKind::kCMapName: {
      const bool true_type = face && face->technology() == FontTechnology::kTrueType;
      // An installed TrueType face shows the codes of a Unicode CMap through its own Unicode
      // cmap, the (3,10) one before the (3,1) one. A document's program keeps the CIDs that the
      // CMap gives, which its CIDToGIDMap names.
      if (unicode_cmap_ && true_type && !document_program) {
        if (!face->HasCmap(3, 10) && !face->HasCmap(3, 1)) return nullptr;
        Vector<uint16_t> glyphs(0x10000);
        for (uint32_t code = 0; code < glyphs.size(); ++code) {
          glyphs[code] = static_cast<uint16_t>(face->GlyphOfCode(CharMap::kUnicode, code));
        }
        Ref<GXEncoding> encoding = GXEncoding::NewForCIDs(std::move(glyphs));
        encoding->unicode_codes = true;
        return encoding;
      }
      // A TrueType face's glyphs are the same in both writing modes: its vertical forms come
      // from its own layout, so a vertical CMap reads as its horizontal twin.
      std::string_view name = AtomName(cmap_name_);
      Ref<PDCMap> horizontal;
      if (true_type && name.size() >= 3 && name.ends_with("-V")) {
        String renamed(name);
        renamed.back() = 'H';
        horizontal = PDCMapFindByName(renamed);
      }
      Ref<PDCMap> codes = horizontal ? std::move(horizontal) : cmap_;
      // Its glyphs have no CIDs, or the CIDs of another collection: those of the CMap are the
      // characters that the CMap's collection gives them, through the face's Unicode cmap.
      if (!document_program && (true_type || (face && ForeignCIDs(*face, collection_)))) {
        return GXEncoding::NewForCMap(std::move(codes), GlyphsOfCollection(*face, collection_));
      }
      return GXEncoding::NewForCMap(std::move(codes));
    }
    case SysEncodingKind::kCMapStream:
      // The CMap turns codes into CIDs, and the encoding finds their glyphs.
      return GXEncoding::NewForCMap(cmap_);
    case SysEncodingKind::kCodePage: {
      Require(face != nullptr, kErrBadParameter);
      // A single-byte page goes through the encoding that does its work.
      if (sub_encoding_) return sub_encoding_->MakeGXEncoding(face, document_program);
      // Any other shows its characters through the face's Unicode cmap, when the face claims it.
      const uint32_t windows_page = WindowsCodePage(code_page_);
      Require(windows_page != 0 && face->ListsCodePage(windows_page), kErrBadParameter);
      return GXEncoding::NewForCodePage(windows_page);
    }
  }
  KSAssertFailed(__FILE__, __LINE__, "a known kind of encoding");
  return nullptr;
}
