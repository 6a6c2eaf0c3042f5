// The font-library encoding of a system encoding, for the face of a bound system font.
#include "content/fonts/sys_encoding.h"
#include "glyphs/face.h"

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

}  // namespace

Ref<GXEncoding> _t_PDSysEncoding::MakeGXEncoding(const Face* face) const {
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
    case SysEncodingKind::kCMapName:
      // A TrueType face shows the codes of a Unicode CMap through its own Unicode cmap, the
      // (3,10) one before the (3,1) one; its glyphs are the same in both writing modes.
      if (unicode_cmap_ && face && face->technology() == FontTechnology::kTrueType) {
        if (!face->HasCmap(3, 10) && !face->HasCmap(3, 1)) return nullptr;
        Vector<uint16_t> glyphs(0x10000);
        for (uint32_t code = 0; code < glyphs.size(); ++code) {
          glyphs[code] = static_cast<uint16_t>(face->GlyphOfCode(CharMap::kUnicode, code));
        }
        return GXEncoding::NewForCIDs(std::move(glyphs));
      }
      [[fallthrough]];
    case SysEncodingKind::kCMapStream:
      // The CMap turns codes into CIDs, and the encoding finds their glyphs.
      return GXEncoding::NewForCIDs();
    case SysEncodingKind::kCodePage: {
      Require(face != nullptr, kErrBadParameter);
      // A single-byte page goes through the encoding that does its work.
      if (sub_encoding_) return sub_encoding_->MakeGXEncoding(face);
      // Any other shows its characters through the face's Unicode cmap, when the face claims it.
      const uint32_t windows_page = WindowsCodePage(code_page_);
      Require(windows_page != 0 && face->ListsCodePage(windows_page), kErrBadParameter);
      return GXEncoding::NewForCodePage(windows_page);
    }
  }
  KSAssertFailed(__FILE__, __LINE__, "a known kind of encoding");
  return nullptr;
}
