#include "content/marked/marked_index.h"

#include <memory>

#include "content/marked/marked_containers.h"
#include "cos/objects/document_access.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Forms inside forms are entered as deep as the interpreter draws them.
class FormDepth {
 public:
  explicit FormDepth(int& depth) : depth_(depth) {
    Require(++depth_ <= limits::kNestedContents, kErrBadNestedContent);
  }
  ~FormDepth() { --depth_; }
  FormDepth(const FormDepth&) = delete;
  FormDepth& operator=(const FormDepth&) = delete;

 private:
  int& depth_;
};

bool IsMarked(PDEType type) { return type == kPDEContainer || type == kPDEBeginContainer; }

// A form with StructParents of its own keys its marked content by itself, not by the page
// (ISO 32000-1, 14.7.4.4).
bool HasOwnParents(_t_PDEElement& form) {
  return CosDict(form.GetCosObjValue()).Has(atoms::StructParents);
}

void IndexContainers(_t_PDEContent& content, HashMap<int32_t, _t_PDEElement*>& found, int& forms) {
  const ContentDepth depth;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    const PDEType type = element->GetType();
    if (IsMarked(type)) {
      if (const std::optional<int32_t> mcid = ContainerMCID(*element))
        found.emplace(*mcid, element);
    }
    if (type == kPDEForm) {
      if (HasOwnParents(*element)) continue;
      const FormDepth entered(forms);
      if (const Ref<_t_PDEContent> inner = element->GetContent()) {
        IndexContainers(*inner, found, forms);
      }
    } else if (type == kPDEContainer || type == kPDEGroup) {
      if (const Ref<_t_PDEContent> inner = element->GetContent()) {
        IndexContainers(*inner, found, forms);
      }
    }
  }
}

void IndexForms(_t_PDEContent& content, CosObjMap<_t_PDEElement*>& found, int& forms) {
  const ContentDepth depth;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    const PDEType type = element->GetType();
    if (type == kPDEForm) found.emplace(element->GetCosObjValue(), element);
    if (type != kPDEForm && type != kPDEContainer && type != kPDEGroup) continue;
    std::optional<FormDepth> entered;
    if (type == kPDEForm) entered.emplace(forms);
    if (const Ref<_t_PDEContent> inner = element->GetContent()) IndexForms(*inner, found, forms);
  }
}

// Runs one walk. A walk that meets content it cannot read, or nesting past the bounds, ends
// there, as a search in the same order would: what lies before is found, what lies after is not.
template <class Walk>
void RunWalk(Walk walk) {
  const KSErrorCode error = Try(walk);
  if (IsPassingError(error)) Raise(error);
}

}  // namespace

bool MarkedIndex::IsCurrent(CosDoc doc) const {
  return edits_ == ContentEditCount() && (!doc || changes_ == CosDocChangeCounter(doc));
}

MarkedIndex& MarkedIndex::Of(_t_PDEContent& content, CosDoc doc) {
  if (auto* known = static_cast<MarkedIndex*>(content.marked_index.get())) {
    if (known->IsCurrent(doc)) return *known;
  }
  HashMap<int32_t, _t_PDEElement*> containers;
  RunWalk([&] {
    int forms = 0;
    IndexContainers(content, containers, forms);
  });
  // Taken after the walk: reading a form's content for the first time is no edit.
  std::unique_ptr<MarkedIndex> made(
      new MarkedIndex(ContentEditCount(), doc ? CosDocChangeCounter(doc) : 0));
  made->containers_ = std::move(containers);
  MarkedIndex& index = *made;
  // The stale one goes only now, so that a new index never has the address of the one before.
  content.marked_index = std::move(made);
  return index;
}

_t_PDEElement* MarkedIndex::Container(int32_t mcid) const {
  const auto found = containers_.find(mcid);
  return found == containers_.end() ? nullptr : found->second;
}

_t_PDEElement* MarkedIndex::Form(_t_PDEContent& content, CosDoc doc, CosObj stream) {
  if (!forms_made_) {
    CosObjMap<_t_PDEElement*> forms;
    RunWalk([&] {
      int depth = 0;
      IndexForms(content, forms, depth);
    });
    forms_ = std::move(forms);
    forms_made_ = true;
    // Forms read for the first time on the way made their inline dictionaries, which counts as
    // a change of the document; what the index holds is still what the document says.
    if (doc) changes_ = CosDocChangeCounter(doc);
  }
  const auto found = forms_.find(stream);
  return found == forms_.end() ? nullptr : found->second;
}

}  // namespace zolf
