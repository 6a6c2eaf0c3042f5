// The part of a document's logical structure that has content on one page, with each
// marked-content item bound to the container element of the page's editable content that holds
// it, so that every structure element can say where on the page its content lies.
#pragma once

#include <map>
#include <memory>

#include "content/model/content.h"
#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/document.h"
#include "zolf/page.h"

namespace zolf::words {

enum class StructKind : uint32_t { kRoot = 0, kElement = 1, kMarkedContent = 2, kObjectRef = 3 };

// A node of the tree. Its kids are in the order of their index in the parent's K.
struct WXEStructNode : KSAlloc {
  WXEStructNode(StructKind kind, KSAtom type, CosObj cos) : kind(kind), type(type), cos(cos) {}

  // The union of the kids' boxes, or for a marked-content node the box of its container's
  // content, in page space; the empty box when there is nothing.
  KSFixedRect GetBBox();

  const StructKind kind;
  WXEStructNode* parent = nullptr;
  int32_t index = -1;  // in the parent's K; -1 when unknown
  Vector<WXEStructNode*> kids;
  KSAtom type;  // S, StructTreeRoot, or a marked-content tag
  CosObj cos;   // the element's dictionary; for marked content its stream or page

  // Marked-content nodes only.
  int32_t mcid = -1;
  _t_PDEElement* container = nullptr;  // lent by the builder's content
  KSFixedRect cached_box;
};

// Builds one page's tree at a time; it owns the page's content and every node it made.
class WXEStructBuilder {
 public:
  enum Option : uint32_t {
    // Text in no tagged or Artifact container goes into new Artifact containers, and every
    // Artifact container gets a place in the tree.
    kWrapArtifacts = 0x1,
    kAnnotationRefs = 0x2,  // nodes for the annotations that have structure parents
  };

  explicit WXEStructBuilder(PDDoc doc) : doc_(doc) {}
  WXEStructBuilder(const WXEStructBuilder&) = delete;
  WXEStructBuilder& operator=(const WXEStructBuilder&) = delete;
  ~WXEStructBuilder() { Reset(); }

  // The root of the page's tree; null when the document has no structure tree root. Building the
  // page that was built last answers the same root. The page's content is read from the page
  // unless a caller that has it already gives it.
  WXEStructNode* Build(PDPage page, Ref<_t_PDEContent> content = nullptr, uint32_t options = 0);
  void Reset();

  // 0x1: the content could not be read, or building stopped; 0x2: some content did not fit.
  uint32_t flags() const { return flags_; }
  _t_PDEContent* content() const { return content_.get(); }

 private:
  WXEStructNode* MakeNode(StructKind kind, KSAtom type, CosObj cos);
  WXEStructNode* NodeOf(CosDict element);
  WXEStructNode* FindOrMakeNode(CosDict element);
  void AddParentTreeEntry(CosObj holder);
  void AddMCKids(CosDict element, WXEStructNode* node);
  void AddMCKid(CosDict element, CosValue entry, int32_t index, WXEStructNode* node);
  void WalkContent(_t_PDEContent& content, _t_PDEElement* form, bool inside, int depth);
  void WalkElement(_t_PDEElement& element, _t_PDEElement* form, bool inside, int depth);
  void AttachContainer(_t_PDEElement& container, KSAtom tag, int32_t mcid);
  void AttachElement(WXEStructNode* node, CosDict element);
  void AddAnnotRefs();
  void PlaceArtifacts();

  const PDDoc doc_;
  PDPage page_ = nullptr;
  CosObj page_obj_ = kCosNullObj;  // while a form is walked, the form's stream
  CosDict tree_root_;
  WXEStructNode* root_ = nullptr;
  uint32_t flags_ = 0;
  Ref<_t_PDEContent> content_;
  Vector<Ref<_t_PDEContent>> form_contents_;  // tagged on the forms entered
  Vector<_t_PDEElement*> forms_on_path_;
  Vector<std::unique_ptr<WXEStructNode>> nodes_;
  std::map<CosObj, WXEStructNode*, CosObjLess> element_nodes_;
  uint32_t options_ = 0;
  Vector<_t_PDEElement*> containers_met_;  // tagged or Artifact, in content order
  std::map<_t_PDEElement*, WXEStructNode*> container_nodes_;
  Vector<Ref<_t_PDEElement>> made_containers_;
  CosObjSet processed_;
};

// Adds `object`'s box in page space to `box`: the quads of a text element's characters, and the
// boxes of others, mapped through the forms that enclose them.
void WXEPDEObjectAddBBox(_t_PDEObject& object, KSFixedRect& box, int depth = 0);

}  // namespace zolf::words
