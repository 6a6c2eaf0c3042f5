/*
 * Turns the values of /K into Kid objects and hands them out through the function table. The Kid
 * constructor sorts a value into element, marked content, object reference or malformed, and finds
 * its page, mostly without raising: errors while reading a reference are logged unless they are
 * passing ones. Describe is the strict half, which raises when the caller asks for something that
 * the kid lacks. WalkKids runs through a whole subtree, and the search for an element's first
 * content is built on it.
 */
#include "structure/kid.h"

#include "cos/objects/integers.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "structure/parent_tree.h"

namespace zolf {
namespace {

// Any output may be null.
struct KidOutputs {
  CosObj* object = nullptr;
  int32_t* mcid = nullptr;
  PDSMCInfo* info = nullptr;
  void** container = nullptr;
  CosObj* page = nullptr;
};

void DescribeMarkedContent(const Kid& kid, const KidOutputs& outputs) {
  // The page is required even if the caller does not ask for it, the MCID only if an output
  // depends on it. A reference whose reading failed has neither and is refused here.
  Require(kid.page, kErrBadStructure);
  Require(kid.mcid || (!outputs.mcid && !outputs.info && !outputs.container), kErrBadStructure);
  if (outputs.container) {
    void* container = marked_container_hook(kid.page, kid.stream, *kid.mcid);
    // The container is looked up before any output is written, so a failure leaves all of them as
    // they were.
    Require(container, kErrBadStructure);
    *outputs.container = container;
  }
  if (outputs.mcid) *outputs.mcid = *kid.mcid;
  if (PDSMCInfo* info = outputs.info) {
    info->mcid = *kid.mcid;
    info->inPageContent = !kid.stream;
    info->stm = kid.stream;
    info->stmOwner = kid.stream ? kid.dict.Get(atoms::StmOwn) : CosValue();
    info->page = kid.page;
  }
}

// Returns the kind of the kid as an atom. For marked content outputs.object stays untouched, so
// callers have to go by the returned kind.
KSAtom Describe(const Kid& kid, const KidOutputs& outputs) {
  KSAtom kind = atoms::StructElem;
  switch (kid.kind) {
    case Kid::kMalformed:
      Raise(kErrBadStructure);
    case Kid::kElement:
      Give(outputs.object, kid.dict);
      break;
    case Kid::kMarkedContent:
      DescribeMarkedContent(kid, outputs);
      kind = atoms::MC;
      break;
    case Kid::kObject:
      // An object without a known page is an error only for a caller who wants the page; an
      // element's page may be given as null.
      Require(kid.page || !outputs.page, kErrBadStructure);
      Give(outputs.object, kid.object);
      kind = atoms::OBJR;
      break;
  }
  Give(outputs.page, kid.page);
  return kind;
}

KSAtom DescribeKid(PDSElement element, int32_t index, const KidOutputs& outputs) {
  return Guard([&] {
    const CosDict parent = CheckedElement(element);
    return Describe(Kid(parent, KidsOf(parent)[index]), outputs);
  });
}

// A lone dictionary or integer in /K is one kid without an array around it: /K 5 gives 1, /K [5 6]
// gives 2.
int32_t CountKids(CosDict parent) {
  const CosValue kids = parent.Get(atoms::K);
  return kids.IsDict() || kids.IsInteger() ? 1 : CosArray(kids).size();
}

// The first kid at any depth that is not an element.
std::optional<Kid> FirstContent(CosDict element) {
  std::optional<Kid> first;
  WalkKids(element, [&](CosDict, const Kid& kid) {
    // Going on makes the walk enter the element. A malformed kid also ends the search and is
    // returned as the first content.
    if (kid.kind == Kid::kElement) return WalkStep::kGoOn;
    first = kid;
    return WalkStep::kStop;
  });
  return first;
}

// An object reference without a page of its own is on the page of the element that the object's
// /StructParent names; a stream's, such as a form's, is on its holding element's page.
CosDict PageOfObjectsElement(CosValue object, CosDict holder) {
  if (object.IsStream()) return holder.FindDict(atoms::Pg);
  if (!object.IsDict()) return {};
  CosDict page;
  const KSErrorCode error = Try([&] {
    const CosValue element = FindParentTreeEntry(object, atoms::StructParent);
    if (element.IsDict()) page = CosDict(element).FindDict(atoms::Pg);
  });
  // Passing errors go on to the caller; any other is logged, and the object then simply has no
  // page.
  if (IsPassingError(error)) Raise(error);
  if (error) PDDocLogHandled(FindDocument(object), error, __FILE_NAME__, __LINE__);
  return page;
}

}  // namespace

// Integers and elements reach the end of the constructor, where the page falls back to the
// parent's /Pg. The two kinds of references settle their page themselves and return early.
Kid::Kid(CosDict parent, CosValue entry) {
  if (entry.IsDict()) dict = entry;
  if (entry.IsInteger()) {
    kind = kMarkedContent;
    mcid = entry.AsInt();
  } else if (HasType(dict, atoms::MCR)) {
    kind = kMarkedContent;
    bool names_content = true;
    // A reference that cannot be read leads to no content; the log tells why.
    const KSErrorCode error = Try([&] {
      const CosValue value = dict.Get(atoms::MCID);
      names_content = value.IsNull() || value.IsInteger();
      mcid = IntegerOf(value);
      stream = dict.FindDict(atoms::Stm);
      page = dict.FindDict(atoms::Pg);
      if (!page) page = parent.FindDict(atoms::Pg);
    });
    if (IsPassingError(error)) Raise(error);
    // A real MCID is refused as a real in K is: it names no marked content.
    if (!names_content) kind = kMalformed;
    // Drops what was read before the error, so that no half-read reference is taken for usable
    // content.
    if (error) {
      mcid.reset();
      stream = page = CosDict();
      PDDocLogHandled(FindDocument(parent), error, __FILE_NAME__, __LINE__);
    }
    return;
  } else if (HasType(dict, atoms::OBJR)) {
    kind = kObject;
    object = dict.Get(atoms::Obj);
    page = dict.FindDict(atoms::Pg);
    if (!page) page = PageOfObjectsElement(object, parent);
    return;
  } else {
    // Any dictionary that is not a reference counts as an element; neither /S nor /Type is asked
    // for.
    kind = dict ? kElement : kMalformed;
    return;
  }
  page = dict.FindDict(atoms::Pg);
  if (!page) page = parent.FindDict(atoms::Pg);
}

// Walks depth first with its own stack, so a deep tree does not use up the call stack. If the top
// lists A and 3, and A lists 7, the visits are A, 7, 3.
bool WalkKids(CosDict top, FunctionRef<WalkStep(CosDict, const Kid&)> visit) {
  struct Level {
    CosDict parent;
    int32_t next = 0;
  };
  Vector<Level> levels = {{top}};
  // The top counts as met from the start, so a descendant that lists it again does not restart the
  // walk.
  CosObjSet met = {top};
  while (!levels.empty()) {
    const CosDict parent = levels.back().parent;
    // The index moves on before the visit, and the parent is copied, because push_back below may
    // move the levels and leave references to them dangling.
    const int32_t index = levels.back().next++;
    if (index >= KidsOf(parent).size()) {
      levels.pop_back();
      continue;
    }
    const Kid kid(parent, KidsOf(parent)[index]);
    // An element listed again is neither visited nor entered, which also ends cycles. Content is
    // not tracked and is visited at each listing.
    if (kid.kind == Kid::kElement && !met.insert(kid.dict).second) continue;
    const WalkStep step = visit(parent, kid);
    if (step == WalkStep::kStop) return false;
    if (step == WalkStep::kGoOn && kid.kind == Kid::kElement) levels.push_back({kid.dict});
  }
  return true;
}

CosDict FirstPageOfElement(CosDict element) {
  const std::optional<Kid> first = FirstContent(element);
  return first ? first->page : CosDict();
}

}  // namespace zolf

