#include "content/marked/marked_containers.h"

#include "content/marked/marked_index.h"
#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/form.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "zolf/page.h"
#include "zolf/page_content.h"

namespace zolf {
namespace {

// The search through the content's index. A container found there whose MCID is no longer this
// one (a property list of another document, whose changes the index does not follow) has the
// index made again.
_t_PDEElement* Search(_t_PDEContent& content, CosDoc doc, CosDict stream, int32_t mcid) {
  for (int round = 0; round < 2; ++round) {
    MarkedIndex& index = MarkedIndex::Of(content, doc);
    _t_PDEContent* within = &content;
    Ref<_t_PDEContent> inner;
    if (stream) {
      _t_PDEElement* form = index.Form(content, doc, stream.handle());
      if (!form) return nullptr;
      inner = form->GetContent();
      if (!inner) return nullptr;
      within = inner.get();
    }
    // Inside a form's own content, nested forms with parents of their own are theirs.
    _t_PDEElement* found =
        stream ? MarkedIndex::Of(*within, doc).Container(mcid) : index.Container(mcid);
    if (!found || ContainerMCID(*found) == mcid) return found;
    within->marked_index.reset();
  }
  return nullptr;
}

// A release that fails leaves what was found as it is.
template <class Release>
void LoggedRelease(PDDoc doc, Release release) {
  if (const KSErrorCode error = Try(release)) PDDocLogHandled(doc, error, __FILE_NAME__, __LINE__);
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
  NoteContentEdit();
  return made;
}

_t_PDEElement* FindMarkedContainer(CosDict page, CosDict stream, int32_t mcid) {
  const PDDoc doc = page ? FindDocument(page) : nullptr;
  if (!doc) return nullptr;
  _t_PDEElement* found = nullptr;
  // What cannot be read holds no container; the log tells why.
  const KSErrorCode error = Try([&] {
    const PDPage record = PDDocAcquirePage(doc, PDPageNumFromCosObj(page));
    ScopeExit release_page([&] { LoggedRelease(doc, [&] { PDPageRelease(record); }); });
    const PDEContent content = PDPageAcquirePDEContent(record, nullptr);
    ScopeExit release(
        [&] { LoggedRelease(doc, [&] { PDPageReleasePDEContent(record, nullptr); }); });
    if (content) {
      found = Search(*reinterpret_cast<_t_PDEContent*>(content), page.Doc(), stream, mcid);
    }
  });
  if (IsPassingError(error)) Raise(error);
  if (error) PDDocLogHandled(doc, error, __FILE_NAME__, __LINE__);
  return found;
}

}  // namespace zolf
