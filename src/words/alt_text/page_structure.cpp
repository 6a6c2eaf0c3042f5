#include "words/alt_text/page_structure.h"

#include <algorithm>

#include "content/model/containers.h"
#include "content/model/element.h"
#include "content/reader/parse_content.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "structure/parent_tree.h"
#include "zolf/content_text.h"
#include "zolf/structure.h"

namespace zolf::words {
namespace {

// The form element whose content holds `object`, as the walk tags it.
_t_PDEElement* ParentForm(const _t_PDEObject& object) {
  return static_cast<_t_PDEElement*>(object.FindTag(nullptr, atoms::Parent));
}

// The position of `kid` among the entries of `parent`'s K: 0 for a single entry, -1 when absent.
int32_t IndexInKids(CosDict parent, CosObj kid) {
  const CosValue kids = parent.Get(atoms::K);
  if (const CosArray array = kids.AsArray()) return array.IndexOf(CosValue(kid)).value_or(-1);
  return kids.handle() == kid ? 0 : -1;
}

KSFixedRect Unite(const KSFixedRect& a, const KSFixedRect& b) {
  if (IsEmptyBox(a)) return b;
  if (IsEmptyBox(b)) return a;
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Inserts before the first kid with a greater index; at the end for an unknown index.
void AddKidSorted(WXEStructNode* parent, WXEStructNode* kid) {
  if (kid->parent) KSAssertFailed(__FILE__, __LINE__, "newKid->parent() == NULL");
  kid->parent = parent;
  auto at = parent->kids.end();
  if (kid->index != -1) {
    at = std::find_if(parent->kids.begin(), parent->kids.end(),
                      [&](const WXEStructNode* other) { return other->index > kid->index; });
  }
  parent->kids.insert(at, kid);
}

}  // namespace

KSFixedRect WXEStructNode::GetBBox() {
  if (kind == StructKind::kMarkedContent) {
    if (IsEmptyBox(cached_box) && container) {
      // A failure leaves the box empty, so that it is asked again.
      KSFixedRect box = kEmptyBox;
      if (!Try([&] { WXEPDEObjectAddBBox(*container, box); })) cached_box = box;
    }
    return cached_box;
  }
  KSFixedRect box = kEmptyBox;
  for (WXEStructNode* kid : kids) box = Unite(box, kid->GetBBox());
  return box;
}

void WXEPDEObjectAddBBox(_t_PDEObject& object, KSFixedRect& box, int depth) {
  Require(depth < limits::kContentNesting, kErrTooComplex);
  const PDEType type = object.GetType();
  if (type == kPDEContent) {
    auto& content = static_cast<_t_PDEContent&>(object);
    for (int32_t i = 0; i < content.size(); ++i) {
      WXEPDEObjectAddBBox(*content.Get(i), box, depth + 1);
    }
    return;
  }
  auto& element = static_cast<_t_PDEElement&>(object);
  if (type == kPDEContainer) {
    if (const Ref<_t_PDEContent> inner = element.GetContent()) {
      WXEPDEObjectAddBBox(*inner, box, depth + 1);
    }
    return;
  }
  KSFixedRect own = kEmptyBox;
  if (type == kPDEText) {
    const auto text = reinterpret_cast<PDEText>(&element);
    for (int32_t i = 0, n = PDETextGetNumChars(text); i < n; ++i) {
      KSFixedQuad quad;
      PDETextGetQuad(text, kPDETextByChar, i, &quad);
      if (i == 0) own = {quad.bl.h, quad.tr.v, quad.tr.h, quad.bl.v};
      own = {std::min(own.left, quad.bl.h), std::max(own.top, quad.tr.v),
             std::max(own.right, quad.tr.h), std::min(own.bottom, quad.bl.v)};
    }
  } else {
    element.GetBBox(&own);
  }
  if (IsEmptyBox(own)) return;
  int forms = 0;
  for (_t_PDEElement* form = ParentForm(element); form && forms < limits::kContentNesting;
       form = ParentForm(*form), ++forms) {
    KSFixedMatrix matrix;
    PDEElementGetMatrix(form, &matrix);
    KSFixedMatrixTransformRect(&own, &matrix, &own);
  }
  box = Unite(box, own);
}

// --- Building ---

WXEStructNode* WXEStructBuilder::MakeNode(StructKind kind, KSAtom type, CosObj cos) {
  nodes_.push_back(std::make_unique<WXEStructNode>(kind, type, cos));
  WXEStructNode* node = nodes_.back().get();
  node->cached_box = kEmptyBox;
  return node;
}

WXEStructNode* WXEStructBuilder::NodeOf(CosDict element) {
  const auto found = element_nodes_.find(element.handle());
  return found == element_nodes_.end() ? nullptr : found->second;
}

WXEStructNode* WXEStructBuilder::FindOrMakeNode(CosDict element) {
  if (WXEStructNode* node = NodeOf(element)) return node;
  WXEStructNode* node = MakeNode(StructKind::kElement,
                                 element.FindName(atoms::S).value_or(KSAtomNull), element.handle());
  element_nodes_.emplace(element.handle(), node);
  return node;
}

void WXEStructBuilder::Reset() {
  form_contents_.clear();
  content_ = nullptr;
  forms_on_path_.clear();
  element_nodes_.clear();
  processed_.clear();
  nodes_.clear();
  root_ = nullptr;
  page_ = nullptr;
  page_obj_ = kCosNullObj;
  flags_ = 0;
}

WXEStructNode* WXEStructBuilder::Build(PDPage page, Ref<_t_PDEContent> content) {
  if (page && page == page_) return root_;
  Reset();
  tree_root_ = Checked(doc_).catalog.FindDict(atoms::StructTreeRoot);
  if (!tree_root_) return nullptr;
  root_ = MakeNode(StructKind::kRoot, atoms::StructTreeRoot, tree_root_.handle());
  if (!page) return root_;
  page_ = page;
  const CosDict page_dict = Checked(page).dict;
  content_ = std::move(content);
  if (!content_ && Try([&] {
        content_ = PDEParseContent(page_dict.handle(), nullptr, nullptr, kReaderDefaultTextState);
      })) {
    content_ = nullptr;
  }
  if (!content_) {
    flags_ |= 0x1;
    return root_;
  }
  page_obj_ = page_dict.handle();
  if (Try([&] { AddParentTreeEntry(page_obj_); })) flags_ |= 0x1;
  if (Try([&] { WalkContent(*content_, nullptr, false, 0); })) flags_ |= 0x1;
  element_nodes_.clear();
  processed_.clear();
  return root_;
}

void WXEStructBuilder::AddParentTreeEntry(CosObj holder) {
  const CosArray parents = CosValue(PDSGetParentTreeEntry(holder, atoms::StructParents)).AsArray();
  for (const CosValue entry : parents) {
    const CosDict element = entry.AsDict();
    if (!element || !processed_.insert(element.handle()).second) continue;
    AddMCKids(element, FindOrMakeNode(element));
  }
}

void WXEStructBuilder::AddMCKids(CosDict element, WXEStructNode* node) {
  const CosValue kids = element.Get(atoms::K);
  if (const CosArray array = kids.AsArray()) {
    for (int32_t i = 0; i < array.size(); ++i) AddMCKid(element, array.Get(i), i, node);
  } else if (kids.IsDict()) {
    AddMCKid(element, kids, 0, node);
  } else if (kids.IsInteger() && element.Get(atoms::Pg).handle() == page_obj_) {
    AddMCKid(element, kids, 0, node);
  }
}

void WXEStructBuilder::AddMCKid(CosDict element, CosValue entry, int32_t index,
                                WXEStructNode* node) {
  CosValue page = element.Get(atoms::Pg), stream;
  int32_t mcid = -1;
  if (const CosDict reference = entry.AsDict()) {
    if (!reference.Has(atoms::MCID)) return;  // an element or an object reference
    if (const auto own_page = reference.Find(atoms::Pg)) page = *own_page;
    stream = reference.Find(atoms::Stm).value_or(page);
    mcid = reference.FindInt(atoms::MCID).value_or(-1);
  } else if (entry.IsInteger()) {
    stream = page;
    mcid = *entry.AsInt();
  } else {
    return;
  }
  if (mcid < 0 || page.handle() != Checked(page_).dict.handle()) return;
  WXEStructNode* kid = MakeNode(StructKind::kMarkedContent, KSAtomNull, stream.handle());
  kid->mcid = mcid;
  kid->index = index;
  AddKidSorted(node, kid);
}

void WXEStructBuilder::WalkContent(_t_PDEContent& content, _t_PDEElement* form, bool inside,
                                   int depth) {
  Require(depth < limits::kContentNesting, kErrTooComplex);
  for (int32_t i = 0; i < content.size(); ++i) WalkElement(*content.Get(i), form, inside, depth);
}

void WXEStructBuilder::WalkElement(_t_PDEElement& element, _t_PDEElement* form, bool inside,
                                   int depth) {
  // Every element of a form knows it, so that its box can be placed on the page.
  if (form) element.AddTag(nullptr, atoms::Parent, form);
  const PDEType type = element.GetType();
  if (type == kPDEForm) {
    // A form that draws itself would be walked without end.
    const CosObj stream = element.GetCosObjValue();
    const bool on_path =
        std::any_of(forms_on_path_.begin(), forms_on_path_.end(),
                    [&](_t_PDEElement* entered) { return entered->GetCosObjValue() == stream; });
    if (on_path) return;
    const Ref<_t_PDEContent> inner = element.GetContent();
    if (!inner) return;
    element.AddTag(nullptr, atoms::Contents, inner.get());
    form_contents_.push_back(inner);
    AddParentTreeEntry(stream);
    forms_on_path_.push_back(&element);
    const ScopedValue page_object(page_obj_, stream);
    const ScopeExit leave([&] { forms_on_path_.pop_back(); });
    WalkContent(*inner, &element, inside, depth + 1);
    return;
  }
  if (type == kPDEContainer) {
    auto& container = static_cast<_t_PDEContainer&>(element);
    const int32_t mcid =
        CosValue(container.GetCosObjValue()).AsDict().FindInt(atoms::MCID).value_or(-1);
    if (mcid >= 0 && Try([&] { AttachContainer(container, container.tag, mcid); })) {
      flags_ |= 0x2;
    }
    const bool marked = mcid >= 0 || container.tag == atoms::Artifact;
    if (const Ref<_t_PDEContent> inner = container.GetContent()) {
      WalkContent(*inner, form, inside || marked, depth + 1);
    }
  }
}

void WXEStructBuilder::AttachContainer(_t_PDEElement& container, KSAtom tag, int32_t mcid) {
  PDSElement parent = kCosNullObj;
  Require(PDSMCIDGetParent(mcid, page_obj_, &parent), kErrBadStructure);
  WXEStructNode* node = NodeOf(CosValue(parent).AsDict());
  Require(node != nullptr, kErrBadStructure);
  const auto kid = std::find_if(node->kids.begin(), node->kids.end(), [&](WXEStructNode* k) {
    return k->kind == StructKind::kMarkedContent && k->mcid == mcid && k->cos == page_obj_;
  });
  Require(kid != node->kids.end(), kErrBadStructure);
  (*kid)->type = tag;
  if (!(*kid)->container) (*kid)->container = &container;
  Require((*kid)->index != -1, kErrBadStructure);
  if (!node->parent && node != root_) AttachElement(node, CosValue(parent).AsDict());
}

void WXEStructBuilder::AttachElement(WXEStructNode* node, CosDict element) {
  // P can loop in a damaged file, and make elements their own ancestors.
  CosObjSet met;
  met.insert(element.handle());
  for (size_t depth = 0;; ++depth) {
    const CosDict parent = element.FindDict(atoms::P);
    if (!parent || parent.handle() == tree_root_.handle() || depth >= limits::kStructureDepth ||
        !met.insert(parent.handle()).second) {
      node->index =
          parent.handle() == tree_root_.handle() ? IndexInKids(parent, element.handle()) : -1;
      AddKidSorted(root_, node);
      return;
    }
    node->index = IndexInKids(parent, element.handle());
    if (WXEStructNode* above = NodeOf(parent)) {
      AddKidSorted(above, node);
      if (above->parent || above == root_) return;
      node = above;
    } else {
      WXEStructNode* made = FindOrMakeNode(parent);
      AddKidSorted(made, node);
      node = made;
    }
    element = parent;
  }
}

}  // namespace zolf::words
