/*
 * Walks a page's content and gives each piece of tagged content a point paired with its structure
 * element. The walk carries two things downwards: the owner whose parent array explains the MCIDs,
 * and the element in force. A form can change the owner and a container can change the element,
 * each only for what lies inside it. Text yields a point for each run, other drawn items one for
 * their box.
 */
#include "content/marked/page_points.h"

#include "content/marked/marked_containers.h"
#include "content/model/content.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/content_text.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/structure.h"

namespace zolf {
namespace {

// The sum is made in 64 bits, as two large coordinates could overflow before the division.
KSFixed Mean(KSFixed a, KSFixed b) { return static_cast<KSFixed>((int64_t{a} + b) / 2); }

struct Collecting {
  Vector<StructElementPoint>& points;
  int forms = 0;

  // `owner` keys the MCIDs of the content: the page, or a form with StructParents of its own
  // (ISO 32000-1, 14.7.4.4).
  void Walk(_t_PDEContent& content, CosDict owner, CosDict element) {
    const ContentDepth depth;
    for (int32_t index = 0; index < content.size(); ++index) {
      if (_t_PDEElement* item = content.Get(index)) Visit(*item, owner, element);
    }
  }

  void Add(KSFixedPoint point, CosDict element) { points.push_back({point, element}); }

  void Visit(_t_PDEElement& item, CosDict owner, CosDict element) {
    switch (item.GetType()) {
      case kPDEText:
        // The element is null until a container with an MCID is entered, so untagged content adds
        // no point.
        if (element) AddRuns(item, element);
        return;
      case kPDEPath:
      case kPDEImage:
      case kPDEPS:
      case kPDEXObject:
      case kPDEShading:
        if (element) {
          KSFixedRect box;
          item.GetBBox(&box);
          Add({Mean(box.left, box.right), Mean(box.bottom, box.top)}, element);
        }
        return;
      case kPDEForm: {
        Require(++forms <= limits::kNestedContents, kErrBadNestedContent);
        // The count falls again on leaving, so it bounds how deeply forms nest and not how many a
        // page draws side by side.
        ScopeExit leave([&] { --forms; });
        const CosDict stream(item.GetCosObjValue());
        const Ref<_t_PDEContent> inner = item.GetContent();
        // The element in force carries on into the form even when the owner changes. Content there
        // belongs to it until a container with an MCID of its own names another.
        if (inner) Walk(*inner, stream.Has(atoms::StructParents) ? stream : owner, element);
        return;
      }
      case kPDEContainer: {
        CosDict inside = element;
        // A container without an MCID passes on the element around it; one with an MCID replaces
        // it for its own content, so the innermost tagged container decides.
        if (ContainerMCID(item)) {
          PDSElement parent = kCosNullObj;
          PDSMCGetParent(owner.handle(), &item, &parent);
          inside = CosDict(CosValue(parent));
        }
        const Ref<_t_PDEContent> inner = item.GetContent();
        if (inner) Walk(*inner, owner, inside);
        return;
      }
      case kPDEGroup: {
        const Ref<_t_PDEContent> inner = item.GetContent();
        if (inner) Walk(*inner, owner, element);
        return;
      }
      default:
        return;  // places, unknown operators and markers have no place of their own
    }
  }

  void AddRuns(_t_PDEElement& item, CosDict element) {
    const PDEText text = reinterpret_cast<PDEText>(&item);
    const int32_t runs = PDETextGetNumRuns(text);
    for (int32_t run = 0; run < runs; ++run) {
      KSFixedQuad quad;
      // The quad is asked for run by run, so a text item with three runs gives three points, each
      // close to its own glyphs.
      PDETextGetQuad(text, kPDETextByRun | kPDETextGlyphBounds, run, &quad);
      const auto mean = [](KSFixed a, KSFixed b, KSFixed c, KSFixed d) {
        return static_cast<KSFixed>((int64_t{a} + b + c + d) / 4);
      };
      // The mean of all four corners is the middle of the quad even when the text is rotated.
      Add({mean(quad.tl.h, quad.tr.h, quad.bl.h, quad.br.h),
           mean(quad.tl.v, quad.tr.v, quad.bl.v, quad.br.v)},
          element);
    }
  }
};

}  // namespace

Vector<StructElementPoint> CollectPagePoints(PDPage page) {
  Require(page, kErrBadParameter);
  Vector<StructElementPoint> points;
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  // Runs on an error too. The points hold coordinates and structure elements but no page-content
  // elements, so they do not depend on the content released here.
  ScopeExit release([&] { PDPageReleasePDEContent(page, nullptr); });
  if (content) {
    Collecting collecting{points};
    collecting.Walk(*reinterpret_cast<_t_PDEContent*>(content), CosDict(PDPageGetCosObj(page)),
                    CosDict());
  }
  return points;
}

}  // namespace zolf