using namespace zolf;

int32_t PDSTreeRootGetNumKids(PDSTreeRoot root) {
  return Guard([&] { return CountKids(CheckedRoot(root)); });
}

void PDSTreeRootGetKid(PDSTreeRoot root, int32_t index, PDSElement* kid) {
  Guard([&] {
    // CheckedRoot runs while the arguments are evaluated, thus before the constructor reads
    // anything from root.
    const Kid found(root, KidsOf(CheckedRoot(root))[index]);
    Require(found.kind == Kid::kElement, kErrBadStructure);
    Give(kid, found.dict);
  });
}

int32_t PDSElementGetNumKids(PDSElement element) {
  return Guard([&] { return CountKids(CheckedElement(element)); });
}

KSAtom PDSElementGetKid(PDSElement element, int32_t index, CosObj* kid, void** container,
                        CosObj* page) {
  return DescribeKid(element, index, {.object = kid, .container = container, .page = page});
}

KSAtom PDSElementGetKidEx(PDSElement element, int32_t index, CosObj* kid, int32_t* mcid,
                          void** container, CosObj* page) {
  return DescribeKid(element, index,
                     {.object = kid, .mcid = mcid, .container = container, .page = page});
}

KSAtom PDSElementGetKidWithMCInfo(PDSElement element, int32_t index, CosObj* kid, PDSMCInfo* info,
                                  void** container, CosObj* page) {
  return DescribeKid(element, index,
                     {.object = kid, .info = info, .container = container, .page = page});
}

CosObj PDSElementGetFirstPage(PDSElement element, KSAtom* kind, CosObj* obj, void** container) {
  return Guard([&] {
    CosObj page = kCosNullObj;
    if (const std::optional<Kid> first = FirstContent(CheckedElement(element))) {
      // Describe sets the container only for marked content, so it is cleared first for the other
      // kinds. If there is no content at all, kind, obj and container keep their old values and
      // the null object is returned.
      Give(container, nullptr);
      Give(kind, Describe(*first, {.container = container, .page = &page}));
      Give(obj, first->object);
    }
    return page;
  });
}
