/*
 * Builds a tree of the structure elements that have content on one page and links its leaves to
 * the containers that draw them; it also measures the boxes of such content. Build first makes
 * nodes from the parent tree, then walks the content so that AttachContainer can pair marked
 * containers with their leaves and hang the elements under their ancestors. Annotation references
 * and artifacts are added last, when asked for. Nodes belong to nodes_ and point to each other
 * bare, so a tree lasts until the next Reset or the builder's end.
 */
#include "words/alt_text/page_structure.h"

#include <algorithm>

#include "content/model/containers.h"
#include "content/model/element.h"
#include "content/model/form.h"
#include "content/reader/parse_content.h"
#include "cos/objects/integers.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "structure/parent_tree.h"
#include "values/geometry/double_geometry.h"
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
  // An empty box is passed over, so that its coordinates do not enter the result. Top takes the
  // maximum because vertical values grow upwards: as left, top, right, bottom, {0, 10, 5, 0} and
  // {3, 20, 8, 5} unite to {0, 20, 8, 0}.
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
  // Among kids 0, 2, 5 a new 3 goes before 5; an equal index goes after its equals, which keeps
  // the order of arrival.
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
  // Widens `box` rather than setting it, so one box can gather several objects. Containers are
  // entered, while a form is measured as one element by its own box.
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
      // The first character seeds the box, so that the edges of the empty box do not enter min and
      // max. Text without characters stays empty and adds nothing.
      if (i == 0) own = {quad.bl.h, quad.tr.v, quad.tr.h, quad.bl.v};
      own = {std::min(own.left, quad.bl.h), std::max(own.top, quad.tr.v),
             std::max(own.right, quad.tr.h), std::min(own.bottom, quad.bl.v)};
    }
  } else {
    element.GetBBox(&own);
  }
  if (IsEmptyBox(own)) return;
  // Content of a form lies in form space, which the form's own Matrix maps before the matrix
  // that draws it.
  KSDoubleRect placed = KSFixedRectToDouble(own);
  // Works outwards from the innermost form: for an image in form B inside form A, B's matrix goes
  // first, then A's. The count ends the loop if the Parent tags form a circle. Elements that
  // WalkElement has not tagged stay in their own space.
  int forms = 0;
  for (_t_PDEElement* form = ParentForm(element); form && forms < limits::kContentNesting;
       form = ParentForm(*form), ++forms) {
    double full[6];
    CheckedAs<_t_PDEForm>(form).GetFullMatrix(full);
    const KSDoubleMatrix matrix = {full[0], full[1], full[2], full[3], full[4], full[5]};
    KSDoubleMatrixTransformRect(&placed, &matrix, &placed);
  }
  box = Unite(box, KSDoubleRectToFixed(placed));
}

// --- Building ---

