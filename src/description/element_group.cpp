/*
 * Turns the content of a page, container, document or clip into a list of element objects and sums
 * up their extent. The constructors pass what they find to AddElement, which appends it and widens
 * two rectangles: the full bounds, and the bounds that remain once clips are taken into account.
 * While content is listed, a failure with one element is recorded and the listing goes on. A plain
 * group takes no references on its elements; the acquired variant holds one per member for its
 * lifetime. The recursive walks over nested content stop at a fixed depth.
 */
#include "description/elements.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/font.h"
#include "zolf/page_content.h"
#include "zolf/sys_font.h"
#include "zolf/text.h"

namespace zolf::description {

// A clip's members are built outside any Try, so a member that cannot be made fails the whole
// constructor, unlike the members of a content.
CPDFElementGroup::CPDFElementGroup(PDEClip clip, PDPage page) : page_(page) {
  const int32_t n = PDEClipGetNumElems(clip);
  elements_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) AddElement(CPDFElement(PDEClipGetElem(clip, i), page, true));
}

CPDFElementGroup::CPDFElementGroup(PDEContainer container, PDPage page) : page_(page) {
  List(PDEContainerGetContent(container));
}

// With a document in place of a page, List builds elements that compute no bounds.
CPDFElementGroup::CPDFElementGroup(PDEContainer container, CosDoc doc) : cos_doc_(doc) {
  List(PDEContainerGetContent(container));
}

CPDFElementGroup::CPDFElementGroup(PDEContent content, PDPage page) : page_(page) { List(content); }

CPDFElementGroup::CPDFElementGroup(PDEContent content, CosDoc doc) : cos_doc_(doc) {
  List(content);
}

void CPDFElementGroup::List(PDEContent content) {
  if (!content) return;
  const int32_t n = PDEContentGetNumElems(content);
  // A negative count becomes 0 here; cast to size_t as it is, it would ask for a huge reservation.
  elements_.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) {
    const KSErrorCode code = Try([&] {
      const PDEElement element = PDEContentGetElem(content, i);
      if (!element) return;
      if (page_) {
        AddElement(CPDFElement(element, page_, true));
      } else {
        AddElement(CPDFElement(element, cos_doc_));
      }
    });
    // AddElement handles its own failures, so what arrives here comes from fetching or
    // constructing the element. The number is the position in the content, while AddElement
    // reports the element's own index.
    if (code) RecordFailure(GetCosDoc(), code, "Error ('%s') adding element #%d", i);
  }
}

void CPDFElementGroup::AddElement(const CPDFElement& element) {
  const KSErrorCode code = Try([&] {
    // The element joins the list before its bounds are merged, so it stays a member even when a
    // later step fails.
    elements_.push_back(element);
    bounds_ = CPDFFixedRect::Union(bounds_, element.GetBounds());
    const PDEElement object = element.GetPDEElement();
    if (element.GetType() != kPDEClip && PDEElementGetClip(object)) {
      if (element.GetType() == kPDEContainer) {
        // ComputeClipBounds answers "unbounded" for a container, which would swallow the whole
        // visible area. A clipped container is therefore measured by its children.
        visible_bounds_ = CPDFFixedRect::Union(visible_bounds_,
                                               ComputeVisibleBounds(CPDFContainerElement(element)));
      } else {
        visible_bounds_ = CPDFFixedRect::Union(
            visible_bounds_, CPDFElement::ComputeClipBounds(element.GetPDEObject()));
      }
    } else {
      visible_bounds_ = CPDFFixedRect::Union(visible_bounds_, element.GetBounds());
    }
  });
  if (code) {
    CosDoc doc = nullptr;
    Try([&] { doc = element.GetCosDoc(); });
    RecordFailure(doc, code, "Error ('%s') adding element #%d",
                  static_cast<int32_t>(element.GetIndex()));
  }
}

// Applies AddElement's rules to the children, recursing through clipped containers. Past the depth
// limit the result is empty, which Union ignores, so content nested too deeply adds nothing.
KSFixedRect CPDFElementGroup::ComputeVisibleBounds(const CPDFContainerElement& container) {
  KSFixedRect result = CPDFFixedRect::kEmpty;
  const DescentGuard guard;
  if (!guard.Entered()) return result;
  const std::shared_ptr<CPDFElementGroup> children = container.GetElements();
  for (const CPDFElement& child : children->Elements()) {
    const bool clipped = child.GetType() != kPDEClip && PDEElementGetClip(child.GetPDEElement());
    if (clipped && child.GetType() != kPDEContainer) {
      result = CPDFFixedRect::Union(result, CPDFElement::ComputeClipBounds(child.GetPDEObject()));
    } else if (clipped) {
      result = CPDFFixedRect::Union(result, ComputeVisibleBounds(CPDFContainerElement(child)));
    } else {
      result = CPDFFixedRect::Union(result, child.GetBounds());
    }
  }
  return result;
}

