/*
 * Reads, edits and describes one annotation through the Cos handle in `annotation_`; values are
 * fetched again on each call, so an edit to the dictionary shows at once. Most getters go through
 * `Inherited`, while the setters end in `SetValue`, which writes to the annotation's own
 * dictionary. `Describe` gathers the getters' results into a caller's dictionary and adds entries
 * for links and widgets. Failures take one of two ways: `LoggedStep` notes them and passes them
 * on, and a bare `Try` turns them into a default. `GetPageNumber` also writes, since it repairs P,
 * and `PDDocFlagKeeper` hides that from the document's flags.
 */
#include "description/annots/annotation.h"

#include <utility>

#include "cos/objects/views.h"
#include "description/annots/annotation_pages.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/forms/form_field.h"
#include "description/object_kind.h"
#include "description/structure/structure_nodes.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/action.h"
#include "zolf/cos_doc.h"
#include "zolf/destination.h"
#include "zolf/page.h"

namespace zolf::description {

namespace {

// The inherited value, or the null object.
CosObj Inherited(CosObj annot, KSAtom key) {
  return CosDictGetInherited(CCosDict(annot), CKSAtom(key)).GetCosObj();
}

// The document that holds the annotation, or null for one that is no object.
PDDoc DocumentOf(CosObj annot) {
  PDDoc doc = nullptr;
  // The document serves only as the place to log to, so a failed look-up leaves null here instead
  // of raising ahead of the step that is to be logged.
  Try([&] { doc = PDDocFromCosDoc(CosObjGetDoc(annot)); });
  return doc;
}

}  // namespace

PDDocFlagKeeper::PDDocFlagKeeper(PDDoc doc) : document_(doc) {
  if (doc) saved_ = static_cast<uint32_t>(PDDocGetFlags(doc));
}

// Bits set since the constructor are cleared first, because setting the saved ones would not
// remove them. With 0101 saved and 0110 now, 0010 is cleared and 0101 set, which gives 0101 again.
// The `Try` keeps a failure from leaving the destructor, which would end the process.
PDDocFlagKeeper::~PDDocFlagKeeper() {
  if (!document_) return;
  Try([&] {
    const uint32_t now = static_cast<uint32_t>(PDDocGetFlags(document_));
    PDDocClearFlags(document_, static_cast<int32_t>(now & ~saved_));
    PDDocSetFlags(document_, static_cast<int32_t>(saved_));
  });
}

// Weaker than `IsValid`, which also asks for a dictionary: a valid object of another type passes
// here.
void CPDFAnnot::Validate() const { Require(CosObjIsValidType(annotation_), kErrBadAnnotation); }

CCosDict& CPDFAnnot::GetDict(CCosDict& out) const {
  out = annotation_;
  return out;
}

CosObj& CPDFAnnot::GetCosObj(CosObj& out) const {
  out = annotation_;
  return out;
}

CosDoc CPDFAnnot::GetCosDoc() const { return CosObjGetDoc(annotation_); }

PDDoc CPDFAnnot::GetPDDoc() const { return PDDocFromCosDoc(GetCosDoc()); }

bool CPDFAnnot::IsValid() const {
  return CosObjIsValidType(annotation_) && CosValue(annotation_).Type() == kCosDict;
}

PDAnnot& CPDFAnnot::GetPDAnnot(PDAnnot& out) const {
  out = PDAnnotFromCosObj(annotation_);
  return out;
}

PDAnnot CPDFAnnot::GetPDAnnot() const { return PDAnnotFromCosObj(annotation_); }

int32_t CPDFAnnot::GetPageNumber() const {
  // A P that is a valid dictionary settles the answer: its page number when its Type is Page, else
  // -1. The search below is only for an annotation whose P is missing or unusable.
  const CosValue page = CosDict(annotation_).Get(atoms::P);
  if (page.IsDict() && CosObjIsValidType(page.handle())) {
    return CosDict(page).Get(atoms::Type).IsName(CosName(atoms::Page))
               ? PDPageNumFromCosObj(page.handle())
               : -1;
  }
  const PDDoc doc = GetPDDoc();
  // The document's record tells where most annotations are without visiting every page.
  const std::optional<int32_t> recorded = RecordedAnnotPage(doc, annotation_);
  // A negative record is final, as it comes from lists read just now; no record at all means that
  // the pages must be searched.
  if (recorded && *recorded < 0) return -1;
  // A recorded page 7 gives the range 7 to 8, so only that page is visited, and still visited so
  // that P gets repaired. Without a record the range is 0 to the page count.
  const int32_t first = recorded.value_or(0);
  const int32_t pages = recorded ? first + 1 : PDDocGetNumPages(doc);
  for (int32_t index = first; index < pages; ++index) {
    bool found = false;
    const KSErrorCode failed = Try([&] {
      const PDPage held = PDDocAcquirePage(doc, index);
      // Releases the page on the early return below and when a call raises, too.
      const ScopeExit release([&] { PDPageRelease(held); });
      if (PDPageGetAnnotIndex(held, annotation_) < 0) return;
      {
        // Must be made before the `Put`, so that it saves the flags as they were; the inner block
        // ends its life right after the change.
        const PDDocFlagKeeper keeper(doc);
        CosDict(annotation_).Put(atoms::P, PDPageGetCosObj(held));
      }
      found = true;
    });
    // A page that cannot be read is noted, and the search goes on.
    if (failed != kNoError) LogHandled(doc, failed, __FILE_NAME__, __LINE__);
    if (found) return index;
  }
  return -1;
}

CCosObj& CPDFAnnot::DescribeNew(CCosObj& out, bool from_field) const {
  out = CosNewDict(GetCosDoc(), false, 10);
  Describe(CCosDict(out.GetCosObj()), from_field);
  return out;
}

// With `from_field` the subtype goes under "annot_type" instead of "type", and a widget's
// "field_info" is left out.
void CPDFAnnot::Describe(const CCosDict& description, bool from_field) const {
  const CosObj target = description.GetCosObj();
  KSFixedRect rect;
  // Every value is made in the description's document, which need not be the annotation's.
  const CosDoc into = description.GetCosDoc();
  description.Put("rect", CosNewRectArray(into, false, GetRect(rect)));
  const std::pair<const char*, bool> flags[] = {
      {"invisible", IsInvisible()}, {"hidden", IsHidden()},  {"wont_print", WontPrint()},
      {"wont_view", WontView()},    {"can_zoom", CanZoom()}, {"can_rotate", CanRotate()},
      {"read_only", IsReadOnly()},  {"locked", IsLocked()},  {"has_appearance", HasAppearance()},
  };
  for (const auto& [key, set] : flags) CosDictPutBoolean(target, key, set);
  const KSAtom subtype = GetSubtype();
  CosDictPutName(target, from_field ? "annot_type" : "type", subtype);
  if (subtype == atoms::Link) {
    const CPDFAnnotLink link(PDAnnotFromCosObj(annotation_));
    const std::string url = link.GetURI();
    if (!url.empty()) {
      CosDictPutString(target, "url", url);
      // A link with a URI gets no "page_num" or "structure_dest". Leaving here skips nothing else,
      // as the part below is for widgets.
      return;
    }
    const int32_t page = link.GetDestPage();
    if (page >= 0) CosDictPutInteger(target, "page_num", page);
    const CPDFStructureElement element(GetPDDoc(), link.GetStructDestination().GetCosObj());
    if (element.IsValid()) {
      const CCosDict structure(CosNewDict(into, false, 10));
      element.Describe(structure);
      description.Put("structure_dest", structure.GetCosObj());
    }
  }
  if (subtype == atoms::Widget && !from_field) {
    CosObj field = CPDFKestFormField(annotation_).Describe(true).GetCosObj();
    if (CosObjGetDoc(field) != into) {
      // Made in the field's document: a copy goes into the description's, the original away.
      const CosObj copy = CosObjCopy(field, into, true);
      CosObjDestroy(field);
      field = copy;
    }
    description.Put("field_info", field);
  }
}

// Asks the annotation layer, without the validation, logging and null default of `GetSubtype`.
KSAtom CPDFAnnot::GetSubtypeAtom() const { return PDAnnotGetSubtype(annotation_); }

KSAtom CPDFAnnot::GetSubtype() const {
  return LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    Validate();
    const CosValue subtype = Inherited(annotation_, atoms::Subtype);
    return subtype.IsName() ? CosNameValue(subtype.handle()) : KSAtomNull;
  });
}