WXEStructNode* WXEStructBuilder::MakeNode(StructKind kind, KSAtom type, CosObj cos) {
  // Held by pointer, so that growing nodes_ does not move a node that the tree points to.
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

// Frees the nodes of the previous tree, so pointers into it from an earlier Build end here.
void WXEStructBuilder::Reset() {
  containers_met_.clear();
  container_nodes_.clear();
  form_contents_.clear();
  content_ = nullptr;
  made_containers_.clear();
  forms_on_path_.clear();
  element_nodes_.clear();
  processed_.clear();
  nodes_.clear();
  root_ = nullptr;
  page_ = nullptr;
  page_obj_ = kCosNullObj;
  flags_ = 0;
}

WXEStructNode* WXEStructBuilder::Build(PDPage page, Ref<_t_PDEContent> content, uint32_t options) {
  // A repeat for the same page returns the tree as it stands; `content` and `options` are then
  // ignored.
  if (page && page == page_) return root_;
  Reset();
  tree_root_ = Checked(doc_).catalog.FindDict(atoms::StructTreeRoot);
  if (!tree_root_) return nullptr;
  root_ = MakeNode(StructKind::kRoot, atoms::StructTreeRoot, tree_root_.handle());
  if (!page) return root_;
  page_ = page;
  const CosDict page_dict = Checked(page).dict;
  content_ = std::move(content);
  // Parses the page when the caller brings no content. If that fails, the result is the bare root
  // with flag bit 0x1 set.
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
  options_ = options;
  // Must precede the walk: AttachContainer looks up the nodes and leaves made here and fails
  // without them. An error in either step sets a bit and keeps what was built so far.
  if (Try([&] { AddParentTreeEntry(page_obj_); })) flags_ |= 0x1;
  if (Try([&] { WalkContent(*content_, nullptr, false, 0); })) flags_ |= 0x1;
  if (options & kAnnotationRefs) AddAnnotRefs();
  // Needs a walk without errors, as artifacts are placed relative to the tagged containers it
  // paired.
  if ((options & kWrapArtifacts) && !containers_met_.empty() && flags_ == 0) PlaceArtifacts();
  element_nodes_.clear();
  processed_.clear();
  return root_;
}

void WXEStructBuilder::AddParentTreeEntry(CosObj holder) {
  const CosArray parents = CosValue(PDSGetParentTreeEntry(holder, atoms::StructParents)).AsArray();
  for (const CosValue entry : parents) {
    const CosDict element = entry.AsDict();
    // An element may appear several times in the entry, once for each of its marked contents, so
    // processed_ keeps its kids from being added twice.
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
  // The element's Pg is the default; a reference may name its own page and, through Stm, the
  // stream that holds the content. A bare 5 means MCID 5 on the element's page.
  CosValue page = element.Get(atoms::Pg), stream;
  int32_t mcid = -1;
  if (const CosDict reference = entry.AsDict()) {
    if (!reference.Has(atoms::MCID)) return;  // an element or an object reference
    if (const auto own_page = reference.Find(atoms::Pg)) page = *own_page;
    stream = reference.Find(atoms::Stm).value_or(page);
    mcid = FindInteger(reference, atoms::MCID).value_or(-1);
  } else if (entry.IsInteger()) {
    stream = page;
    mcid = entry.AsInt().value_or(-1);
  } else {
    return;
  }
  // Content on other pages is left out, but `index` keeps the position in K, so the kids' indices
  // may have gaps.
  if (mcid < 0 || page.handle() != Checked(page_).dict.handle()) return;
  // The stream is kept as the node's cos, because an MCID is unique just within its stream;
  // AttachContainer compares both.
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
    // Compares the streams of forms entered and not yet left, so the same form drawn twice side by
    // side is walked both times.
    const bool on_path =
        std::any_of(forms_on_path_.begin(), forms_on_path_.end(),
                    [&](_t_PDEElement* entered) { return entered->GetCosObjValue() == stream; });
    if (on_path) return;
    const Ref<_t_PDEContent> inner = element.GetContent();
    if (!inner) return;
    // The tag is read back as a bare pointer by later walks over the page's content;
    // form_contents_ holds the reference that keeps it valid.
    element.AddTag(nullptr, atoms::Contents, inner.get());
    form_contents_.push_back(inner);
    AddParentTreeEntry(stream);
    forms_on_path_.push_back(&element);
    // Within the form, MCIDs are looked up against its stream instead of the page's. The old value
    // comes back on the way out, also after an error.
    const ScopedValue page_object(page_obj_, stream);
    const ScopeExit leave([&] { forms_on_path_.pop_back(); });
    WalkContent(*inner, &element, inside, depth + 1);
    return;
  }
  if (type == kPDEText && (options_ & kWrapArtifacts) && !inside) {
    // Untagged text stands in an Artifact container of its own, made here.
    auto made = MakeRef<_t_PDEContainer>(atoms::Artifact, nullptr, true);
    Ref<_t_PDEContent> holding = MakeRef<_t_PDEContent>();
    holding->Insert(0, &element);
    made->SetContent(holding.get());
    // Taken before the move on the next line empties `made`. containers_met_ does not own what it
    // points to; made_containers_ keeps this one alive.
    containers_met_.push_back(made.get());
    made_containers_.push_back(std::move(made));
    return;
  }
  if (type == kPDEContainer) {
    auto& container = static_cast<_t_PDEContainer&>(element);
    const int32_t mcid =
        FindInteger(CosValue(container.GetCosObjValue()).AsDict(), atoms::MCID).value_or(-1);
    if (mcid >= 0 && Try([&] { AttachContainer(container, container.tag, mcid); })) {
      flags_ |= 0x2;
    }
    // Containers with an MCID and artifacts are recorded in drawing order for PlaceArtifacts.
    // Others are transparent: text in them still counts as untagged unless something outside them
    // is marked.
    const bool marked = mcid >= 0 || container.tag == atoms::Artifact;
    if (marked) containers_met_.push_back(&container);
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
  // Several containers may carry one MCID. The first stays the leaf's container, while the later
  // ones still map to the same leaf in container_nodes_.
  if (!(*kid)->container) (*kid)->container = &container;
  container_nodes_.emplace(&container, *kid);
  Require((*kid)->index != -1, kErrBadStructure);
  if (!node->parent && node != root_) AttachElement(node, CosValue(parent).AsDict());
}

void WXEStructBuilder::AttachElement(WXEStructNode* node, CosDict element) {
  // P can loop in a damaged file, and make elements their own ancestors.
  CosObjSet met;
  met.insert(element.handle());
  // Climbs P until it meets an attached node or the top. For Document > Sect > P with no ancestors
  // made yet, the first P makes nodes for Sect and Document; a second P in that Sect stops at
  // Sect, which already has a parent.
  for (size_t depth = 0;; ++depth) {
    const CosDict parent = element.FindDict(atoms::P);
    if (!parent || parent.handle() == tree_root_.handle() || depth >= limits::kStructureDepth ||
        !met.insert(parent.handle()).second) {
      // A chain that breaks off, loops or goes too deep is hung under the root with -1, which puts
      // it last.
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

void WXEStructBuilder::AddAnnotRefs() {
  const CosArray annots = Checked(page_).dict.FindArray(atoms::Annots);
  for (const CosValue entry : annots) {
    const CosDict annot = entry.AsDict();
    if (!annot || !(annot.Has(atoms::StructParent) || annot.Has(atoms::StructParents))) continue;
    PDSElement parent_obj = kCosNullObj;
    PDSOBJGetParent(annot.handle(), &parent_obj);
    const CosDict parent = CosValue(parent_obj).AsDict();
    // Build calls this outside Try, so a failed Require here ends Build instead of setting a flag
    // bit.
    Require(parent && parent.handle() != tree_root_.handle(), kErrBadStructure);
    // The index of the OBJR whose Obj is this annotation.
    int32_t index = -1;
    const CosValue kids = parent.Get(atoms::K);
    const auto refers = [&](CosValue kid) {
      return kid.AsDict().Get(atoms::Obj).handle() == annot.handle();
    };
    if (const CosArray array = kids.AsArray()) {
      for (int32_t i = 0; i < array.size() && index < 0; ++i) {
        if (refers(array.Get(i))) index = i;
      }
    } else if (refers(kids)) {
      index = 0;
    }
    Require(index != -1, kErrBadStructure);
    WXEStructNode* node = MakeNode(StructKind::kObjectRef, atoms::OBJR, annot.handle());
    node->index = index;
    WXEStructNode* above = NodeOf(parent);
    const bool is_new = !above;
    if (is_new) above = FindOrMakeNode(parent);
    AddKidSorted(above, node);
    // An element with no marked content drawn on this page has not been hung in the tree by the
    // walk, so it is done here.
    if (is_new || (!above->parent && above != root_)) AttachElement(above, parent);
  }
}

namespace {

// The nodes from the root down to `node`.
Vector<WXEStructNode*> PathTo(WXEStructNode* node) {
  Vector<WXEStructNode*> path;
  for (size_t depth = 0; node && depth < limits::kStructureDepth; ++depth, node = node->parent) {
    path.push_back(node);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

void InsertKidBefore(WXEStructNode* parent, WXEStructNode* before, WXEStructNode* kid) {
  if (kid->parent) KSAssertFailed(__FILE__, __LINE__, "newKid->parent() == NULL");
  kid->parent = parent;
  // A null `before` is not found, which makes the position the end of the kids.
  parent->kids.insert(std::find(parent->kids.begin(), parent->kids.end(), before), kid);
}

}  // namespace

void WXEStructBuilder::PlaceArtifacts() {
  WXEStructNode* last_tagged = nullptr;
  WXEStructNode* last_artifact = nullptr;
  for (size_t i = 0; i < containers_met_.size() && flags_ == 0; ++i) {
    auto& container = static_cast<_t_PDEContainer&>(*containers_met_[i]);
    if (const auto found = container_nodes_.find(&container); found != container_nodes_.end()) {
      last_tagged = found->second;
      last_artifact = nullptr;
      continue;
    }
    if (container.tag != atoms::Artifact) continue;
    if (!root_) {
      flags_ |= 0x2;
      return;
    }
    WXEStructNode* node = MakeNode(StructKind::kMarkedContent, atoms::Artifact, page_obj_);
    node->container = &container;
    WXEStructNode* next_tagged = nullptr;
    for (size_t j = i + 1; j < containers_met_.size() && !next_tagged; ++j) {
      if (const auto found = container_nodes_.find(containers_met_[j]);
          found != container_nodes_.end()) {
        next_tagged = found->second;
      }
    }
    if (last_tagged && next_tagged) {
      // Into the lowest common ancestor of the two tagged items: before the earlier one when it
      // is a kid of the ancestor, else at the end of the ancestor's kids.
      const Vector<WXEStructNode*> a = PathTo(last_tagged), b = PathTo(next_tagged);
      // Counts the shared nodes from the root. Paths root, Sect, P1, x and root, Sect, P2, y give
      // 2, so the artifact goes to the end of Sect's kids; two leaves of P1 give 3, and it goes
      // before the earlier leaf.
      size_t common = 0;
      while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
      if (common == 0) KSAssertFailed(__FILE__, __LINE__, "insertParent && insertBefore");
      WXEStructNode* parent = common ? a[common - 1] : root_;
      InsertKidBefore(parent, last_tagged->parent == parent ? last_tagged : nullptr, node);
    } else if (last_tagged) {
      AddKidSorted(root_, node);
    } else if (last_artifact) {
      // Ahead of the first tagged container, artifacts follow each other directly, which keeps
      // their drawing order.
      WXEStructNode* parent = last_artifact->parent;
      const auto at = std::find(parent->kids.begin(), parent->kids.end(), last_artifact);
      InsertKidBefore(parent, at + 1 == parent->kids.end() ? nullptr : *(at + 1), node);
    } else {
      InsertKidBefore(root_, root_->kids.empty() ? nullptr : root_->kids.front(), node);
    }
    last_artifact = node;
  }
}

}  // namespace zolf::words
