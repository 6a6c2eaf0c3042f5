// Making optional content permanent: what a context hides is deleted, what it shows loses its
// marking, and a document's optional-content properties go (ISO 32000-1, 8.11).

#include "content/layers/element_membership.h"
#include "content/model/containers.h"
#include "content/model/form.h"
#include "document/pages/page_errors.h"
#include "layers/properties.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"
#include "zolf/annot.h"
#include "zolf/content_layers.h"
#include "zolf/page_content.h"
#include "zolf/permissions.h"

using namespace zolf;

namespace {

// A form's content is its own copy once it changed.
constexpr uint32_t kPDEFormContentChanged = 0x1000;

struct Flattening {
  PDOCContext context;
  PDOCDrawEnumType draw_type;
  bool draws_other_content;
  int form_depth = 0;  // as deep as the interpreter draws forms inside forms
};

bool FlattenList(Flattening& walk, _t_PDEContent& content, bool inside);

bool HasContent(const _t_PDEElement& element) {
  const PDEType type = element.GetType();
  return type == kPDEForm || type == kPDEContainer || type == kPDEGroup;
}

// Flattens what a form, container or group holds and stores it back when it changed.
bool FlattenInner(Flattening& walk, _t_PDEElement& element, bool inside) {
  const bool is_form = element.GetType() == kPDEForm;
  // A form that draws itself would be entered for ever.
  if (is_form) Require(++walk.form_depth <= limits::kNestedContents, kErrBadNestedContent);
  ScopeExit leave([&] { walk.form_depth -= is_form; });
  const Ref<_t_PDEContent> inner = element.GetContent();
  if (!inner || !FlattenList(walk, *inner, inside)) return false;
  if (is_form) {
    auto& form = static_cast<_t_PDEForm&>(element);
    form.SetFlagsChecked(form.flags() | kPDEFormContentChanged);
  }
  element.SetContent(inner.get());
  return true;
}

bool FlattenList(Flattening& walk, _t_PDEContent& content, bool inside) {
  const ContentDepth depth;
  Vector<int32_t> removed;
  bool changed = false;
  const int32_t count = content.size();
  for (int32_t index = 0; index < count; ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    if (const PDOCMD membership = ElementMembership(*element)) {
      changed = true;
      if (walk.draw_type == kOCDrawVisible) {
        if (!PDOCMDIsCurrentlyVisible(membership, walk.context)) {
          removed.push_back(index);
          continue;
        }
        if (HasContent(*element)) FlattenInner(walk, *element, true);
        RemoveElementMembership(*element);
      } else if (walk.draw_type == kOCDrawAll) {
        RemoveElementMembership(*element);
      } else {
        removed.push_back(index);
      }
    } else if (!inside && !walk.draws_other_content) {
      removed.push_back(index);
      changed = true;
    } else if (HasContent(*element)) {
      // Unmarked forms, containers and groups are entered even inside visible optional content:
      // what they hold may be marked itself, and must not outlive the document's groups.
      changed |= FlattenInner(walk, *element, inside);
    }
  }
  for (auto at = removed.rbegin(); at != removed.rend(); ++at) content.Remove(*at);
  return changed;
}

// The appearances of an annotation that stays draw content of their own, which must not keep
// optional content that outlives the document's groups any more than the page's content.
bool FlattenAppearances(Flattening& walk, PDAnnot annot, CosObjSet& seen) {
  const CosDict appearances = CosDict(CosValue(PDAnnotGetCosObj(annot))).FindDict(atoms::AP);
  if (!appearances) return false;
  bool changed = false;
  const auto flatten = [&](CosValue value) {
    const CosStream stream = value.AsStream();
    if (!stream || !seen.insert(stream.handle()).second) return;
    const CosObj handle = stream.handle();
    constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
    const Ref<_t_PDEForm> form = PDEFormCreate(&handle, nullptr, kIdentity);
    changed |= FlattenInner(walk, *form, false);
  };
  for (const KSAtom key : {atoms::N, atoms::R, atoms::D}) {
    const CosValue entry = appearances.Get(key);
    if (entry.IsStream()) {
      flatten(entry);
    } else if (const CosDict states = entry.AsDict()) {
      for (const CosEntry state : states) flatten(state.value);
    }
  }
  return changed;
}

bool FlattenPage(PDPage page, PDOCContext context) {
  OCProperties::Of(PDPageGetDoc(page));
  bool changed = false;
  KSErrorCode error = kNoError;
  if (const PDEContent handle = PDPageAcquirePDEContent(page, nullptr)) {
    ScopeExit release([&] { PDPageReleasePDEContent(page, nullptr); });
    error = Try([&] {
      if (PDEContentFlattenOC(handle, context)) {
        PDPageSetPDEContentCanRaise(page, nullptr);
        changed = true;
      }
    });
  }
  // Annotations follow the group states alone; the drawing type is not theirs. What their
  // appearances draw is content, flattened as the page's is.
  Flattening walk{context, PDOCContextGetOCDrawEnumType(context),
                  PDOCContextGetNonOCDrawing(context) != 0};
  CosObjSet seen;
  for (int32_t index = PDPageGetNumAnnots(page) - 1; index >= 0; --index) {
    const PDAnnot annot = PDPageGetAnnot(page, index);
    if (const PDOCMD membership = PDAnnotGetOCMD(annot)) {
      changed = true;
      if (!PDOCMDIsCurrentlyVisible(membership, context)) {
        PDPageRemoveAnnot(page, index);
        continue;
      }
      PDAnnotRemoveOCMD(annot);
    }
    const KSErrorCode failed = Try([&] { changed |= FlattenAppearances(walk, annot, seen); });
    if (error == kNoError) error = failed;
  }
  RaiseIfError(error);
  return changed;
}

// What a page's resources still mark as optional content once its content is flattened is drawn
// by nothing flattened: a hidden XObject leaves the resources, a visible one loses its marking.
bool FlattenUndrawn(CosDict resources, PDOCContext context, CosObjSet& visited, int depth) {
  const CosDict xobjects = resources.FindDict(atoms::XObject);
  if (!xobjects || depth >= limits::kNestedContents || !visited.insert(xobjects.handle()).second) {
    return false;
  }
  bool changed = false;
  for (const CosEntry entry : xobjects) {
    const CosStream xobject = entry.value.AsStream();
    if (!xobject) continue;
    if (xobject.Has(atoms::OC)) {
      changed = true;
      if (!PDOCContextXObjectIsVisible(context, xobject.handle())) {
        xobjects.Remove(entry.key);
        continue;
      }
      xobject.Remove(atoms::OC);
    }
    if (const CosDict inner = xobject.FindDict(atoms::Resources)) {
      changed |= FlattenUndrawn(inner, context, visited, depth + 1);
    }
  }
  return changed;
}

// Whether no page under `node` inherits its resources any longer; drops the Resources of inner
// nodes that no page uses, as flattened pages hold resources of their own and what the stale
// ones list may still be marked as optional content.
bool DropUnusedInherited(CosDict node, CosObjSet& visited, int depth) {
  const CosArray kids = node.FindArray(atoms::Kids);
  if (node.HasName(atoms::Type, atoms::Page) || !kids) return node.Has(atoms::Resources);
  if (depth >= limits::kPageTreeDepth || !visited.insert(node).second) return false;
  bool unused = true;
  for (const CosValue kid : kids) {
    if (kid.IsDict()) unused &= DropUnusedInherited(CosDict(kid), visited, depth + 1);
  }
  if (unused) node.Remove(atoms::Resources);
  return unused;
}

}  // namespace

