// The font-library encoding of a system encoding, for the face of a bound system font.
#include "content/fonts/sys_encoding.h"
#include "glyphs/face.h"

using namespace zolf;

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
    case SysEncodingKind::kCMapStream:
      // The CMap turns codes into CIDs, and the encoding finds their glyphs.
      return GXEncoding::NewForCIDs();
    case SysEncodingKind::kCodePage:
      // Only the single-byte pages have tables here; the face lists no other page.
      Require(face != nullptr && sub_encoding_ != nullptr, kErrBadParameter);
      return sub_encoding_->MakeGXEncoding(face);
  }
  KSAssertFailed(__FILE__, __LINE__, "a known kind of encoding");
  return nullptr;
}
