// The base of the visitors that learn from a page's resources what its contents may need.
#pragma once

#include <cstdint>
#include <span>

#include "cos/graph/resource_enumerator.h"
#include "document/document.h"
#include "runtime/function_ref.h"
#include "zolf/page.h"

namespace zolf {

// What a visitor looks at besides the page's own resources.
enum ResourceOptions : uint32_t {
  // Alone: the normal, rollover and down appearances of all annotations that can be seen.
  kVisitAnnots = 0x1,
  // The appearance that would be printed: of widgets and watermarks, or with kVisitAnnots of all.
  kVisitWidgets = 0x2,
  kVisitForPrinting = 0x4,  // narrows that to widgets
  kSkipFonts = 0x8,
  kIgnoreZeroAlpha = 0x10,  // for the detection of transparency
};

class ResourceEnumerator : public CosResourceEnumerator {
 public:
  explicit ResourceEnumerator(uint32_t options) : options_(options) {}

  void EnumAnnot(CosDict annot) override;
  std::span<const KSAtom> GetCategories() const override;
  // The resources of the page alone, inherited or not.
  void EnumPageResources(CosDict page);

  uint32_t options() const { return options_; }

 protected:
  // If the form is a reference XObject (ISO 32000-1, 8.10.4) whose page can be opened, calls
  // `visit` with that page, unless the walk is inside it already, and returns true. The form then
  // counts as visited, unless `then_form` says that its own visit follows.
  bool FollowReference(CosDict form, FunctionRef<void(CosDict page)> visit, bool then_form = false);
  // Every appearance of the annotation, whether or not it is shown.
  void EnumAllAppearances(CosDict annot) { CosResourceEnumerator::EnumAnnot(annot); }

 private:
  void EnumPrintedAppearance(CosDict annot, int32_t flags);

  const uint32_t options_;
  Vector<DocumentPtr> referenced_;
  size_t reference_depth_ = 0;
};

}  // namespace zolf
