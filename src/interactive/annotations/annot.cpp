#include "interactive/annotations/annot.h"

#include "document/document.h"
#include "document/hooks.h"
#include "document/preferences.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

// Runs `test` on an object that may be damaged in the file, which makes the answer false.
template <class Test>
bool Holds(Test test) {
  bool holds = false;
  const KSErrorCode error = Try([&] { holds = test(); });
  if (error && Prefs().strict_page_errors) Raise(error);
  return holds;
}

KSAtom SubtypeToTest(PDAnnot annot, bool validate, KSAtom subtype) {
  if (validate && !PDAnnotIsValid(annot)) return KSAtomNull;
  return subtype == KSAtomNull ? PDAnnotGetSubtype(annot) : subtype;
}

}  // namespace

CosDict PDAnnotValidate(PDAnnot annot) {
  Require(Holds([&] { return CosValue(annot).IsDict(); }), kErrBadAnnotation);
  return annot;
}

bool IsAttachedPopup(CosDict annot) {
  return annot.HasName(atoms::Subtype, atoms::Popup) && annot.Get(atoms::Parent).IsDict();
}

PDAnnot PDAnnotGetMarkupAnnot(PDAnnot annot) {
  const CosDict dict = PDAnnotValidate(annot);
  return IsAttachedPopup(dict) ? dict.Get(atoms::Parent).handle() : annot;
}

KSBool PDAnnotIsTypewriter(PDAnnot annot, KSBool validate, KSAtom subtype) {
  if (SubtypeToTest(annot, validate, subtype) != atoms::FreeText) return false;
  const std::optional<CosName> intent = CosDict(annot).Get(atoms::IT).AsCosName();
  return intent &&
         (intent->Text() == "FreeTextTypewriter" || intent->Text() == "FreeTextTypeWriter");
}

KSBool PDAnnotIsScreen(PDAnnot annot, KSBool validate, KSAtom subtype) {
  return SubtypeToTest(annot, validate, subtype) == atoms::Screen;
}

KSBool PDAnnotIsWidget(PDAnnot annot, KSBool validate, KSAtom subtype) {
  return SubtypeToTest(annot, validate, subtype) == atoms::Widget;
}

KSBool PDAnnotIsPrinterMarkOrTrapNet(PDAnnot annot, KSBool validate, KSAtom subtype) {
  subtype = SubtypeToTest(annot, validate, subtype);
  return subtype == atoms::PrinterMark || subtype == atoms::TrapNet;
}

bool PDAnnotIs3DOrRichMedia(PDAnnot annot) {
  const KSAtom subtype = PDAnnotGetSubtype(annot);
  return subtype == atoms::_3D || subtype == atoms::RichMedia;
}

void ChangeAnnot(PDAnnot annot, KSAtom key, FunctionRef<void()> change) {
  Broadcast(kPDAnnotWillChange, annot, key);
  const KSErrorCode error = Try(change);
  Broadcast(kPDAnnotDidChange, annot, key, error);
  RaiseIfError(error);
}

}  // namespace zolf

KSBool PDAnnotIsValid(PDAnnot annot) {
  return Guard([&] {
    return Holds([dict = CosDict(annot)] { return dict.IsDict() && dict.Has(atoms::Rect); });
  });
}

PDAnnot PDAnnotFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDAnnotIsValid(obj), kErrBadAnnotation);
    return obj;
  });
}

CosObj PDAnnotGetCosObj(PDAnnot annot) {
  return Guard([&]() -> CosObj { return PDAnnotIsValid(annot) ? annot : kCosNullObj; });
}

KSBool PDAnnotEqual(PDAnnot a, PDAnnot b) {
  return Guard([&] { return CosObjEqual(PDAnnotValidate(a), b); });
}

KSAtom PDAnnotGetSubtype(PDAnnot annot) {
  return Guard(
      [&] { return PDAnnotValidate(annot).FindName(atoms::Subtype).value_or(KSAtomNull); });
}

void PDAnnotNotifyWillChange(PDAnnot annot, KSAtom key) {
  Try([&] { Broadcast(kPDAnnotWillChange, annot, key); });
}

void PDAnnotNotifyDidChange(PDAnnot annot, KSAtom key, KSErrorCode error) {
  Try([&] {
    Broadcast(kPDAnnotDidChange, annot, key, error);
    if (key != atoms::AP || !PDAnnotIsValid(annot)) return;
    // Appearances are cached like any other form.
    if (const PDDoc doc = FindDocument(annot)) document_hooks::purge_resource_cache(doc);
  });
}
