// What a composite font's system font says of its components: which one draws a CID, and where
// each puts its glyphs.
#include "content/fonts/element_font.h"
#include "content/fonts/sys_font.h"
#include "glyphs/composite_font.h"

namespace zolf {
namespace {

const _t_PDSysFont* SysFontOf(const _t_PDEFont& font) {
  const _t_PDEObject* record = font.sys_font.get();
  return record && record->GetType() == kPDSysFont ? static_cast<const _t_PDSysFont*>(record)
                                                   : nullptr;
}

}  // namespace

uint32_t PDEFontComponentOfCID(const _t_PDEFont& font, uint32_t cid) {
  const _t_PDSysFont* record = SysFontOf(font);
  if (!record || !record->font || cid > 0xFFFF) return 0;
  return CompositeComponentOf(*record->font, static_cast<uint16_t>(cid)).value_or(0);
}

PDEComponentPlacement PDEFontComponentPlacement(const _t_PDEFont& font, uint32_t component) {
  PDEComponentPlacement placement;
  const _t_PDSysFont* record = SysFontOf(font);
  if (!record || component >= record->components.size()) return placement;
  const _t_PDSysFont::Component& given = record->components[component];
  const auto& m = given.matrix;
  placement.matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  placement.words = given.words;
  placement.swap_in_vertical = (record->component_flags & 1) != 0;
  return placement;
}

}  // namespace zolf
