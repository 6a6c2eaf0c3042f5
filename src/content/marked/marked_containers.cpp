#include "content/marked/marked_containers.h"

#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/form.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "runtime/limits.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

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

// A form with StructParents of its own keys its marked content by itself, not by the page
// (ISO 32000-1, 14.7.4.4).
bool HasOwnParents(_t_PDEElement& form) {
  return CosDict(form.GetCosObjValue()).Has(atoms::StructParents);
}

_t_PDEElement* FindIn(_t_PDEContent& content, int32_t mcid, int& forms) {
  const ContentDepth depth;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    const PDEType type = element->GetType();
    if (type == kPDEContainer || type == kPDEBeginContainer) {
      if (ContainerMCID(*element) == mcid) return element;
    }
    if (type == kPDEForm) {
      if (HasOwnParents(*element)) continue;
      const FormDepth entered(forms);
      const Ref<_t_PDEContent> inner = element->GetContent();
      if (_t_PDEElement* found = inner ? FindIn(*inner, mcid, forms) : nullptr) return found;
    } else if (type == kPDEContainer || type == kPDEGroup) {
      const Ref<_t_PDEContent> inner = element->GetContent();
      if (_t_PDEElement* found = inner ? FindIn(*inner, mcid, forms) : nullptr) return found;
    }
  }
  return nullptr;
}

// The first form, at any depth, that draws `stream`.
_t_PDEElement* FindForm(_t_PDEContent& content, CosDict stream, int& forms) {
  const ContentDepth depth;
  for (int32_t index = 0; index < content.size(); ++index) {
    _t_PDEElement* element = content.Get(index);
    if (!element) continue;
    const PDEType type = element->GetType();
    if (type == kPDEForm && element->GetCosObjValue() == stream.handle()) return element;
    if (type != kPDEForm && type != kPDEContainer && type != kPDEGroup) continue;
    std::optional<FormDepth> entered;
    if (type == kPDEForm) entered.emplace(forms);
    const Ref<_t_PDEContent> inner = element->GetContent();
    if (_t_PDEElement* found = inner ? FindForm(*inner, stream, forms) : nullptr) return found;
  }
  return nullptr;
}

_t_PDEElement* Search(_t_PDEContent& content, CosDict stream, int32_t mcid) {
  int forms = 0;
  if (!stream) return FindIn(content, mcid, forms);
  _t_PDEElement* form = FindForm(content, stream, forms);
  if (!form) return nullptr;
  const Ref<_t_PDEContent> inner = form->GetContent();
  // Inside the stream's content, nested forms with parents of their own are theirs.
  return inner ? FindIn(*inner, mcid, forms) : nullptr;
}

}  // namespace

std::optional<int32_t> ContainerMCID(_t_PDEElement& element) {
  const CosValue dict = element.GetCosObjValue();
  if (!dict.IsDict()) return std::nullopt;
  const CosValue mcid = CosDict(dict).Get(atoms::MCID);
  if (!mcid.IsInteger()) return std::nullopt;
  return mcid.AsInt();
}

_t_PDEElement& CheckedMarked(void* container) {
  _t_PDEElement& element = CheckedElement(container);
  const PDEType type = element.GetType();
  Require(type == kPDEContainer || type == kPDEBeginContainer, kErrPDEWrongType);
  return element;
}

CosDict EnsureContainerDict(_t_PDEElement& container, CosDoc doc) {
  const CosValue dict = container.GetCosObjValue();
  if (dict.IsDict()) return CosDict(dict);
  const CosDict made = CosDict::New(doc);
  container.SetCosObj(made.handle(), true);
  static_cast<_t_PDEMarkedElement&>(container).is_inline = true;
  return made;
}

_t_PDEElement* FindMarkedContainer(CosDict page, CosDict stream, int32_t mcid) {
  const PDDoc doc = page ? FindDocument(page) : nullptr;
  if (!doc) return nullptr;
  _t_PDEElement* found = nullptr;
  // What cannot be read holds no container.
  const KSErrorCode error = Try([&] {
    const PDPage record = PDDocAcquirePage(doc, PDPageNumFromCosObj(page));
    ScopeExit release_page([&] { PDPageRelease(record); });
    const PDEContent content = PDPageAcquirePDEContent(record, nullptr);
    ScopeExit release([&] { PDPageReleasePDEContent(record, nullptr); });
    if (content) found = Search(*reinterpret_cast<_t_PDEContent*>(content), stream, mcid);
  });
  if (IsPassingError(error)) Raise(error);
  return found;
}

}  // namespace zolf
