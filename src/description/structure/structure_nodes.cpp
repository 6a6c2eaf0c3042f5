#include "description/structure/structure_nodes.h"

#include <cstdio>

#include "cos/objects/integers.h"
#include "cos/objects/views.h"
#include "description/annots/annotation.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/files/file_attachment.h"
#include "description/forms/form_field.h"
#include "description/object_kind.h"
#include "document/error_log.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "structure/attributes.h"
#include "structure/handles.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/geometry.h"
#include "zolf/page.h"
#include "zolf/structure.h"

namespace zolf::description {

namespace {

CKSText TextOf(CosValue value) {
  CKSText text;
  if (value.IsString()) text.SetFromCosString(value.handle());
  return text;
}

CKSText AtomText(KSAtom atom) {
  CKSText text;
  if (atom != KSAtomNull) text.SetPDText(KSAtomGetString(atom));
  return text;
}

bool IsMarkedReference(CosDict kid) { return kid.Get(atoms::Type).IsName(CosName(atoms::MCR)); }

// The kids of an element as one list: K itself when it is a dictionary or an MCID. Any other K
// that is no array names no kid.
struct Kids {
  CosArray array;
  CosValue single;
  explicit Kids(CosObj element) {
    const CosValue k = CosDict(element).Get(atoms::K);
    if (k.IsArray()) {
      array = k.AsArray();
    } else if (k.IsDict() || k.IsInteger()) {
      single = k;
    }
  }
  int32_t size() const { return array ? array.size() : (single.IsNull() ? 0 : 1); }
  CosValue at(int32_t index) const { return array ? array.Get(index) : single; }
};

}  // namespace

// Only elements compare: no other node is the same as any node.
bool CPDFStructure::IsSameNode(const std::shared_ptr<CPDFStructure>&) const { return false; }

// The root, found by climbing along P at most the bound.
std::shared_ptr<CPDFStructure> CPDFStructure::GetRoot() const {
  std::shared_ptr<CPDFStructure> node = GetParent();
  for (int steps = 0; node && node->IsValid(); ++steps) {
    if (node->GetNodeKind() == kRoot) return node;
    if (steps >= limits::kStructureClimbDepth) return {};
    node = node->GetParent();
  }
  return {};
}

CosObj CPDFStructure::GetPageCosObj() const {
  if (GetPageNumber() == kUnknownPage) return FindPageCosObj();
  PDPage page = PDDocAcquirePage(doc_, static_cast<int32_t>(GetPageNumber()));
  const CosObj dict = PDPageGetCosObj(page);
  PDPageRelease(page);
  return dict;
}

CosObj CPDFStructure::FindPageCosObj() const {
  CosValue found;
  std::shared_ptr<CPDFStructure> held;
  const CPDFStructure* node = this;
  for (int steps = 0; node && steps <= limits::kStructureClimbDepth; ++steps) {
    const CosDict dict = CosValue(node->GetDictionary()).AsDict();
    if (dict) {
      found = dict.Get(atoms::Pg);
      if (found.IsDict()) break;
    }
    held = node->GetParent();
    node = held.get();
  }
  return found.handle();
}

int32_t CPDFStructure::GetNumAssociatedFiles() const {
  return LoggedStep(GetDocument(), __FILE_NAME__, __LINE__, [&] {
    const CosObj files = GetAFCosObj();
    return CosValue(files).IsNull() ? 0 : PDSElementGetNumAssociatedFiles(files);
  });
}

bool CPDFStructure::HasAssociatedFiles() const {
  return LoggedStep(GetDocument(), __FILE_NAME__, __LINE__,
                    [&] { return GetNumAssociatedFiles() > 0; });
}

CosObj CPDFStructure::GetAssociatedFile(int32_t index) const {
  return LoggedStep(GetDocument(), __FILE_NAME__, __LINE__, [&] {
    const CosObj files = GetAFCosObj();
    return CosValue(files).IsNull() ? kCosNullObj : PDSElementGetAssociatedFile(files, index);
  });
}

void CPDFStructure::DescribeAssociatedFiles(const CCosDict& description) const {
  DescribeStep(description, "Error Adding Elements ('%s':'%s'): %s",
               [&] { AddAssociatedFiles(description); });
}

void CPDFStructure::AddAssociatedFiles(const CCosDict& description) const {
  if (!HasAssociatedFiles()) return;
  const CosDoc into = description.GetCosDoc();
  const CosArray list(CosNewArray(into, false, 10));
  const int32_t count = GetNumAssociatedFiles();
  for (int32_t i = 0; i < count; ++i) {
    CosObj made = CPDFFileAttachment(GetAssociatedFile(i)).Describe().GetCosObj();
    if (CosObjGetDoc(made) != into) {
      // Made in the file's document: a copy goes into the description's, the original away.
      const CosObj copy = CosObjCopy(made, into, true);
      CosObjDestroy(made);
      made = copy;
    }
    list.Append(CosValue(made));
  }
  description.Put("associated_files", list.handle());
}

void CPDFStructure::DescribeStep(const CCosDict& description, const char* pattern,
                                 FunctionRef<void()> step) const {
  const KSErrorCode failed = Try([&] { step(); });
  if (!failed) return;
  LogHandled(GetDocument(), failed, __FILE_NAME__, __LINE__);
  std::string display, type;
  GetDisplayText().GetUTF8(display);
  GetTypeText().GetUTF8(type);
  // The third "%s" stays: the record puts the code's own message there.
  const int size = std::snprintf(nullptr, 0, pattern, display.c_str(), type.c_str(), "%s");
  std::string message(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  std::snprintf(message.data(), message.size() + 1, pattern, display.c_str(), type.c_str(), "%s");
  Try([&] { ReportError(description.GetCosDoc(), CPDFError(failed, message, "", -1, -1, 1)); });
  Raise(failed);
}

std::shared_ptr<CPDFStructure> KidOrNone(const CPDFStructure& node, int32_t index) {
  std::shared_ptr<CPDFStructure> kid;
  const KSErrorCode failed = Try([&] { kid = node.GetKid(index); });
  if (failed && failed != kErrBadStructure) Raise(failed);
  return kid;
}

// ---- root ----

// A catalog entry that is no dictionary is a broken tree, which the structure interface refuses.
CPDFStructureRoot::CPDFStructureRoot(PDDoc doc) : CPDFStructure(doc) {
  PDSTreeRoot root = kCosNullObj;
  usable_ = PDDocGetStructTreeRoot(doc, &root);
  tree_root_ = root;
}

CPDFStructureRoot::CPDFStructureRoot(PDDoc doc, CosObj tree_root)
    : CPDFStructure(doc), usable_(CosValue(tree_root).IsDict()), tree_root_(tree_root) {}

CKSText CPDFStructureRoot::GetTypeText() const { return AtomText(GetType()); }

CKSText CPDFStructureRoot::GetDisplayText() const {
  CKSText text;
  text.SetPDText(tree_root_ != kCosNullObj ? "Root" : "No Tags");
  return text;
}

int32_t CPDFStructureRoot::GetNumKids() const {
  return usable_ ? PDSTreeRootGetNumKids(tree_root_) : 0;
}

std::shared_ptr<CPDFStructure> CPDFStructureRoot::GetKid(int32_t index) const {
  if (!usable_) return {};
  PDSElement kid = kCosNullObj;
  PDSTreeRootGetKid(tree_root_, index, &kid);
  return std::make_shared<CPDFStructureElement>(GetDocument(), kid);
}

std::shared_ptr<CPDFStructure> CPDFStructureRoot::GetRoot() const {
  return std::make_shared<CPDFStructureRoot>(GetDocument(), tree_root_);
}

CosObj CPDFStructureRoot::GetRoleMap() const {
  return LoggedStep(GetDocument(), __FILE_NAME__, __LINE__, [&] {
    PDSRoleMap map = kCosNullObj;
    PDSTreeRootGetRoleMap(tree_root_, &map);
    return map;
  });
}

bool CPDFStructureRoot::HasRoleMap() const { return CosObjIsValidType(GetRoleMap()); }

CosObj CPDFStructureRoot::GetClassMap() const {
  PDSClassMap map = kCosNullObj;
  PDSTreeRootGetClassMap(tree_root_, &map);
  return map;
}

bool CPDFStructureRoot::HasClassMap() const { return CosObjIsValidType(GetClassMap()); }

CosObj CPDFStructureRoot::GetIDTree() const {
  return CosDict(tree_root_).Get(KSAtomFromString("IDTree")).handle();
}

bool CPDFStructureRoot::HasIDTree() const { return CosValue(GetIDTree()).IsDict(); }

void CPDFStructureRoot::InsertKid(CosObj kid, int32_t insert_after) const {
  PDSTreeRootInsertKid(tree_root_, kid, insert_after);
}

KSAtom CPDFStructureRoot::MapRole(KSAtom type) const {
  PDSRoleMap role_map = kCosNullObj;
  if (usable_) PDSTreeRootGetRoleMap(tree_root_, &role_map);
  return description::MapRole(role_map, type, ProcessStandardTypes());
}

void CPDFStructureRoot::Describe(const CCosDict& description) const {
  description.PutBoolean("has_IDTree", HasIDTree());
}

// ---- element ----

KSAtom CPDFStructureElement::GetType() const {
  return IsValid() ? PDSElementGetType(element_) : KSAtomNull;
}

CKSText CPDFStructureElement::GetTypeText() const { return AtomText(GetType()); }

CKSText CPDFStructureElement::GetDisplayText() const {
  return TextOf(CosDict(element_).Get(atoms::T));
}

bool CPDFStructureElement::IsValid() const { return CosValue(element_).IsDict(); }

bool CPDFStructureElement::IsSameNode(const std::shared_ptr<CPDFStructure>& other) const {
  return other && other->GetNodeKind() == kElement && element_ != kCosNullObj &&
         CosObjEqual(other->GetDictionary(), element_);
}

// The structure interface counts them, so an element it refuses (one without S) raises here
// rather than handing out kids that no other reader would reach.
int32_t CPDFStructureElement::GetNumKids() const {
  return IsValid() ? PDSElementGetNumKids(element_) : 0;
}

// A failure is left in the document's log, with where it was handled, and passes on: an entry of
// K that is neither a dictionary nor an MCID is refused with kErrBadStructure.
std::shared_ptr<CPDFStructure> CPDFStructureElement::GetKid(int32_t index) const {
  return LoggedStep(GetDocument(), __FILE_NAME__, __LINE__, [&] { return MakeKid(index); });
}

std::shared_ptr<CPDFStructure> CPDFStructureElement::MakeKid(int32_t index) const {
  if (!IsValid()) return {};
  // The count comes from the structure interface, which refuses an element it cannot read.
  const int32_t count = PDSElementGetNumKids(element_);
  const Kids kids(element_);
  if (index < 0 || index >= count) return {};
  const CosValue kid = kids.at(index);
  const CosValue own_page = CosDict(element_).Get(atoms::Pg);
  // Marked content: the container that stands for it in the page's content.
  const auto marked = [&](int32_t mcid, CosValue page) -> std::shared_ptr<CPDFStructure> {
    CosObj object = kCosNullObj;
    CosObj kid_page = kCosNullObj;
    // A kid that names no page is refused by the structure interface, and that passes on.
    PDSElementGetKid(element_, index, &object, nullptr, &kid_page);
    // A page whose content lacks the MCID (or a reference without one) gives no container. The
    // interface refuses that too; here it is no kid, reported to the assert hook and left in the
    // document's log.
    void* container = nullptr;
    const KSErrorCode failed =
        Try([&] { PDSElementGetKid(element_, index, &object, &container, &kid_page); });
    if (failed && failed != kErrBadStructure) Raise(failed);
    if (!container) {
      if (failed) LogHandled(GetDocument(), failed, __FILE_NAME__, __LINE__);
      KSAssertFailed(__FILE__, __LINE__, "false");
      return {};
    }
    auto made = std::make_shared<CPDFStructureContent>(
        GetDocument(), element_, mcid, page.handle(),
        CPDFStructureContent::HoldContainer(GetDocument(), container, kid_page));
    if (CosValue(kid_page).IsDict()) {
      made->SetPageNumber(static_cast<uint32_t>(PDPageNumFromCosObj(kid_page)));
    }
    return made;
  };
  // Only an integer is an MCID: a real is refused as the structure interface refuses it.
  if (kid.IsInteger()) return marked(*kid.AsInt(), own_page);
  const CosDict dict = kid.AsDict();
  if (!dict) Raise(kErrBadStructure);
  if (IsMarkedReference(dict)) {
    // A reference's MCID, too, is an integer or nothing.
    const CosValue mcid = dict.Get(atoms::MCID);
    if (!mcid.IsNull() && !mcid.IsInteger()) Raise(kErrBadStructure);
    const CosValue page = dict.Get(atoms::Pg);
    return marked(mcid.AsInt().value_or(-1), page.IsNull() ? own_page : page);
  }
  if (dict.Get(atoms::Type).IsName(CosName(atoms::OBJR))) {
    auto made =
        std::make_shared<CPDFStructureObjReference>(GetDocument(), element_, dict.Get(atoms::Obj));
    // The object lies on the reference's own page, else on its element's (ISO 32000-1, 14.7.4.3).
    const CosValue page = dict.Get(atoms::Pg).IsDict() ? dict.Get(atoms::Pg) : own_page;
    if (page.IsDict()) {
      made->SetPageNumber(static_cast<uint32_t>(PDPageNumFromCosObj(page.handle())));
    }
    return made;
  }
  return std::make_shared<CPDFStructureElement>(GetDocument(), kid);
}

// P is read by the structure interface, which refuses a P that is no dictionary. A P that is a
// root stands for the document's own tree root, whatever dictionary it is.
std::shared_ptr<CPDFStructure> CPDFStructureElement::GetParent() const {
  if (!IsValid()) return nullptr;
  PDSElement parent = kCosNullObj;
  KSBool parent_is_root = false;
  PDSElementGetParent(element_, &parent, &parent_is_root);
  if (parent_is_root) {
    PDSTreeRoot root = kCosNullObj;
    if (!PDSElementGetStructTreeRoot(element_, &root)) return nullptr;
    return std::make_shared<CPDFStructureRoot>(GetDocument(), root);
  }
  if (!CosValue(parent).IsDict()) return nullptr;
  return std::make_shared<CPDFStructureElement>(GetDocument(), parent);
}

bool CPDFStructureElement::HasParent() const {
  if (!IsValid()) return false;
  PDSElement parent = kCosNullObj;
  KSBool parent_is_root = false;
  PDSElementGetParent(element_, &parent, &parent_is_root);
  return parent_is_root || CosValue(parent).IsDict();
}

int32_t CPDFStructureElement::GetIndexInParent() const {
  const std::shared_ptr<CPDFStructure> parent = HasParent() ? GetParent() : nullptr;
  if (!parent) return -1;
  const int32_t count = parent->GetNumKids();
  for (int32_t i = 0; i < count; ++i) {
    // A sibling that cannot be made is left in the log and raised again: where this element
    // stands is not known past it.
    const std::shared_ptr<CPDFStructure> kid =
        LoggedStep(GetDocument(), __FILE_NAME__, __LINE__, [&] { return parent->GetKid(i); });
    if (kid && kid->GetNodeKind() == kElement && CosObjEqual(kid->GetDictionary(), element_)) {
      return i;
    }
  }
  return -1;
}

int32_t CPDFStructureElement::GetNumAttrObjs() const {
  return IsValid() ? PDSElementGetNumAttrObjs(element_) : 0;
}

CosObj CPDFStructureElement::GetAttrObj(int32_t index) const {
  PDSAttrObj attributes = kCosNullObj;
  PDSElementGetAttrObj(element_, index, &attributes);
  return attributes;
}

int32_t CPDFStructureElement::GetNumClasses() const {
  return IsValid() ? PDSElementGetNumClasses(element_) : 0;
}

KSAtom CPDFStructureElement::GetClass(int32_t index) const {
  KSAtom name = KSAtomNull;
  PDSElementGetClass(element_, index, &name);
  return name;
}

void CPDFStructureElement::Describe(const CCosDict& description) const {
  const CosDoc into = description.GetCosDoc();
  DescribeStep(description, "Error Adding Attributes ('%s':'%s'): %s", [&] {
    const int32_t count = GetNumAttrObjs();
    if (count <= 0) return;
    CosArray list(CosNewArray(into, false, 10));
    for (int32_t i = 0; i < count; ++i) {
      CosDict copy(CosNewDict(into, false, 10));
      for (const auto& [key, value] : CosDict(GetAttrObj(i))) {
        copy.Put(key, CosValue(CosObjCopy(value, into, true)));
      }
      list.Append(copy);
    }
    description.Put("attributes", list.handle());
  });
  DescribeStep(description, "Error Adding Classes ('%s':'%s'): %s", [&] {
    const int32_t count = GetNumClasses();
    if (count <= 0) return;
    CosArray list(CosNewArray(into, false, 10));
    for (int32_t i = 0; i < count; ++i) list.Append(CosValue(CosNewName(into, false, GetClass(i))));
    description.Put("classes", list.handle());
  });
  DescribeStep(description, "Error Adding mapped_role ('%s':'%s'): %s", [&] {
    const std::shared_ptr<CPDFStructure> root = GetRoot();
    if (!root) return;
    const KSAtom type = GetType();
    const KSAtom mapped = static_cast<const CPDFStructureRoot&>(*root).MapRole(type);
    if (mapped != KSAtomNull && mapped != type) description.PutName("mapped_role", mapped);
  });
  DescribeStep(description, "Error Adding simple values ('%s':'%s'): %s", [&] {
    const CosDict element(element_);
    if (const int32_t revision = PDSElementGetRevision(element_)) {
      description.PutInteger("revision", revision);
    }
    // An entry is there whatever its value; what is not a string reads as an empty text.
    const auto text = [&](const char* key, KSAtom entry) {
      if (element.Has(entry)) description.PutText(key, TextOf(element.Get(entry)));
    };
    text("actual_text", atoms::ActualText);
    text("alternate_text", atoms::Alt);
    text("expanded_text", atoms::E);
    text("replacement_text", atoms::ActualText);
    text("language", atoms::Lang);
    // An identifier is described as the file gives it, empty or not; one that is no string is
    // left out, so that the rest of the tree is still described.
    if (const CosValue id = element.Get(atoms::ID); id.IsString()) {
      description.PutText("ID", TextOf(id));
    }
    // A namespace entry is described whatever it holds: the URI of a namespace dictionary, else
    // an empty string.
    if (const CosValue ns = element.Get(KSAtomFromString("NS")); !ns.IsNull()) {
      std::string uri;
      if (const CosValue entry = ns.AsDict().Get(KSAtomFromString("NS")); entry.IsString()) {
        CCosObj(entry.handle()).GetValueText(uri);
      }
      description.PutString("namespace", uri);
    }
    if (HasHints()) description.Put("VRNL_FT", CosObjCopy(GetHints(), into, false));
  });
  DescribeAssociatedFiles(description);
}

bool CPDFStructureElement::HasHints() const {
  return IsValid() && !CosDict(element_).Get(KSAtomFromString("VRNL_FT")).IsNull();
}

CosObj CPDFStructureElement::GetHints() const {
  return HasHints() ? CosDict(element_).Get(KSAtomFromString("VRNL_FT")).handle() : kCosNullObj;
}

namespace {

// The hint and link readers report a null element to the assert hook, and go on.
void ReportNullElement(CosObj element) {
  if (CosValue(element).IsNull()) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType( mElement ) != CosNull");
  }
}

// An element's "Ref" array when it has entries, else the null value.
CosValue RefLinks(CosObj element) {
  const CosValue ref = CosValue(element).IsDict() ? CosDict(element).Get(atoms::Ref) : CosValue();
  return ref.IsArray() && ref.AsArray().size() > 0 ? ref : CosValue();
}

}  // namespace

bool CPDFStructureElement::GetRasterizeHint() const {
  ReportNullElement(element_);
  bool value = false;
  const CosObj hints = GetHints();
  return CosValue(hints).IsDict() && CCosDict(hints).GetBool(KSAtomFromString("Rasterize"), value)
             ? value
             : false;
}

float CPDFStructureElement::GetBaseFontSizeHint() const {
  ReportNullElement(element_);
  KSFixed value = 0;
  const CosObj hints = GetHints();
  return CosValue(hints).IsDict() &&
                 CCosDict(hints).GetFixed(KSAtomFromString("BaseFontSize"), value)
             ? KSFixedToFloat(value)
             : 0.0f;
}

std::string CPDFStructureElement::GetFallbackHint() const {
  ReportNullElement(element_);
  std::string text;
  const CosObj hints = GetHints();
  if (!CosValue(hints).IsDict() ||
      !CCosDict(hints).GetTextByAtom(KSAtomFromString("Fallback"), text)) {
    text.clear();
  }
  return text;
}

bool CPDFStructureElement::HasRef() const {
  ReportNullElement(element_);
  return !RefLinks(element_).IsNull();
}

std::string CPDFStructureElement::GetRefObjIDs() const {
  ReportNullElement(element_);
  std::string ids;
  const CosValue links = RefLinks(element_);
  if (links.IsNull()) return ids;
  for (const CosValue entry : links.AsArray()) {
    // A number, a name or a missing object has no object number, and names nothing.
    if (!entry.Doc()) continue;
    if (!ids.empty()) ids += ' ';
    ids += "VRNL_Obj_" + std::to_string(CosObjGetID(entry.handle()));
  }
  return ids;
}

std::string CPDFStructureElement::GetRefID() const {
  ReportNullElement(element_);
  const CosValue type = IsValid() ? CosDict(element_).Get(atoms::S) : CosValue();
  if (type.IsNull()) return {};
  std::string text;
  return "VRNL_Ref_" + CCosObj(type.handle()).GetValueText(text);
}

std::string CPDFStructureElement::GetRefIDs() const {
  ReportNullElement(element_);
  std::string ids;
  const CosValue links = RefLinks(element_);
  if (links.IsNull()) return ids;
  for (const CosValue entry : links.AsArray()) {
    if (!ids.empty()) ids += ' ';
    ids += CPDFStructureElement(GetDocument(), entry.handle()).GetRefID();
  }
  return ids;
}

// ---- marked content ----

bool CPDFStructureContent::IsRightToLeft() const {
  std::shared_ptr<CPDFStructure> node = GetParent();
  for (int steps = 0; node && steps <= limits::kStructureClimbDepth; ++steps) {
    if (const auto* element = dynamic_cast<const CPDFStructureElement*>(node.get())) {
      const int32_t count = element->GetNumAttrObjs();
      for (int32_t i = 0; i < count; ++i) {
        const CPDFStructureElementAttribute attribute(element->GetAttrObj(i));
        if (!attribute.IsLayoutOwner()) continue;
        const CosValue mode = CosDict(attribute.GetCosObj()).Get(KSAtomFromString("WritingMode"));
        if (mode.IsNull()) continue;
        std::string text;
        CCosObj(mode.handle()).GetValueText(text);
        if (text == "RlTb") return true;
        if (text == "LrTb") return false;
      }
    }
    node = node->GetParent();
  }
  return false;
}

std::shared_ptr<CPDFContainerElement> CPDFStructureContent::HoldContainer(PDDoc doc,
                                                                          void* container,
                                                                          CosObj page,
                                                                          bool compute_bounds) {
  if (!container) return {};
  return HoldContainerOnPage(doc, container, PDPageNumFromCosObj(page), compute_bounds);
}

std::shared_ptr<CPDFContainerElement> CPDFStructureContent::HoldContainerOnPage(
    PDDoc doc, void* container, int32_t page_number, bool compute_bounds) {
  if (!container) return {};
  PDPage held = PDDocAcquirePage(doc, page_number);
  ScopeExit release([&] { PDPageRelease(held); });
  auto* element =
      new CPDFContainerElement(static_cast<PDEContainer>(container), held, compute_bounds);
  // The container goes first, with the content it acquired, then the page it lies on.
  std::shared_ptr<CPDFContainerElement> holder(element, [held](CPDFContainerElement* made) {
    delete made;
    Try([&] { PDPageRelease(held); });
  });
  release.Dismiss();
  holder->AcquirePageContent();
  return holder;
}

CosObj CPDFStructureContent::GetDictionary() const {
  return element_ ? element_->GetPropertyDict() : kCosNullObj;
}

KSAtom CPDFStructureContent::GetType() const {
  return element_ ? KSAtomFromString(element_->GetTypeName()) : KSAtomNull;
}

CKSText CPDFStructureContent::GetTypeText() const {
  return element_ ? element_->GetTypeNameText() : CKSText();
}

CKSText CPDFStructureContent::GetLanguage() const {
  const CosDict properties = CosValue(GetDictionary()).AsDict();
  return properties ? TextOf(properties.Get(atoms::Lang)) : CKSText();
}

bool CPDFStructureContent::HasLanguage() const {
  // Only a string names a language: content without one makes no text to find that out.
  const CosDict properties = CosValue(GetDictionary()).AsDict();
  if (!properties || !properties.Get(atoms::Lang).IsString()) return false;
  std::string text;
  return !GetLanguage().GetUTF8(text).empty();
}

CosObj CPDFStructureContent::GetPageCosObj() const {
  if (element_ && element_->GetPage()) return PDPageGetCosObj(element_->GetPage());
  return CosValue(page_).IsDict() ? page_ : FindPageCosObj();
}

uint32_t CPDFStructureContent::GetPageNumber() const {
  if (element_ && element_->GetPage()) {
    return static_cast<uint32_t>(PDPageGetNumber(element_->GetPage()));
  }
  const CosObj page = GetPageCosObj();
  return CosValue(page).IsDict() ? static_cast<uint32_t>(PDPageNumFromCosObj(page)) : kUnknownPage;
}

std::shared_ptr<CPDFStructure> CPDFStructureContent::GetParent() const {
  return std::make_shared<CPDFStructureElement>(GetDocument(), parent_);
}

void CPDFStructureContent::Describe(const CCosDict& description) const {
  if (!element_) {
    // The page's content has no such sequence: only what the tree says is known.
    if (mcid_ >= 0) description.PutInteger("MCID", mcid_);
    DescribeAssociatedFiles(description);
    return;
  }
  const CosDoc into = description.GetCosDoc();
  if (const KSAtom tag = element_->GetMCTag(); tag != KSAtomNull) description.PutName("tag", tag);
  if (const int32_t mcid = element_->GetMCID(); mcid != -1) description.PutInteger("MCID", mcid);
  if (const CosObj properties = element_->GetPropertyDict(); CosValue(properties).IsDict()) {
    // The entries go through a direct dictionary, so that a property list named from the page's
    // resources is described by what it holds, not as a new object of the description's document.
    const CosObj entries = CosNewDict(GetCosDoc(), false, 10);
    const ScopeExit drop([&] { CosObjDestroy(entries); });
    for (const auto& [key, value] : CosDict(properties)) {
      CosDict(entries).Put(key, value.IsIndirect()
                                    ? value
                                    : CosValue(CosObjCopy(value.handle(), GetCosDoc(), false)));
    }
    description.Put("tags", CosObjCopy(entries, into, false));
  }
  DescribeStep(description, "Error Adding Single Element ('%s':'%s'): %s", [&] {
    const std::shared_ptr<CPDFElementGroup> group = element_->GetElements();
    if (!group || group->Elements().size() != 1) return;
    const CPDFElement& only = group->Elements().front();
    if (only.GetType() == kPDEText) {
      std::string text;
      CPDFTextElement(only).GetText(false).GetUTF8(text);
      description.PutString("Text", text);
    } else {
      description.PutString("Content_Type", only.GetTypeName());
    }
  });
  DescribeAssociatedFiles(description);
}

// ---- object reference ----

// The Cos type name of the referenced object: "Dict" for an annotation.
KSAtom CPDFStructureObjReference::GetType() const {
  if (!IsValid()) return KSAtomNull;
  std::string name;
  return KSAtomFromString(CCosObj(object_).GetTypeName(name).c_str());
}

CKSText CPDFStructureObjReference::GetTypeText() const {
  CKSText text;
  std::string name;
  if (IsValid()) text.SetPDText(CCosObj(object_).GetTypeName(name).c_str());
  return text;
}

bool CPDFStructureObjReference::IsValid() const { return !CosValue(object_).IsNull(); }

std::shared_ptr<CPDFStructure> CPDFStructureObjReference::GetParent() const {
  return std::make_shared<CPDFStructureElement>(GetDocument(), parent_);
}

void CPDFStructureObjReference::Describe(const CCosDict& description) const {
  const int32_t kind = CosObjKind(object_);
  const CosDoc into = description.GetCosDoc();
  if (kind >= 48 && kind <= 75) {
    DescribeStep(description, "Error Adding Annotation ('%s':'%s'): %s", [&] {
      const CCosDict annot(CosNewDict(into, false, 10));
      CPDFAnnot(object_).Describe(annot, false);
      description.Put("Annot", annot.GetCosObj());
    });
  } else if (kind >= 37 && kind <= 46) {
    DescribeStep(description, "Error Adding FormField ('%s':'%s'): %s", [&] {
      CCosObj field = CPDFKestFormField(object_).Describe(false);
      CosObj made = field.GetCosObj();
      if (field.GetCosDoc() != into) {
        // Made in the field's document: a copy goes into the description's, the original away.
        const CosObj copy = CosObjCopy(made, into, true);
        CosObjDestroy(made);
        made = copy;
      }
      description.Put("FormField", made);
    });
  } else {
    description.PutInteger("Type", kind);
    std::string text;
    description.PutString("Object", CCosObj(object_).GetValueText(text));
  }
  DescribeAssociatedFiles(description);
}

CosObj CPDFStructureClassMap::GetAttrObj(KSAtom name, int32_t index) const {
  PDSAttrObj attributes = kCosNullObj;
  PDSClassMapGetAttrObj(map_, name, index, &attributes);
  return attributes;
}

}  // namespace zolf::description