KSFixedRect& CPDFAnnot::GetRect(KSFixedRect& out) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    Validate();
    // Cleared only after `Validate`, so an invalid annotation leaves the caller's rectangle
    // untouched, while a missing Rect gives zeros.
    out = {};
    const CosValue rect = Inherited(annotation_, atoms::Rect);
    if (rect.Type() != kCosArray) return;
    out = CosArrayToFixedRect(rect.handle());
    // A rectangle read with top 650 and bottom 700 leaves with top 700 and bottom 650. Left and
    // right stay as read.
    if (out.top < out.bottom) std::swap(out.top, out.bottom);
  });
  return out;
}

bool CPDFAnnot::IsWidget() const { return GetSubtype() == atoms::Widget; }

bool CPDFAnnot::IsFieldType(KSAtom type) const {
  return LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    if (!IsWidget()) return false;
    // The field type often stands on the parent field and not on the widget, hence the inherited
    // look-up.
    const CosValue kind = Inherited(annotation_, atoms::FT);
    return kind.IsName() && CosNameValue(kind.handle()) == type;
  });
}

std::string& CPDFAnnot::GetContents(std::string& out) const {
  // Emptied before anything can fail, so that no earlier text of the caller's survives a failure.
  out.clear();
  Try([&] {
    Validate();
    CCosObj contents;
    GetValue(contents, atoms::Contents);
    if (contents.GetType() == kCosString) out = CosObjTextValue(contents.GetCosObj());
  });
  return out;
}

