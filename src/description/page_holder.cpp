/*
 * Files a stream under a page's resources and looks one up there, releasing the page at the end
 * only when the holder owns it. Adding asks the document layer first and edits the page dictionary
 * itself when that fails for a reason other than a refused permission.
 */
#include "description/page_holder.h"

#include "cos/objects/views.h"
#include "description/error_records.h"
#include "runtime/error.h"
#include "zolf/document.h"

namespace zolf::description {

// A destructor must not raise, so Try keeps a failing release inside.
CPDFPage::~CPDFPage() {
  if (owned_ && page_) Try([&] { PDPageRelease(page_); });
  page_ = nullptr;
}

void CPDFPage::AddResource(const char* type, const char* name, CosObj obj) const {
  const CosValue stream(obj);
  Require(stream.IsIndirect() && stream.IsStream(), kErrExpectedStream);
  const KSErrorCode code = Try([&] { PDPageAddCosResource(page_, type, name, obj); });
  if (code == kNoError) return;
  // This must come before the fallback, which would otherwise write to a page whose change was
  // refused.
  Require(code != kErrNotPermitted, kErrNotPermitted);
  LogHandled(PDPageGetDoc(page_), code, __FILE_NAME__, __LINE__);
  // The document layer failed otherwise: the entry goes into the page dictionary directly.
  const KSErrorCode direct = Try([&] {
    const CosDict page(PDPageGetCosObj(page_));
    const CosDoc doc = CosObjGetDoc(page);
    CosDict resources(page.Get("Resources"));
    if (!resources) {
      // Made indirect and attached to the page at once, so the entries put into it below belong to
      // the page.
      resources = CosDict::New(doc, CosKind::kIndirect);
      page.Put("Resources", resources);
    }
    CosDict sub(resources.Get(type));
    if (!sub) {
      sub = CosDict::New(doc, CosKind::kIndirect);
      resources.Put(type, sub);
    }
    sub.Put(name, obj);
  });
  if (direct == kNoError) return;
  LogHandled(PDPageGetDoc(page_), direct, __FILE_NAME__, __LINE__);
  Raise(direct);
}

bool CPDFPage::HasResource(const char* type, const char* name) const {
  bool found = false;
  const KSErrorCode code = Try([&] {
    const CosDict resources(PDPageGetCosResources(page_));
    // A failure before the assignment leaves found false, so the caller reads it as no such
    // resource.
    found = !resources.FindDict(type).Get(name).IsNull();
  });
  if (code != kNoError) LogHandled(PDPageGetDoc(page_), code, __FILE_NAME__, __LINE__);
  return found;
}

}  // namespace zolf::description
