/*
 * Opens documents by path or by file handle and returns the one already open where the file
 * matches. Every public opener but the sync fills an OpenRequest and goes through OpenPath or
 * OpenFile. Both lead to ReadDocument, which asks the open hook first and otherwise reads the file
 * structure, the catalog and the pages in that order. AnnounceOpened then gives the document up to
 * the caller as a plain handle. Sync instead builds a new document over the COS document and file
 * of an old one.
 */
#include "document/open.h"

#include <cstddef>

#include "cos/objects/version.h"
#include "cos/reading/document_file.h"
#include "document/claims.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/info.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "document/security/access.h"
#include "document/security/handlers.h"
#include "document/security/perm_handlers.h"
#include "io/files/file.h"
#include "runtime/error.h"
#include "runtime/limits.h"

using namespace zolf;

namespace zolf {
namespace {

// Either `path` or `file` leads to the document: OpenPath opens the path and fills in `file`,
// while OpenFile requires a file that the caller has opened.
struct OpenRequest {
  KSPathName path = nullptr;
  KSFileSys file_sys = nullptr;
  KSFile file = nullptr;
  OpenAuthorization authorization;
  bool repair = false;
  KSFile update_file = nullptr;
  RepairOption repair_option = RepairOption::kFindCatalog;
};

// The COS document needs its file before anything is read. The reader may be null, so later code
// tests it before use. A file that still needs repair when the open gives up is reported to
// callers as damaged.
void ReadFileStructure(PDDoc doc, RepairOption option) {
  CosDocSetFile(doc->cos, doc->file);
  doc->reader = document_hooks::make_linearized_reader(doc);
  const KSErrorCode error =
      Try([&] { CosDocOpenFile(doc->cos, nullptr, doc->may_repair, option); });
  RaiseIfError(error == kErrNeedsRepair ? kErrDamagedFile : error);
}

// Only a newer major version costs permissions. A newer minor or an older version is merely
// flagged, and version 2.0 itself leaves no flag.
void NoteVersion(PDDoc doc) {
  CosDocDeriveVersion(doc->cos);
  switch (CosDocCompareVersion20(doc->cos)) {
    case kCosVersionNewerMajor:
      // What is not understood must not be rewritten.
      doc->flags |= kPDDocNewMajorVersion;
      PDDocDenyPermFlags(doc, kPDPermEdit | kPDPermEditNotes | kPDPermSave);
      break;
    case kCosVersionNewerMinor:
      doc->flags |= kPDDocNewMinorVersion;
      break;
    case kCosVersionOlder:
      doc->flags |= kPDDocOldVersion;
      break;
    case kCosVersionIs20:
      break;
  }
}

void ReadCatalog(PDDoc doc, const OpenAuthorization& authorization, KSFile update_file = nullptr) {
  // The catalog can lie in an encrypted object stream, so the key comes first. So it does for
  // the update file, whose objects are encrypted as the file's are.
  PDDocAuthorizeOnOpen(doc, authorization);
  // The update has to be applied before the root is fetched, so that the catalog, pages and
  // outlines kept below are those of the updated file.
  if (update_file) Require(CosDocApplyUpdateFile(doc->cos, update_file), kErrCannotRecoverDoc);
  doc->catalog = CosDocGetRoot(doc->cos);
  Require(doc->catalog.IsDict(), kErrBadRoot);
  doc->pages = doc->catalog.Get(atoms::Pages);
  doc->outlines = doc->catalog.Get(atoms::Outlines);

  NoteVersion(doc);
  if (doc->reader && doc->reader->IsReady()) doc->flags |= kPDDocIsLinearized;
  if (CosDocWasRebuilt(doc->cos)) {
    PDDocSetFlags(doc, kPDDocNeedsSave);
    // What the repair guessed is not the author's file: a host edits or saves it only once it
    // asks again with authorisation data.
    PDDocDenyPermFlags(doc, kPDPermEdit | kPDPermEditNotes | kPDPermSave);
  }
}

void RequirePages(PDDoc doc) {
  // While a reader is serving the document, its pages are neither counted nor required here.
  if (ServingReader(doc)) return;
  const int32_t count = doc->pages.IsDict() ? PDPageTreeCountPages(doc->pages) : 0;
  // A small file can claim billions of pages, and its host would then visit them all.
  Require(count > limits::kTrustedPageCount ? PDPageTreeRepairCounts(doc->pages) : count,
          kErrNoPages);
}

// Runs a step that the document can do without, should what it reads be damaged.
template <typename Step>
void IfReadable(Step step) {
  // Passing errors go on to the caller; others are dropped. What the step had stored before it
  // failed stays, so a step should leave the document usable at every point.
  const KSErrorCode error = Try(step);
  if (IsPassingError(error)) Raise(error);
}

// The two steps are separate so that damaged viewer preferences do not keep the signature check
// from running. An absent area or clip becomes the crop box.
void ReadViewerState(PDDoc doc) {
  IfReadable([&] {
    const CosDict preferences = doc->catalog.FindDict(atoms::ViewerPreferences);
    doc->view_area = preferences.FindName(atoms::ViewArea).value_or(atoms::CropBox);
    doc->view_clip = preferences.FindName(atoms::ViewClip).value_or(atoms::CropBox);
  });
  IfReadable([&] { doc->was_signed = PDDocIsSigned(doc); });
}

// Null means that there is no hook or that it declined, and the caller then reads the file itself.
// A document from the hook starts out with nothing to save, and is authorized here because it
// never passes through ReadCatalog.
DocumentPtr AskOpenHook(const OpenRequest& request) {
  const PDDocOpenHookProc hook = PDGetGlobals().open_hook;
  if (!hook) return nullptr;
  const OpenAuthorization& auth = request.authorization;
  DocumentPtr doc(hook(request.path, request.file_sys, request.file, auth.proc, auth.proc_with_data,
                       auth.data));
  if (!doc) return nullptr;
  PDDocClearFlags(doc.get(), kPDDocNeedsSave);
  doc->flags = (doc->flags & ~kPDDocRequiresFullSave) | kPDDocCameFromOpenHook;
  PDDocAuthorizeOnOpen(doc.get(), auth);
  return doc;
}

// Called with `file` already open. The document does not own that file yet, even when this
// function read it: OpenPath settles the ownership afterwards.
DocumentPtr ReadDocument(const OpenRequest& request) {
  const KSFileModeBinder no_waiting(request.file, /*raise=*/true);
  DocumentPtr doc = AskOpenHook(request);
  if (doc) {
    // A document the hook read from a file must have pages, as one read here must.
    if (doc->flags & kPDDocWasOpenedFromFile) RequirePages(doc.get());
  } else {
    doc = AdoptCosDoc(CosDocNewInThreadTable());
    doc->file = request.file;
    doc->may_repair = request.repair;
    // The structure must be in place before ReadCatalog can authorize and look up the root. The
    // pages are checked last, since they come from the catalog.
    ReadFileStructure(doc.get(), request.repair_option);
    ReadCatalog(doc.get(), request.authorization, request.update_file);
    const bool is_slow = KSFileGetFlags(request.file) & (kKSFileSlowTransfer | kKSFileSlowConnect);
    if (!is_slow) IfReadable([&] { RepairCreationDate(doc.get()); });
    RequirePages(doc.get());
  }
  ReadViewerState(doc.get());
  return doc;
}

PDDoc AnnounceOpened(DocumentPtr doc) {
  // Set only after ReadDocument is done, because there the flag still tells whether the hook's own
  // document came from a file.
  doc->flags |= kPDDocWasOpenedFromFile;
  Announce(doc.get());
  // Our own permission handler has nothing left to wait for; with no handler at all, the
  // document's permissions are ready now.
  PDDocSetPermHandlerReady(doc.get(), atoms::UP);
  // The caller now holds the reference that DocumentPtr held.
  return doc.release();
}

// For a document that is already open: the caller gets a reference of its own, to be released like
// that of a fresh open.
PDDoc Share(PDDoc doc) {
  PDDocAddRef(doc);
  return doc;
}

PDDoc OpenPath(OpenRequest request) {
  if (!request.file_sys) request.file_sys = KSGetDefaultFileSys();
  if (const PDDoc open = PDDocFindOpenByFile(request.path, request.file_sys)) return Share(open);

  RaiseIfError(KSFileSysOpenFile(request.file_sys, request.path, kKSFileRead, &request.file));
  // Closes the file if reading raises, and also if the hook answered with a document that uses
  // another file.
  ScopeExit close_file([&] { KSFileClose(request.file); });
  DocumentPtr doc;
  const auto read = [&] { doc = ReadDocument(request); };
  // Reading an embedded document asks afresh for the crypt filters that its container refused.
  if (document_hooks::open_embedded_document && !request.authorization.proc &&
      !request.authorization.proc_with_data) {
    document_hooks::open_embedded_document(request.file_sys, request.path, read);
  } else {
    read();
  }
  // The hook's document may have a file of its own.
  if (doc->file == request.file) {
    // From here the document is responsible for the file. The guard must be dismissed along with
    // this, or the file would be closed under an open document.
    doc->owns_file = true;
    close_file.Dismiss();
  }
  return AnnounceOpened(std::move(doc));
}

// The file stays the caller's: unlike OpenPath, this does not set `owns_file`. A document under
// destruction is passed over, even if it still holds the same file.
PDDoc OpenFile(const OpenRequest& request) {
  Require(request.file);
  for (const PDDoc doc : PDGetGlobals().documents) {
    if (!doc->destroying && PDDocGetFile(doc) == request.file) return Share(doc);
  }
  return AnnounceOpened(ReadDocument(request));
}

// Replaces the document by a new one that is read again from the same COS document. The old handle
// is dead afterwards, hence the demand that the caller's reference be the only one.
PDDoc Sync(PDDoc old) {
  Require(Checked(old).ref_count == 1);
  // All that is to survive must be taken out of `old` before the release below.
  const CosDoc cos = old->cos;
  const KSFile file = old->file;
  const bool owns_file = old->owns_file;
  const uint32_t kept_flags = old->flags & (kPDDocDeleteOnClose | kPDDocRequiresFullSave);
  const uint32_t creation_flags = old->creation_flags;
  Ref<LinearizedReader> reader = old->reader;
  // The password is not asked for again.
  const Security security = SecurityOf(old).current();
  SecurityOf(old).SetNext(security);
  SecurityOf(old).Bind({});
  // Without this the release would take the COS document along, and there would be nothing left to
  // adopt.
  old->keeps_cos_doc = true;
  PDDocRelease(old);

  // Between the release and the adoption no document answers for the file, so a failure there has
  // to close it here.
  ScopeExit close_file([&] {
    if (owns_file) KSFileClose(file);
  });
  DocumentPtr doc = AdoptCosDoc(cos);
  close_file.Dismiss();
  doc->file = file;
  doc->owns_file = owns_file;
  // Assigned before ReadCatalog, which adds its own flags on top. The version and linearization
  // flags are not carried over but derived afresh.
  doc->flags = kept_flags;
  doc->creation_flags = creation_flags;
  doc->reader = std::move(reader);
  // Must come before ReadCatalog, which authorizes first and is given no authorization data here.
  SecurityOf(doc.get()).Bind(security);
  ReadCatalog(doc.get(), {});
  IfReadable([&] { RepairCreationDate(doc.get()); });
  ReadViewerState(doc.get());
  return AnnounceOpened(std::move(doc));
}

}  // namespace

PDDoc PDDocOpenStrictly(KSPathName path) {
  return OpenPath(
      {.path = path, .repair = true, .repair_option = RepairOption::kFindCatalogStrictly});
}

// A null path matches nothing. Documents without a file and those being destroyed are skipped.
PDDoc PDDocFindOpenByFile(KSPathName path, KSFileSys file_sys) {
  if (!path) return nullptr;
  for (const PDDoc doc : PDGetGlobals().documents) {
    const KSFile file = PDDocGetFile(doc);
    if (file && !doc->destroying && KSFileIsSame(file, path, file_sys)) return doc;
  }
  return nullptr;
}

void PDDocSetOpenHook(PDDocOpenHookProc hook) { PDGetGlobals().open_hook = hook; }

KSBool PDDocHasOpenHook() { return PDGetGlobals().open_hook != nullptr; }

}  // namespace zolf