CPDFElementGroupAcquired::CPDFElementGroupAcquired(const CPDFElementGroup& group)
    : CPDFElementGroup(group) {
  // A constructor that throws gets no destructor call, so references already taken have to be
  // given back here. If the third of five members fails, acquired is 2 and members 0 and 1 are
  // released before the error is raised again.
  size_t acquired = 0;
  const KSErrorCode code = Try([&] {
    for (const CPDFElement& member : Elements()) {
      PDEAcquire(member.GetPDEObject());
      ++acquired;
    }
  });
  if (!code) return;
  for (size_t i = 0; i < acquired; ++i) {
    Try([&] { PDERelease(Elements()[i].GetPDEObject()); });
  }
  Raise(code);
}

// The base class still holds the list while this body runs. Each release has its own Try, so one
// failure neither leaves the destructor nor keeps the remaining members from being released.
CPDFElementGroupAcquired::~CPDFElementGroupAcquired() {
  for (const CPDFElement& member : Elements()) {
    Try([&] { PDERelease(member.GetPDEObject()); });
  }
}

CosDoc CPDFElementGroup::GetCosDoc() const {
  if (cos_doc_) return cos_doc_;
  if (page_) return PDDocGetCosDoc(PDPageGetDoc(page_));
  return nullptr;
}

bool CPDFElementGroup::IsOnlyText() const { return IsOnlyText(0); }

// An empty group is not text, and that holds for nested containers too: a text element beside an
// empty container gives false. Reaching the nesting limit also gives false.
bool CPDFElementGroup::IsOnlyText(int depth) const {
  if (elements_.empty() || depth >= limits::kContentNesting) return false;
  bool only = true;
  for (const CPDFElement& member : elements_) {
    const KSErrorCode code = Try([&] {
      if (member.GetType() == kPDEText) return;
      if (member.GetType() == kPDEContainer) {
        const CPDFElementGroup inner(reinterpret_cast<PDEContainer>(member.GetPDEElement()),
                                     member.GetPage());
        if (inner.IsOnlyText(depth + 1)) return;
      }
      only = false;
    });
    // A member that cannot be examined counts as something other than text, and the failure is
    // reported.
    if (code) {
      Try([&] {
        ReportError(GetCosDoc(),
                    CPDFError(code, "Error ('%s') checking for OnlyText", {}, -1, -1, 1));
      });
      only = false;
    }
  }
  return only;
}

void CPDFElementGroup::DescribeMembers(const CCosArray& array) const {
  for (const CPDFElement& member : elements_) array.Append(member.DescribeToCosObj(nullptr));
}

namespace {

// Appends MCIDs in content order and keeps duplicates. A container with an MCID ends the descent:
// one with 7 that holds one with 8 yields just 7, while a container without an MCID that holds 3
// and 4 yields 3, 4.
void Collect(PDEContent content, PDPage page, std::vector<int32_t>& mcids, int depth) {
  if (!content || depth >= limits::kContentNesting) return;
  const int32_t n = PDEContentGetNumElems(content);
  for (int32_t i = 0; i < n; ++i) {
    const PDEElement element = PDEContentGetElem(content, i);
    if (!element) continue;
    const PDEType type = PDEObjectGetType(reinterpret_cast<PDEObject>(element));
    if (type == kPDEForm) {
      PDEContent inner = nullptr;
      // A form whose content cannot be read leaves inner null, and the recursive call then returns
      // at once. Otherwise the reference is released after the recursion, also when that throws.
      Try([&] { inner = PDEFormGetContent(reinterpret_cast<PDEForm>(element)); });
      const ScopeExit release([&] {
        if (inner) PDERelease(reinterpret_cast<PDEObject>(inner));
      });
      Collect(inner, page, mcids, depth + 1);
    } else if (type == kPDEContainer) {
      const CPDFContainerElement container(reinterpret_cast<PDEContainer>(element), page);
      const int32_t mcid = container.GetMCID();
      if (mcid == -1) {
        Collect(PDEContainerGetContent(reinterpret_cast<PDEContainer>(element)), page, mcids,
                depth + 1);
      } else {
        mcids.push_back(mcid);
      }
    }
  }
}

}  // namespace

void CPDFElementGroup::CollectMCIDs(PDEContent content, PDPage page, std::vector<int32_t>& mcids) {
  Collect(content, page, mcids, 0);
}

}  // namespace zolf::description
