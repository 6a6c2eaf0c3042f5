// An image XObject may list alternates; the one marked "DefaultForPrinting" stands in for it on
// paper (ISO 32000-1, 8.9.5.4).
#include "print/image_alternates.h"

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/hft.h"
#include "zolf/print.h"

namespace zolf::print {
namespace {

constexpr int32_t kSelectAlternateSelector = 345;

// The alternate image stream marked for printing, or nothing. The walk stops at the first element
// it cannot read, so that a damaged array never selects something past the damage.
std::optional<CosStream> PrintingAlternate(CosDict image) {
  for (const CosValue element : image.Get(atoms::Alternates).AsArray()) {
    if (!element.IsDict()) return std::nullopt;
    const CosValue marked = CosDict(element).Get(atoms::DefaultForPrinting);
    if (marked.IsNull()) continue;
    const std::optional<bool> value = marked.AsBool();
    if (!value) return std::nullopt;
    if (!*value) continue;
    const CosValue chosen = CosDict(element).Get(atoms::Image);
    if (!chosen.IsStream() || !CosDict(chosen).Get(atoms::Subtype).IsName()) return std::nullopt;
    return chosen.AsStream();
  }
  return std::nullopt;
}

}  // namespace

CosObj SelectImageAlternate(CosObj image, KSBool printing, int32_t, KSBool* unchanged, void*) {
  if (unchanged) *unchanged = 1;
  if (!printing) return image;
  const std::optional<CosStream> alternate = PrintingAlternate(CosValue(image).AsDict());
  if (!alternate) return image;
  if (unchanged) *unchanged = 0;
  return *alternate;
}

}  // namespace zolf::print

CosObj PDImageSelectAlternate(CosObj image, KSBool printing, int32_t reserved, KSBool* unchanged,
                              void* client_data) {
  return zolf::Guard([&] {
    return zolf::ReplaceableEntry(zolf::atoms::PDModel, zolf::print::kSelectAlternateSelector,
                                  zolf::print::SelectImageAlternate)(image, printing, reserved,
                                                                     unchanged, client_data);
  });
}
