/*
 * Makes, wraps and closes a document, and answers questions about its pages, Info entries and
 * catalog. Whether a wrapper closes its document rests on borrowed_: one that made the document
 * closes it, while one around a given document, or a copy of another wrapper, just forgets the
 * pointer. Closing and page creation turn failures into log lines or error records, whereas the
 * Info and catalog queries let them reach the caller.
 */
#include "description/document_wrapper.h"

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/cos_wrappers.h"
#include "description/error_records.h"
#include "description/shared_text.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/cos_doc.h"
#include "zolf/file.h"
#include "zolf/page_edit.h"

namespace zolf::description {

namespace {

// No document is there to take the line.
void LogWithoutDocument(KSErrorCode code, int line) {
  if (code != kNoError) LogHandledError(code, __FILE_NAME__, line);
}

// Logs the failure before raising it again: the raise leaves a member initialiser, so no wrapper
// will exist to report it.
PDDoc CreateDocument() {
  PDDoc doc = nullptr;
  const KSErrorCode code = Try([&] { doc = PDDocCreate(); });
  LogWithoutDocument(code, __LINE__);
  if (code != kNoError) Raise(code);
  return doc;
}

}  // namespace

CKSPathName::CKSPathName(const std::string& path) : file_sys_(KSGetDefaultFileSys()) {
  LogWithoutDocument(Try([&] {
                       path_ = KSFileSysCreatePathName(file_sys_, KSAtomFromString("Cstring"),
                                                       path.c_str(), nullptr);
                     }),
                     __LINE__);
}

CKSPathName::CKSPathName(KSFile file)
    : file_sys_(KSFileGetFileSys(file)), path_(KSFileAcquirePathName(file)) {}

std::string CKSPathName::GetFileName() const {
  char name[1024] = {};
  RaiseIfError(KSFileSysGetNameFromPath(file_sys_, path_, name, sizeof name));
  name[sizeof name - 1] = 0;
  return name;
}

void CKSPathName::Set(KSPathName path, KSFileSys file_sys, bool copy) {
  // The old path must go before file_sys_ changes, because it is released through the file system
  // it came with.
  Clear();
  file_sys_ = file_sys;
  if (path) path_ = copy ? KSFileSysCopyPathName(file_sys, path) : path;
}

void CKSPathName::Clear() {
  // The members are emptied before the release, so a release that raises leaves nothing to be
  // released twice.
  KSPathName path = path_;
  KSFileSys file_sys = file_sys_;
  path_ = nullptr;
  file_sys_ = nullptr;
  if (path) KSFileSysReleasePathName(file_sys, path);
}

CKSTempPathName::CKSTempPathName(KSFileSys file_sys, CKSPathName folder) {
  path_ = KSFileSysGetTempPathName(file_sys, folder.Path());
  file_sys_ = file_sys;
}

CPDFDoc::CPDFDoc() : doc_(CreateDocument()), created_(true), path_name_(path_) {}

CPDFDoc::CPDFDoc(PDDoc doc) : doc_(doc), borrowed_(true), path_name_(path_) {}

// The copy borrows, so it must not be used once the document has been closed elsewhere.
CPDFDoc::CPDFDoc(const CPDFDoc& other)
    : doc_(other.doc_), borrowed_(true), path_(other.path_), path_name_(path_) {}

CPDFDoc::~CPDFDoc() {
  // Cleared under Try so that no raise leaves the destructor; the member's own destructor then
  // finds a null path and does nothing.
  Try([&] { path_name_.Clear(); });
  Close();
}

void CPDFDoc::Close() {
  const PDDoc doc = doc_;
  CosDoc cos = nullptr;
  const KSErrorCode code = Try([&] {
    if (!doc || borrowed_) return;
    // Fetched before the close, since the error report below needs it and doc cannot be asked
    // afterwards.
    cos = PDDocGetCosDoc(doc);
    PDDocClose(doc);
  });
  doc_ = nullptr;
  // The document may be gone with its log.
  LogWithoutDocument(code, __LINE__);
  if (code != kNoError && cos) {
    Try([&] {
      ReportError(cos, CPDFError(code, "Error ('%s') when closing a document", "", -1, -1, 1));
    });
  }
}

PDPage CPDFDoc::CreatePage(const KSFixedRect& media_box, int32_t index) {
  int32_t before = 0;
  PDPage page = nullptr;
  const KSErrorCode code = Try([&] {
    before = PDDocGetNumPages(doc_);
    // The page goes in after the one named here: index 3 passes 2, and index 0 passes -1, which
    // means before the first page. A negative index passes unchanged.
    page = PDDocCreatePage(doc_, index >= 0 ? index - 1 : index, media_box);
  });
  if (code == kNoError) return page;
  LogHandled(doc_, code, __FILE_NAME__, __LINE__);
  Try([&] {
    const int32_t count = PDDocGetNumPages(doc_);
    // With 5 pages before and 6 now, page 5 is acquired; if this fails too, the answer is null.
    if (count > before) page = PDDocAcquirePage(doc_, count - 1);
  });
  return page;
}

PDPage CPDFDoc::AppendPage(const KSFixedRect& media_box) {
  int32_t count = 0;
  Try([&] { count = PDDocGetNumPages(doc_); });
  return CreatePage(media_box, count);
}

std::string CPDFDoc::GetInfo(const char* key) const {
  CKSText key_text;
  CKSText value;
  key_text.SetPDText(key);
  PDDocGetInfoKSText(doc_, key_text.GetKSText(), value.GetWritableKSText());
  std::string out;
  value.GetUTF8(out);
  return out;
}

std::string CPDFDoc::GetLanguage() const {
  const CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc_));
  if (!CosDictKnownKeyString(catalog, "Lang")) return {};
  return CosDictGetKeyText(catalog, "Lang");
}

bool CPDFDoc::HasFormFields() const {
  const CCosDict catalog(CosDocGetRoot(PDDocGetCosDoc(doc_)));
  const CCosObj form = catalog.Get(format_names::kFormKey);
  if (form.GetType() != kCosDict) return false;
  const CosValue fields = CosDict(form.GetCosObj()).Get(atoms::Fields);
  Require(fields.IsArray(), kErrExpectedArray);
  // An empty Fields array counts as no form fields.
  return CosArray(fields).size() >= 1;
}

bool CPDFDoc::HasStructureTree() const {
  const CosDict catalog(CosDocGetRoot(PDDocGetCosDoc(doc_)));
  const CosValue root = catalog.Get(atoms::StructTreeRoot);
  // A structure tree root without a K entry counts as no structure tree.
  return root.Type() == kCosDict && CosDictKnown(root, atoms::K);
}

}  // namespace zolf::description
