/*
 * Keeps the thread's list of open documents and carries each record from opening to its end. The
 * constructor enters a record in the list and ties it to its Cos document; Announce then tells the
 * listeners. PDDocRelease counts references down, and the last one goes through Destroy, which
 * deletes the record and afterwards closes the Cos document and then the file. Public functions
 * that take a handle look it up in the list before they follow it.
 */
#include "document/document.h"

#include <algorithm>

#include "cos/objects/document_access.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/security/access.h"
#include "io/files/file.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

// Runs one step of closing a document: a failure is logged with the step's line and the close
// goes on.
template <class Body>
void CloseStep(int line, Body&& body) {
  if (const KSErrorCode code = Try(body)) LogHandledError(code, __FILE_NAME__, line);
}

}  // namespace
}  // namespace zolf

_t_PDDoc::_t_PDDoc(CosDoc cos_doc)
    : cos(cos_doc), serial(++PDGetGlobals().documents_made), page_cache(this) {
  PDGetGlobals().documents.push_back(this);
  CosDocSetClientData(cos, this);
}

_t_PDDoc::~_t_PDDoc() {
  // Whatever fails, the remaining steps still run.
  if (announced) CloseStep(__LINE__, [&] { Broadcast(kPDDocWillClose, this); });
  page_cache.Clear();
  slots.Clear();
  CloseStep(__LINE__, [&] { PDDocReleaseSecurity(this); });
  errors.Clear();
  if (announced) CloseStep(__LINE__, [&] { Broadcast(kPDDocDidClose, this); });
  // A listener may have used the document once more.
  page_cache.Clear();
  slots.Clear();
  // Only now does the handle stop being valid, so listeners to both closing broadcasts can still
  // pass it to functions that check it.
  std::erase(PDGetGlobals().documents, this);
  // The Cos document can outlive the record, as with keeps_cos_doc, and FindDocument would then
  // hand out a deleted one.
  CosDocSetClientData(cos, nullptr);
}

namespace zolf {
namespace {

void Destroy(PDDoc doc) {
  // Set before the first broadcast, so that a listener that releases or force-closes the document
  // does not start a second Destroy.
  doc->destroying = true;
  CloseStep(__LINE__, [&] { Broadcast(kPDDocWillClosePreparation, doc); });

  // Copied first, since the record is gone once it is deleted.
  const CosDoc cos = doc->cos;
  const KSFile own_file = doc->owns_file ? doc->file : nullptr;
  const bool remove_file = (doc->flags & kPDDocDeleteOnClose) != 0;
  const bool keep = doc->keeps_cos_doc;
  delete doc;
  if (keep) return;

  CloseStep(__LINE__, [&] { CosDocClose(cos); });
  if (own_file) {
    CloseStep(__LINE__, [&] {
      RaiseIfError(remove_file ? KSFileCloseRemove(own_file) : KSFileClose(own_file));
    });
  }
}

}  // namespace

bool PDDocIsOpen(PDDoc doc) {
  // Compares the handle without following it, so a null or stale one can be asked about.
  const Vector<PDDoc>& documents = PDGetGlobals().documents;
  return std::find(documents.begin(), documents.end(), doc) != documents.end();
}

void PDDocCheckValid(PDDoc doc) { Require(PDDocIsOpen(doc), kErrBadParameter); }

PDDoc FindDocument(CosValue obj) { return FindDocument(obj.Doc()); }

PDDoc FindDocument(CosDoc cos) {
  return cos ? static_cast<PDDoc>(CosDocGetClientData(cos)) : nullptr;
}

void PDDocForceClose(PDDoc doc) {
  if (PDDocIsOpen(doc) && !doc->destroying) Destroy(doc);
}

DocumentPtr AdoptCosDoc(CosDoc cos) {
  // Until the record exists, a failure such as running out of memory must close the Cos document
  // here; afterwards the last release does.
  ScopeExit close_on_failure([&] { CosDocClose(cos); });
  DocumentPtr doc(new _t_PDDoc(cos));
  close_on_failure.Dismiss();
  return doc;
}

void Announce(PDDoc doc) {
  doc->announced = true;
  // A count answered while it was being opened does not hold for the opened document.
  doc->page_count.reset();
  document_hooks::did_open(doc);
  Broadcast(kPDDocDidOpen, doc);
}

int32_t PDDocGetRefCount(PDDoc doc) { return doc->ref_count; }

void PDDocSetSubstituteFile(PDDoc doc, KSFile file) { Checked(doc).substitute_file = file; }

void PDDocSetCachedPageBBox(PDDoc doc, int32_t number, const KSFixedRect& box) {
  // Without a known page count nothing is kept; with a count of 3, numbers 0 to 2 are.
  if (number >= 0 && number < doc->page_count.value_or(0)) doc->page_bboxes[number] = box;
}

bool PDDocGetCachedPageBBox(PDDoc doc, int32_t number, KSFixedRect* box) {
  const auto found = doc->page_bboxes.find(number);
  if (found == doc->page_bboxes.end()) return false;
  *box = found->second;
  return true;
}

}  // namespace zolf

void PDDocAcquire(PDDoc doc) {
  Guard([&] { ++Checked(doc).ref_count; });
}

void PDDocRelease(PDDoc doc) {
  Guard([&] {
    if (!doc || !PDDocIsOpen(doc)) return;
    // A count of 2 drops to 1, but the last reference is not counted down: the count stays at 1
    // while Destroy runs, and a further release then changes nothing.
    if (doc->ref_count > 1) {
      --doc->ref_count;
    } else if (!doc->destroying) {
      Destroy(doc);
    }
  });
}

void PDDocClose(PDDoc doc) { PDDocRelease(doc); }

CosDoc PDDocGetCosDoc(PDDoc doc) {
  return Guard([&] { return doc ? Checked(doc).cos : nullptr; });
}

PDDoc PDDocFromCosDoc(CosDoc cos_doc) {
  return Guard([&] {
    Require(cos_doc != nullptr, kErrBadParameter);
    for (const PDDoc doc : PDGetGlobals().documents) {
      if (doc->cos == cos_doc) return doc;
    }
    Raise(kErrNoPDDoc);
  });
}

KSFile PDDocGetFile(PDDoc doc) {
  return Guard([&] { return Checked(doc).substitute_file ? doc->substitute_file : doc->file; });
}

void PDDocGetFilePathText(PDDoc doc, KSText text) {
  Guard([&] {
    if (!doc || !text) return;
    // A handle that is no longer open leaves the caller's text as it was.
    const KSFile file = PDDocGetFile(doc);
    KSTextMakeEmpty(text);
    if (file) {
      const PathName path = PathName::Of(file);
      KSFileSysDisplayKSTextFromPath(path.GetFileSys(), path.GetKSPathName(), text);
    }
  });
}