// An invalid annotation raises here, whereas `GetInheritedValue` alone would give a null object; a
// valid object that is no dictionary gives null in both.
CCosObj& CPDFAnnot::GetValue(CCosObj& out, KSAtom key) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    Validate();
    GetInheritedValue(out, CKSAtom(key));
  });
  return out;
}

// A value stored here hides one inherited under the same key, and the parent keeps its own.
void CPDFAnnot::SetValue(KSAtom key, CosObj value) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    Validate();
    CosDict(annotation_).Put(key, value);
  });
}

CCosObj& CPDFAnnot::GetInheritedValue(CCosObj& out, const CKSAtom& key) const {
  out = IsValid() ? Inherited(annotation_, key) : kCosNullObj;
  return out;
}

CCosObj CPDFAnnot::GetAction() const { return CCosObj(Inherited(annotation_, atoms::A)); }

// A failure counts as no appearance, so this flag alone cannot stop `Describe`.
bool CPDFAnnot::HasAppearance() const {
  bool has = false;
  Try([&] { has = GetAppearance().IsValid(); });
  return has;
}

CCosObj CPDFAnnot::GetAppearance() const {
  CCosObj out;
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] { GetValue(out, atoms::AP); });
  return out;
}

void CPDFAnnot::SetAppearance(CosObj appearance) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__,
             [&] { SetValue(atoms::AP, appearance); });
}

CCosObj CPDFAnnot::GetBorderStyle() const {
  CCosObj out;
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] { GetValue(out, atoms::BS); });
  return out;
}

void CPDFAnnot::SetBorderStyle(CosObj style) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] { SetValue(atoms::BS, style); });
}

void CPDFAnnot::SetBorderWidth(int32_t width) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__, [&] {
    // `SetValue` validates as well, but only after its argument is made, and the integer needs the
    // annotation's document.
    Validate();
    SetValue(atoms::W, CosNewInteger(GetCosDoc(), false, width));
  });
}

int32_t CPDFAnnot::GetBorderWidth() const {
  const CCosObj style = GetBS();
  if (style.GetType() != kCosDict) return 1;
  return CosDictGetInteger(style.GetCosObj(), atoms::W);
}

void CPDFAnnot::SetHighlight(CosObj highlight) const {
  LoggedStep(DocumentOf(annotation_), __FILE_NAME__, __LINE__,
             [&] { SetValue(atoms::H, highlight); });
}

