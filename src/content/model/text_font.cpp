#include "content/model/text_font.h"

namespace zolf {

bool IsVerticalOverHorizontal(const _t_PDEFont& font) {
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  return font.IsVertical() && !(encoding && encoding->IsVertical());
}

FontCode NextFontCode(const _t_PDEFont& font, ByteSpan bytes) {
  if (bytes.empty()) return {};
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const PDCMap* cmap = encoding ? encoding->cmap() : nullptr;
  if (!cmap) return {bytes[0], 1};
  const CMapCode code = cmap->Lookup(bytes);
  // A CID font's code is its CID; a code that maps to nothing stands for CID 0.
  const bool is_cid = code.kind == CMapValueKind::kCID || code.kind == CMapValueKind::kNotdef;
  return {is_cid ? code.value : code.code, code.length};
}

}  // namespace zolf
