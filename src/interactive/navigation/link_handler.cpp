#include "interactive/navigation/link_handler.h"

#include "document/document.h"
#include "document/pages/page.h"
#include "document/security/access.h"
#include "interactive/actions/action.h"
#include "interactive/annotations/properties.h"
#include "runtime/error.h"
#include "runtime/startup_code.h"
#include "values/geometry/fixed.h"
#include "zolf/annot_handler.h"

namespace zolf {
namespace {

struct ActionCopyDeleter {
  void operator()(PDActionClipboardData data) const { PDActionDestroyClipboardData(data); }
};
using ActionCopy = std::unique_ptr<_t_PDActionClipboardData, ActionCopyDeleter>;

struct LinkData : KSAlloc {
  uint32_t flags;
  KSFixedRect rect;
  PDLinkAnnotBorder border;
  PDColorValue color;
  KSAtom highlight_mode;
  ActionCopy action;
  ActionCopy previous_action;
};

// Each is null unless it is a valid action. A link that only has a destination travels with
// it, as a go-to action, so that the pasted link still leads there.
struct LinkActions {
  explicit LinkActions(CosDict link) {
    Try([&] { action = PDActionGetCosObj(link.Get(atoms::A)); });
    if (!action) Try([&] { action = PDActionGetCosObj(PDItemGetAction(link)); });
    Try([&] { previous_action = PDActionGetCosObj(link.Get(atoms::PA)); });
  }

  CosValue action;
  CosValue previous_action;
};

KSAtom GetType(PDAnnotHandler*) { return atoms::Link; }

KSBool CanCopy(PDAnnotHandler*, PDPage page, PDAnnot annot) {
  const auto can_copy = [](CosValue action) { return !action || PDActionCanCopy(action); };
  bool result = false;
  Try([&] {
    const PDDoc doc = page ? Checked(page).doc : FindDocument(annot);
    if (!IsPermitted(doc, kPDPermObjLink, kPDPermOpExport)) return;
    // A host may hand this handler, which it can look up, an annotation of another kind.
    if (PDAnnotGetSubtype(annot) != atoms::Link) {
      KSAssertFailed(__FILE_NAME__, __LINE__, "PDAnnotGetSubtype(annot) == Link_K");
      return;
    }
    const LinkActions actions(annot);
    result = can_copy(actions.action) && can_copy(actions.previous_action);
  });
  return result;
}

void* Copy(PDAnnotHandler* handler, PDPage page, PDAnnot annot) {
  if (!CanCopy(handler, page, annot)) return nullptr;
  auto link = std::make_unique<LinkData>();
  link->flags = PDAnnotGetFlags(annot);
  PDAnnotGetRect(annot, &link->rect);
  PDLinkAnnotGetBorder(annot, &link->border);
  PDAnnotGetColor(annot, &link->color);
  link->highlight_mode = PDAnnotGetHighlightMode(annot);
  const LinkActions actions(annot);
  link->action.reset(PDActionCopy(actions.action));
  link->previous_action.reset(PDActionCopy(actions.previous_action));
  return link.release();
}

KSBool CanPaste(PDAnnotHandler*, PDPage page, const KSFixedPoint*, void* data) {
  const auto* link = static_cast<const LinkData*>(data);
  if (!link) return false;
  const PDDoc doc = Checked(page).doc;
  const auto can_paste = [&](const ActionCopy& copy) {
    return !copy || PDActionCanPaste(doc, copy.get());
  };
  return can_paste(link->action) && can_paste(link->previous_action) &&
         IsPermitted(doc, kPDPermObjLink, kPDPermOpCreate);
}

// Half of a 16.16 value, rounded away from zero as a 16.16 division by two rounds.
int64_t Halved(int64_t value) { return (value + (value < 0 ? -1 : 1)) / 2; }

KSFixedPoint CenterOf(PDPage page) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  return {static_cast<KSFixed>(Halved(KSFixedAddSaturate(box.left, box.right))),
          static_cast<KSFixed>(Halved(KSFixedAddSaturate(box.top, box.bottom)))};
}

KSFixedRect CenteredOn(KSFixedPoint center, const KSFixedRect& rect) {
  const int64_t half_width = Halved(int64_t{rect.right} - rect.left);
  const int64_t half_height = Halved(int64_t{rect.top} - rect.bottom);
  return {.left = SaturateFixed(center.h - half_width),
          .top = SaturateFixed(center.v + half_height),
          .right = SaturateFixed(center.h + half_width),
          .bottom = SaturateFixed(center.v - half_height)};
}

PDAnnot Paste(PDAnnotHandler* handler, PDPage page, const KSFixedPoint* center, void* data) {
  Require(CanPaste(handler, page, center, data), kErrNotPermittedClass2);
  const LinkData& link = *static_cast<const LinkData*>(data);
  const KSFixedRect rect = CenteredOn(center ? *center : CenterOf(page), link.rect);
  const CosDict annot = PDPageAddNewAnnot(page, kPDAnnotAtEnd, atoms::Link, &rect);
  PDLinkAnnotSetBorder(annot, &link.border);
  PDAnnotSetColor(annot, &link.color);
  PDAnnotSetHighlightMode(annot, link.highlight_mode);
  PDAnnotSetFlags(annot, link.flags);
  if (link.action) annot.Put(atoms::A, PDActionPaste(page->doc, link.action.get()));
  if (link.previous_action) {
    annot.Put(atoms::PA, PDActionPaste(page->doc, link.previous_action.get()));
  }
  return annot;
}

void DestroyData(PDAnnotHandler*, void* data) { delete static_cast<LinkData*>(data); }

// Hosts can reach it through PDGetAnnotHandlerByName.
constinit PDAnnotHandler link_handler = {.size = sizeof(PDAnnotHandler),
                                         .GetType = GetType,
                                         .CanCopy = CanCopy,
                                         .Copy = Guarded<Copy>,
                                         .CanPaste = Guarded<CanPaste>,
                                         .Paste = Guarded<Paste>,
                                         .DestroyData = Guarded<DestroyData>};

}  // namespace

ZOLF_STARTUP_CODE void PDLinkAnnotHandlerRegister() { PDRegisterAnnotHandler(&link_handler); }

}  // namespace zolf