// Reads AP from the annotation's own dictionary, unlike `GetAppearance`, which also finds an
// inherited one. For example, 1 looks up D, and 3 gives a null object before anything is read.
CCosObj CPDFAnnot::GetAppearanceState(int32_t which) const {
  static constexpr KSAtom kStates[] = {atoms::N, atoms::D, atoms::R};
  if (which < 0 || which > 2) return CCosObj();
  const CosValue appearances = CosDict(annotation_).Get(atoms::AP);
  if (!appearances.IsDict()) return CCosObj();
  const CosValue state = CosDict(appearances).Get(kStates[which]);
  if (state.IsStream()) return CCosObj(CosStreamDict(state.handle()));
  return state.Type() == kCosDict ? CCosObj(state.handle()) : CCosObj();
}

CCosObj CPDFAnnot::GetBS() const {
  CCosObj out;
  return GetValue(out, atoms::BS);
}

bool CPDFAnnot::HasKids() const { return GetKids().GetType() == kCosArray; }

CCosObj CPDFAnnot::GetKids() const {
  CCosObj kids;
  Try([&] {
    Validate();
    kids = CosDict(annotation_).Get(atoms::Kids).handle();
  });
  return kids;
}

// `PDAnnotFromCosObj` raises for a dictionary that is no annotation; F is then read from the
// dictionary directly, so the flag tests still have a word to work on.
uint32_t CPDFAnnot::GetFlags() const {
  uint32_t flags = 0;
  if (Try([&] { flags = PDAnnotGetFlags(PDAnnotFromCosObj(annotation_)); }) != kNoError) {
    flags = static_cast<uint32_t>(CosDictGetInteger(annotation_, atoms::F));
  }
  return flags;
}

// The range check comes first because shifting a 32-bit word by 32 or more is undefined. With
// flags of 4, bit 2 gives 4 >> 2 = 1, so `IsPrinted` is true and `WontPrint` false. A bit out of
// range reads as not set, which makes `TestFlagClear` true for it.
bool CPDFAnnot::TestFlag(int32_t bit) const {
  return bit >= 0 && bit < 32 && ((GetFlags() >> bit) & 1) != 0;
}

std::string CPDFAnnotLink::GetURI() const {
  Validate();
  const PDAction action = PDLinkAnnotGetAction(annotation_);
  if (!PDActionIsValid(action) || PDActionGetSubtype(action) != atoms::URI) return {};
  std::string text;
  return CosDictGetTextByAtom(PDActionGetCosObj(action), atoms::URI, text);
}

// A valid action takes precedence: Dest is looked at only without one, and an action other than
// GoTo gives -1 even when Dest is there.
int32_t CPDFAnnotLink::GetDestPage() const {
  Validate();
  const PDAction action = PDLinkAnnotGetAction(annotation_);
  PDViewDest destination = kCosNullObj;
  if (PDActionIsValid(action)) {
    if (PDActionGetSubtype(action) != atoms::GoTo) return -1;
    destination = PDActionGetDest(action);
  } else {
    CCosObj dest;
    GetValue(dest, atoms::Dest);
    if (dest.GetType() != kCosArray) return -1;
    destination = dest.GetCosObj();
  }
  if (!PDViewDestIsValid(destination)) return -1;
  // A destination that names no page has none, rather than the first.
  const CosValue named = CosArray(CosValue(destination))[0];
  if (!named.IsDict() && !named.IsInteger()) return -1;
  int32_t page = -1;
  PDViewDestGetAttr(destination, &page, nullptr, nullptr, nullptr);
  return page;
}

// Follows SD of a GoTo action only, and takes the array's first item as the element.
CCosObj CPDFAnnotLink::GetStructDestination() const {
  Validate();
  const PDAction action = PDLinkAnnotGetAction(annotation_);
  if (!PDActionIsValid(action) || PDActionGetSubtype(action) != atoms::GoTo) return CCosObj();
  const CosValue destination = CosDict(PDActionGetCosObj(action)).Get(atoms::SD);
  if (destination.Type() != kCosArray) return CCosObj();
  const CosValue element = CosArray(destination)[0];
  // S and P are required in a structure element, so a dictionary lacking either is not taken for
  // one.
  if (!element.IsDict() || !CosDict(element).Has(atoms::S) || !CosDict(element).Has(atoms::P))
    return CCosObj();
  return CCosObj(element.handle());
}

}  // namespace zolf::description
