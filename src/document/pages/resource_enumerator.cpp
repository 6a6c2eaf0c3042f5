/*
 * Extends a general walk over resources with the rules for annotations, inherited page resources
 * and forms that stand for a page of another document. Option bits choose which annotations count
 * and whether fonts are left out. The set of visited objects is shared by all these paths, so an
 * object reached twice is handled once and loops end.
 */
#include "document/pages/resource_enumerator.h"

#include "document/document.h"
#include "document/hooks.h"
#include "document/pages/page_tree.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Annotation flags (ISO 32000-1, 12.5.3).
constexpr int32_t kHidden = 0x2;
constexpr int32_t kPrint = 0x4;
constexpr int32_t kNoView = 0x20;

CosStream NormalAppearance(CosDict annot) {
  const CosValue normal = annot.FindDict(atoms::AP).Get(atoms::N);
  const std::optional<CosName> state = annot.Get(atoms::AS).AsCosName();
  // /N is either one stream or a dictionary of streams by state: with /AS /On, the stream under
  // /On is taken.
  return normal.IsDict() && state ? CosDict(normal).FindStream(*state) : normal.AsStream();
}

}  // namespace

void ResourceEnumerator::EnumAnnot(CosDict annot) {
  if (!(options_ & (kVisitAnnots | kVisitWidgets)) || IsVisited(annot)) return;
  // Marked before the flags are tested, so a hidden annotation is not examined again either.
  MarkVisited(annot);
  const int32_t flags = annot.FindInt(atoms::F).value_or(0);
  if (flags & kHidden) return;
  // This option takes precedence: with both bits set, the general walk below is not reached.
  if (options_ & kVisitWidgets) return EnumPrintedAppearance(annot, flags);
  if (!(flags & kNoView)) CosResourceEnumerator::EnumAnnot(annot);
}

void ResourceEnumerator::EnumPrintedAppearance(CosDict annot, int32_t flags) {
  const KSAtom subtype = annot.FindName(atoms::Subtype).value_or(KSAtomNull);
  const bool printing = options_ & kVisitForPrinting;
  // Printing lets only widgets through. Otherwise watermarks pass too, and other subtypes if
  // annotations were asked for.
  if (subtype != atoms::Widget &&
      (printing || (!(options_ & kVisitAnnots) && subtype != atoms::Watermark)))
    return;
  if (!(flags & kPrint) && subtype != atoms::Popup) return;
  const auto& hook = document_hooks::annot_appearance;
  if (const CosStream form = hook ? hook(annot, printing) : NormalAppearance(annot))
    EnumForm(form.handle());
}

std::span<const KSAtom> ResourceEnumerator::GetCategories() const {
  static constexpr KSAtom kWithoutFonts[] = {atoms::ExtGState, atoms::ColorSpace,
                                             atoms::Pattern,   atoms::Shading,
                                             atoms::XObject,   atoms::Properties};
  return options_ & kSkipFonts ? kWithoutFonts : CosResourceEnumerator::GetCategories();
}

void ResourceEnumerator::EnumPageResources(CosDict page) {
  if (IsVisited(page)) return;
  MarkVisited(page);
  EnumResources(PDGetInheritedAttr(page, atoms::Resources));
}

bool ResourceEnumerator::FollowReference(CosDict form, FunctionRef<void(CosDict page)> visit,
                                         bool then_form) {
  if (!form.Has(atoms::Ref) || IsVisited(form)) return false;
  const std::optional<ReferencedPage> target =
      document_hooks::resolve_reference_xobject(FindDocument(form), form, CurrentReferenceBase());
  if (!target) return false;
  // Opening a file again gives the same document, so the set of visited objects ends any loop. The
  // document stays open for as long as its handles are in that set.
  referenced_.emplace_back(target->doc);
  // With `then_form` the form stays unmarked, or a later visit to the form itself would be taken
  // for a repeat.
  if (!then_form) MarkVisited(form);
  if (reference_depth_ < limits::kReferenceXObjectDepth) {
    const ScopedValue deeper(reference_depth_, reference_depth_ + 1);
    visit(PDPageTreeGetPageObj(target->doc, target->number));
  }
  // True even at the depth limit, where the reference was resolved but its page is not visited.
  return true;
}

}  // namespace zolf