PDDoc PDDocOpen(KSPathName path, KSFileSys file_sys, PDAuthProc auth, KSBool repair) {
  return Guard([&] { return OpenPath({path, file_sys, nullptr, {.proc = auth}, repair != 0}); });
}

PDDoc PDDocOpenEx(KSPathName path, KSFileSys file_sys, PDAuthProcEx auth, void* auth_data,
                  KSBool repair) {
  return Guard([&] {
    return OpenPath({path, file_sys, nullptr, {nullptr, auth, auth_data}, repair != 0});
  });
}

PDDoc PDDocOpenFromKSFile(KSFile file, PDAuthProc auth, KSBool repair) {
  return Guard([&] {
    return OpenFile({.file = file, .authorization = {.proc = auth}, .repair = repair != 0});
  });
}

PDDoc PDDocOpenFromKSFileEx(KSFile file, PDAuthProcEx auth, void* auth_data, KSBool repair) {
  return Guard([&] {
    return OpenFile(
        {.file = file, .authorization = {nullptr, auth, auth_data}, .repair = repair != 0});
  });
}

PDDoc PDDocOpenWithParams(const PDDocOpenParams* params) {
  return Guard([&] {
    Require(params);
    // Records of hosts built before the update file end at the restrictions.
    const bool has_update_file =
        params->size >= offsetof(PDDocOpenParams, updateFile) + sizeof params->updateFile;
    const OpenRequest request = {
        params->path,        params->fileSys,
        params->file,        {nullptr, params->authProc, params->authProcData},
        params->repair != 0, has_update_file ? params->updateFile : nullptr};
    // A file takes precedence over a path. The path then only goes along to the open hook.
    const PDDoc doc = request.file ? OpenFile(request) : OpenPath(request);
    doc->opener_restrictions = params->restrictions;
    PDDocDenyPermFlags(doc, params->restrictions);
    return doc;
  });
}

PDDoc PDDocSync(PDDoc doc) {
  return Guard([&] { return Sync(doc); });
}