KSBool PDEContentFlattenOC(PDEContent content, PDOCContext context) {
  return Guard([&] {
    _t_PDEContent& list = CheckedAs<_t_PDEContent>(content);
    Flattening walk{context, PDOCContextGetOCDrawEnumType(context),
                    PDOCContextGetNonOCDrawing(context) != 0};
    return KSBool{FlattenList(walk, list, false)};
  });
}

KSBool PDPageFlattenOC(PDPage page, PDOCContext context) {
  return Guard([&] { return KSBool{FlattenPage(page, context)}; });
}

KSBool PDDocFlattenOC(PDDoc doc, PDOCContext context) {
  return Guard([&] {
    if (!doc) return KSBool{false};
    OCProperties& properties = OCProperties::Of(doc);
    if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr) != kPDPermGranted) {
      return KSBool{false};
    }
    const PDDocOCChange change = kPDDocOCRemoved;
    Broadcast(kPDDocOCWillChange, doc, change, static_cast<void*>(nullptr));
    bool changed = false;
    // The first page that cannot be flattened ends the walk: the pages before it stay flattened,
    // and the document keeps its optional-content properties, without which the pages from it
    // on would show what they hide.
    const KSErrorCode error = Try([&] {
      if (!properties.Dict()) return;
      if (properties.groups.live_count() > 0) {
        const PDOCContext used = context ? context : properties.own_context();
        const int32_t count = PDDocGetNumPages(doc);
        for (int32_t number = 0; number < count; ++number) {
          const PDPage page = PDDocAcquirePage(doc, number);
          ScopeExit release([&] { PDPageRelease(page); });
          changed |= FlattenPage(page, used);
          CosObjSet visited_resources;
          changed |= FlattenUndrawn(CosDict(CosValue(PDPageGetCosResources(page))), used,
                                    visited_resources, 0);
        }
        CosObjSet visited;
        DropUnusedInherited(doc->catalog.FindDict(atoms::Pages), visited, 0);
      }
      properties.RemoveAll();
    });
    Broadcast(kPDDocOCDidChange, doc, change, static_cast<void*>(nullptr), error);
    RaiseIfError(error);
    return KSBool{changed};
  });
}
