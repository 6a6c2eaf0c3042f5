// Marked content that no longer belongs to the structure: a page given another's contents, and a
// form's marked content taken out of an element.

#include "content/marked/strip_marked.h"

#include "content/bridge/page_content_cache.h"
#include "content/marked/marked_containers.h"
#include "content/model/containers.h"
#include "cos/objects/integers.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "structure/handles.h"
#include "structure/kid.h"
#include "structure/parent_tree.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"

namespace zolf {
namespace {

// Containers inside containers and groups, but not inside forms, whose MCIDs are their own.
bool StripMCIDs(_t_PDEContent& content) {
  const ContentDepth depth;
  bool changed = false;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    const PDEType type = element->GetType();
    if (type == kPDEContainer && ContainerMCID(*element)) {
      CosDict(element->GetCosObjValue()).Remove(atoms::MCID);
      changed = true;
    }
    if (type == kPDEContainer || type == kPDEGroup) {
      const Ref<_t_PDEContent> inner = element->GetContent();
      if (inner) changed |= StripMCIDs(*inner);
    }
  }
  return changed;
}

}  // namespace

void PDSPageStripMarkedContentIDs(PDPage page) {
  const PDDoc doc = PDPageGetDoc(page);
  Checked(page).dict.Remove(atoms::StructParents);
  if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr) != kPDPermGranted) return;
  // The page has just been given other contents: what the cache holds of it is the old ones.
  if (PageContentCache* cache = FindPageContentCache()) cache->MarkChanged(page);
  const PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  ScopeExit release([&] { PDPageReleasePDEContent(page, nullptr); });
  if (content && StripMCIDs(*reinterpret_cast<_t_PDEContent*>(content))) {
    PDPageSetPDEContentCanRaise(page, nullptr);
  }
}

void PDSElementRemoveKidStmMC(PDSElement element, CosObj stm, void* container) {
  const CosDict parent = CheckedElement(element);
  _t_PDEElement& marked = CheckedMarked(container);
  const Ref<_t_PDEElement> held(&marked);
  const std::optional<int32_t> mcid = ContainerMCID(marked);
  if (!mcid) return;
  const auto names = [&](CosValue kid) {
    const CosDict reference = kid.AsDict();
    return reference && reference.HasName(atoms::Type, atoms::MCR) &&
           reference.Get(atoms::Stm) == stm && FindInteger(reference, atoms::MCID) == mcid;
  };
  // A single integer is no reference to a stream, and stays; an array keeps its other kids.
  const CosValue kids = parent.Get(atoms::K);
  if (kids.IsDict()) {
    if (!names(kids)) return;
    parent.Remove(atoms::K);
  } else if (const CosArray list = kids.AsArray()) {
    int32_t index = 0;
    while (index < list.size() && !names(list[index])) ++index;
    if (index == list.size()) return;
    list.RemoveAt(index);
  } else {
    return;
  }
  // The stream may have lost its parents already; the kid is gone all the same.
  const KSErrorCode error = Try([&] { ParentArrayOf(CosDict(stm)).Put(*mcid, {}); });
  if (IsPassingError(error)) Raise(error);
  if (error) PDDocLogHandled(FindDocument(parent), error, __FILE_NAME__, __LINE__);
  CosDict(marked.GetCosObjValue()).Remove(atoms::MCID);
}

}  // namespace zolf
