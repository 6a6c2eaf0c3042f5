// The codes that each font shows in a document, collected as the content writer writes them, so
// that the widths, ToUnicode map and subset still owed cover exactly those codes.
#include "content/fonts/element_font.h"
#include "content/model/document_record.h"

namespace zolf {

void PDEDocResEnsureCodePoints(CosObj font_cos, _t_PDEFont& font) {
  const CosDoc doc = PDECosObjGetDocNoRaise(font_cos);
  Require(doc != nullptr, kErrBadParameter);
  PDEDocFromCosDoc(doc).resources().EnsureCodePoints(
      &font, font.IsMultiByte(), (font.create_flags() & kPDEFontCodesAreGlyphIDs) != 0);
}

void PDEDocResAddCodePoints(CosDoc doc, _t_PDEFont& font, ByteSpan bytes) {
  if (bytes.empty()) return;
  Require(doc != nullptr, kErrBadParameter);
  // Made when the font is first written into the document; without it the codes have nowhere
  // to go, which is the caller's error.
  const Ref<CodePointsRec> record = PDEDocFromCosDoc(doc).resources().FindCodePoints(&font);
  Require(record != nullptr, kErrBadParameter);
  while (!bytes.empty()) {
    int32_t length = 1;
    if (record->is_mb) length = record->is_gid ? 2 : font.NumCodeBytes(bytes);
    // A CMap code has at most four bytes, and a rule that gives none still moves on.
    length =
        std::clamp<int32_t>(length, 1, std::min<int32_t>(4, static_cast<int32_t>(bytes.size())));
    const uint32_t key = CodePointKey(bytes.first(length));
    bytes = bytes.subspan(length);
    if (record->codes.try_emplace(key, static_cast<uint32_t>(length)).second) {
      font.ResetCreateNeedFlags();
    }
  }
}

bool PDEDocResFindFontCosObj(CosDoc doc, const _t_PDEFont& font, CosObj* out) {
  PDEDocResRec& resources = PDEDocFromCosDoc(doc).resources();
  if (!resources.FindCodePoints(&font)) return false;
  const std::optional<CosObj> found = resources.FindCosObj(&font);
  if (!found) return false;
  if (out) *out = *found;
  return true;
}

}  // namespace zolf
