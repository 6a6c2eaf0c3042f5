#include "interactive/navigation/comment_copy.h"

#include <algorithm>

#include "cos/graph/copy.h"
#include "document/document.h"
#include "document/globals.h"
#include "document/objects.h"
#include "document/pages/page_tree.h"
#include "interactive/annotations/properties.h"
#include "interactive/rich_text/runs.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"

namespace zolf {
namespace {

constexpr KSAtom kOtherSubtypes[] = {atoms::Link,  atoms::Movie,    atoms::Widget,
                                     atoms::Popup, atoms::Screen,   atoms::Watermark,
                                     atoms::_3D,   atoms::RichMedia};
constexpr KSAtom kTies[] = {atoms::Page, atoms::Parent, atoms::IRT, atoms::P, atoms::StructParent};

bool IsOneOf(CosValue name, std::span<const KSAtom> names) {
  return std::any_of(names.begin(), names.end(), [&](KSAtom each) { return name.IsName(each); });
}

// The open document whose objects these are; none for an FDF document.
PDDoc DocumentOf(CosDoc cos) {
  const auto& documents = PDGetGlobals().documents;
  const auto found = std::ranges::find(documents, cos, [](PDDoc doc) { return doc->cos; });
  return found == documents.end() ? nullptr : *found;
}

// Which references the copy of one annotation leaves out, and which it replaces.
struct Pruner {
  uint32_t Decide(CosValue object, CosValue container, CosValue key, CosDoc target,
                  CosObj* replacement) const {
    if (container == annot || container == popup) {
      if (IsOneOf(key, kTies) || (drops_appearance && key.IsName(atoms::AP))) return kCosCopyDrop;
    }
    if (drops_appearance && key && annot.FindDict(atoms::AP).Get(*key.AsCosName()) == object) {
      return kCosCopyDrop;
    }
    if (!CosDict(object).HasName(atoms::Type, atoms::Page)) return kCosCopyObject;
    // A copy of the page would bring its whole document along and be a page of neither. A
    // document gets its own page of that number; a file apart, such as FDF, the number itself.
    // A page that cannot be told is left out, and the comment travels without it.
    *replacement = kCosNullObj;
    Try([&] {
      const int32_t number = PDPageTreeIndexOfPage(object);
      if (number < 0) return;
      const PDDoc destination = DocumentOf(target);
      if (!destination) {
        *replacement = CosNewInteger(target, false, number);
      } else if (number < PDDocGetNumPages(destination)) {
        *replacement = PDPageTreeGetPageObj(destination, number);
      }
    });
    return *replacement != kCosNullObj ? kCosCopyReplace : kCosCopyDrop;
  }

  CosDict annot;
  CosDict popup;
  bool drops_appearance;
};

CosDict CopyPruned(Pruner pruner, CosDoc target) {
  static constexpr CosCopyProcs kProcs = {.decide = [](void* self, CosObj object, CosObj container,
                                                       CosObj key, int32_t, CosDoc target,
                                                       CosObj* replacement) -> uint32_t {
    return static_cast<Pruner*>(self)->Decide(object, container, key, target, replacement);
  }};
  return CosObjCopyGuided(pruner.annot, target, &kProcs, &pruner);
}

// The pruner sees only references, and not what is written in place.
CosDict Untied(CosDict copy) {
  for (const KSAtom key : kTies) copy.Remove(key);
  return MakeIndirect(copy);
}

std::optional<String> ParentName(CosDict annot, bool is_on_page) {
  const CosValue parent = annot.Get(atoms::IRT);
  const CosValue name = is_on_page || parent.IsDict() ? CosDict(parent).Get(atoms::NM) : parent;
  return std::optional<String>(name.AsString());
}

void AddPlainContents(CosDict annot) {
  if (!annot.Has(atoms::RC) || annot.Has(atoms::Contents)) return;
  const CabPtr runs(PDAnnotGetRichContents(annot));
  const TextPtr text(runs ? PDRichTextGetPlainText(runs.get()) : nullptr);
  if (text) annot.PutString(atoms::Contents, PdfStringOf(text.get()));
}

}  // namespace

bool IsComment(CosValue annot) {
  return ReadableDict(annot) && !IsOneOf(CosDict(annot).Get(atoms::Subtype), kOtherSubtypes);
}

CommentCopy CopyComment(CosDict annot, std::optional<int32_t> page_number, CosDoc target,
                        PDPage page) {
  const bool is_on_page = page_number.has_value();
  CommentCopy copy = {
      .annot = Untied(CopyPruned({annot, annot.FindDict(atoms::Popup), is_on_page}, target)),
      .page_number = is_on_page ? *page_number : annot.FindInt(atoms::Page).value_or(0)};
  TryLogged([&] { copy.in_reply_to = ParentName(annot, is_on_page); });

  if (const CosDict popup = copy.annot.FindDict(atoms::Popup); popup && popup != copy.annot) {
    copy.popup = Untied(popup);
    copy.popup.Remove(atoms::AP);
    copy.popup.Put(atoms::Parent, copy.annot);
    copy.popup.PutInt(atoms::Page, copy.page_number);
    copy.annot.Put(atoms::Popup, copy.popup);
  }
  if (is_on_page) copy.annot.Remove(atoms::AP);
  copy.annot.Remove(atoms::GPTS);
  TryLogged([&] { AddPlainContents(copy.annot); });
  if (page) {
    Try([&] {
      const CosValue points = comment_geo_points_hook(page, annot, target);
      if (!points.IsNull()) copy.annot.Put(atoms::GPTS, points);
    });
  }
  return copy;
}

}  // namespace zolf
