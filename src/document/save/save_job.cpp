#include "document/save/save_job.h"

#include "cos/objects/document_access.h"
#include "cos/objects/version.h"
#include "cos/reading/collections.h"
#include "cos/reading/document_file.h"
#include "document/claims.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/flags.h"
#include "document/save/object_groups.h"
#include "document/save/save.h"

namespace zolf {
namespace {

// With less room than this, a write error is taken for a full disk.
constexpr uint64_t kAlmostNoSpace = 5000;

KSFileSys TargetFileSys(PDDoc doc, const PDDocSaveParams& params) {
  if (params.targetFileSys) return params.targetFileSys;
  KSFileSys own = doc->file ? KSFileGetFileSys(doc->file) : nullptr;
  return own && own != KSGetTempFileSys() ? own : KSGetDefaultFileSys();
}

uint64_t PDDocSaveFreeSpace(const PathName& path) {
  uint64_t space = UINT64_MAX;
  Try([&] { space = KSFileSysGetStorageFreeSpace64(path.GetFileSys(), path.GetKSPathName()); });
  return space;
}

// Gives a failure of writing the file the document layer's message.
[[noreturn]] void RaiseWriteFailure(KSErrorCode code, KSFile file) {
  switch (code) {
    case kErrCosWrite:
      Raise(PDDocSaveFreeSpace(PathName::Of(file)) < kAlmostNoSpace ? kErrDiskFull : code);
    case kErrInvalidCosDoc:
      Raise(kErrAfterSave);
    case kErrCosSaveCanceled:
      Raise(kErrSaveCanceled);
    case kErrCosSaveCanceledClass3:
      Raise(kErrSaveCanceledClass3);
    default:
      Raise(code);
  }
}

// Calls the Cos writer, and gives its failures the document layer's messages.
void Write(CosDoc cos, KSFile file, const CosSaveRequest& request) {
  if (const KSErrorCode code = Try([&] { CosDocSaveWorker(cos, file, request); })) {
    RaiseWriteFailure(code, file);
  }
}

// Has a file open for writing for a scope.
class WriteAccess {
 public:
  explicit WriteAccess(KSFile file)
      : file_(file), was_read_only_(!(KSFileGetOpenMode(file) & kKSFileWrite)) {
    if (was_read_only_) Require(KSFileReopen(file, kReadWrite) == kNoError, kErrCannotOpenForSave);
  }
  ~WriteAccess() {
    Try([&] { Restore(); });
  }

  // Makes the file read-only again, if it was; gives the error of doing so.
  KSErrorCode Restore() {
    return std::exchange(was_read_only_, false) ? KSFileReopen(file_, kKSFileRead) : kNoError;
  }

 private:
  const KSFile file_;
  bool was_read_only_;
};

}  // namespace

SaveJob::SaveJob(PDDoc doc, const SavePlan& plan, const CosSaveCrypt& crypt)
    : doc_(doc),
      plan_(plan),
      crypt_(crypt),
      target_(PathName::Copy(TargetFileSys(doc, plan.params), plan.params.targetPath)),
      monitor_(plan.params.progress, plan.params.progressData, plan.params.cancel,
               plan.params.cancelData, kErrSaveCanceled) {
  // A target that its file system cannot take, such as a path of another, is no target.
  Require(target_ || !plan.params.targetPath, kErrBadParameter);
}

void SaveJob::Run() {
  const PDDocSaveParams& params = plan_.params;
  if (plan_.copies_bytes) {
    const PDDocCopyParams copy{
        sizeof copy,         params.targetPath, target_.GetFileSys(), params.progress,
        params.progressData, params.cancel,     params.cancelData,    false};
    PDDocCopyToFile(doc_, &copy);
  } else if (plan_.Has(kPDSaveFull | kPDSaveCopy) ||
             (plan_.Has(kPDSaveForceIncremental) && target_)) {
    SaveToTarget();
  } else {
    SaveInPlace();
  }
  FlushVolume();
}

// Every way of writing ends here: the file may be new, renamed into place, or longer than it was,
// and its folder has to keep it.
void SaveJob::FlushVolume() {
  const PathName folder_of = target_ ? target_ : PathName::Of(PDDocGetFile(doc_));
  const KSErrorCode code = Try([&] {
    RaiseIfError(KSFileSysFlushVolume(folder_of.GetFileSys(), folder_of.GetKSPathName()));
  });
  if (durability_error_ == kNoError) durability_error_ = code;
}

void SaveJob::SaveInPlace() {
  Require(doc_->file, kErrNeedsSaveAs);
  KSErrorCode reopen_error = kNoError;
  const KSErrorCode code = Try([&] {
    SettleVersion("", /*is_full=*/false);
    WriteAccess access(doc_->file);
    const KSErrorCode written = Try([&] { Write(doc_->cos, doc_->file, MakeRequest()); });
    reopen_error = Try([&] { RaiseIfError(access.Restore()); });
    RaiseIfError(written);
  });
  // The update is in the file even when the file could not be made read-only again.
  if (!code) {
    durability_error_ = reopen_error;
    return;
  }
  if (code != kErrNeedsFullSave) Raise(reopen_error ? reopen_error : code);
  plan_.params.flags = kPDSaveFull;
  target_ = {};
  if (const KSErrorCode repeated = Try([&] { SaveToTarget(); })) {
    Raise(reopen_error ? reopen_error : repeated);
  }
}

void SaveJob::SaveToTarget() {
  Require(target_ || doc_->file, kErrNeedsSaveAs);
  const bool is_own_file = doc_->file && (!target_ || PDDocSaveIsSameFile(doc_->file, target_));
  if (is_own_file) {
    Require(!plan_.Has(kPDSaveCopy), kErrCannotWriteDoc);
    target_ = PathName::Of(doc_->file);
  } else {
    Require(!PDDocSaveTargetIsOpen(target_), kErrAlreadyOpenClass4);
  }

  const TargetFile::Way way = ChooseWay(is_own_file);
  std::optional<TargetFile> file;
  if (const KSErrorCode code = Try([&] { file.emplace(target_, way); })) {
    // Failing to begin a replacement of the document's file is told as it is.
    const bool replaces = is_own_file && !IsSelfReplacing(target_.GetFileSys());
    Raise(replaces || code == kErrDiskFull ? code : kErrCannotOpenForSave);
  }
  if (is_own_file && doc_->owns_file) file->SetDisplaced(doc_->file);
  plan_.Has(kPDSaveFull) ? WriteFull(*file) : WriteUpdate(*file);
  Commit(*file);
  durability_error_ = file->durability_error();

  if (!plan_.Has(kPDSaveCopy)) {
    Adopt(*file, is_own_file);
  } else if (plan_.Has(kPDSaveLeaveOpen)) {
    file->Release();
  } else {
    file->Close();
  }
}

TargetFile::Way SaveJob::ChooseWay(bool is_own_file) {
  const bool is_scratch_file = !doc_->file && (doc_->flags & kPDDocDeleteOnClose);
  const bool wants_sibling = plan_.Has2(kPDSaveThroughTempFile) && crypt_.key.empty();
  // Such a file system keeps the file that it replaces safe by itself, its own file too.
  if (!is_scratch_file && IsSelfReplacing(target_.GetFileSys())) {
    return wants_sibling && CanWriteThroughSibling(target_) ? TargetFile::Way::kThroughSibling
                                                            : TargetFile::Way::kDirect;
  }
  if (is_scratch_file || !CanReplaceAtomically(target_)) {
    Require(!is_own_file, kErrCannotRenameDoc);
    return TargetFile::Way::kDirect;
  }
  if (is_own_file) {
    const WriteAccess may_write(doc_->file);
    return TargetFile::Way::kThroughSibling;
  }
  // A file that is there is replaced only once its successor is complete, so that a failure
  // loses nothing; a new one is written where it goes, unless the caller asks otherwise.
  if (IsMissing(target_)) {
    return wants_sibling ? TargetFile::Way::kThroughSibling : TargetFile::Way::kDirect;
  }
  Require(ProbeTarget(target_) == kNoError, kErrCannotOpenForSave);
  return TargetFile::Way::kThroughSibling;
}

CosSaveRequest SaveJob::MakeRequest() {
  const PDDocSaveParams& params = plan_.params;
  CosSaveRequest request{
      .crypt = crypt_, .monitor = &monitor_, .revisions_to_discard = params.dropRevisions};
  request.report_offset =
      ObjOffsetFnFromProc(params.offsetReport, params.offsetReport64, params.offsetReportData);
  if (plan_.Has2(kPDSaveKeepASCII85)) request.flags |= kCosSaveKeepASCII85;
  if (plan_.Has2(kPDSaveAddFlate)) request.flags |= kCosSaveAddFlate;
  if (plan_.Has2(kPDSaveKeepLZW)) request.flags |= kCosSaveKeepLZW;
  if (plan_.Has(kPDSaveCopy)) request.flags |= kCosSaveCopy;
  if (plan_.Has(kPDSaveFull)) request.flags |= kCosSaveFullSave | kCosSaveGarbageCollect;
  if (plan_.Has(kPDSaveForceIncremental)) {
    request.update_with_streams = plan_.packs_update;
    request.flags |= kCosSaveUpdateVersion;
    if (plan_.Has(kPDSaveCollectGarbage)) request.flags |= kCosSaveGarbageCollect;
  }
  return request;
}

// Gives the header line for the version that the save will have.
String SaveJob::SettleVersion(const char* header_prefix, bool is_full) {
  int16_t major = plan_.params.versionMajor;
  int16_t minor = plan_.params.versionMinor;
  CosDocVersionForSave(doc_->cos, &major, &minor, is_full);
  return String(header_prefix)
      .append(std::to_string(major))
      .append(".")
      .append(std::to_string(minor));
}

void SaveJob::GroupObjects(CosSaveRequest& request) {
  const IncidentalChange incidental(doc_->cos);
  const bool is_hybrid = plan_.Has2(kPDSaveCompressStructureOnly);
  if (is_hybrid) request.flags |= kCosSaveHybrid;
  if (plan_.Has(kPDSaveLinearized) || is_hybrid || plan_.Has2(kPDSaveUncompressed) ||
      (plan_.Has2(kPDSaveCompressed) && plan_.Has2(kPDSaveRegroupObjects))) {
    CosDocExpandObjectStreams(doc_->cos);
  }
  if (plan_.Has(kPDSaveLinearized)) {
    Require(save_hooks::linearize, kErrUnfilledSelector);
    save_hooks::linearize(doc_, plan_.params, request);
  } else if (is_hybrid || plan_.Has2(kPDSaveCompressed)) {
    PDDocSaveCompressed(doc_->cos, /*all_trees=*/!is_hybrid, monitor_);
  }
}

void SaveJob::WriteFull(TargetFile& file) {
  CosSaveRequest request = MakeRequest();
  GroupObjects(request);
  LogFailureOf([&] {
    const String header = SettleVersion("%PDF-", /*is_full=*/true);
    request.header = header;
    request.commit = [&] { return Commit(file), file.get(); };
    Write(doc_->cos, file.get(), request);
  });
}

void SaveJob::WriteUpdate(TargetFile& file) {
  LogFailureOf([&] { CopyAndUpdate(file); });
}

void SaveJob::LogFailureOf(FunctionRef<void()> writing) {
  if (const KSErrorCode code = Try(writing)) {
    PDDocLogHandled(doc_, code, __FILE_NAME__, __LINE__);
    Raise(code);
  }
}

void SaveJob::CopyAndUpdate(TargetFile& file) {
  KSFile source = PDDocGetFile(doc_);
  Require(source, kErrNeedsSaveAs);
  Require(KSFileGetEOF64(source) <= PDDocSaveFreeSpace(PathName::Of(file.get())), kErrDiskFull);
  KSProgressMonitorC silent(nullptr, nullptr, nullptr, nullptr, kErrUserCanceled);
  PDDocCopyFileContents(source, file.get(), silent);

  if (CosDocIsDirty(doc_->cos) || doc_->was_signed != static_cast<bool>(PDDocIsSigned(doc_))) {
    CosSaveRequest request = MakeRequest();
    request.commit = [&] { return Commit(file), file.get(); };
    Write(doc_->cos, file.get(), request);
  } else {
    // The copy is all there is to write; a flush that fails with a class-3 code stops the save.
    if (const KSErrorCode code = KSFileHardFlush(file.get())) {
      const bool is_class3 = KSErrorClass(code) == KSErrorClass(kErrCosSaveCanceledClass3);
      RaiseWriteFailure(is_class3 ? kErrCosSaveCanceledClass3 : code, file.get());
    }
    Commit(file);
    if (!plan_.Has(kPDSaveCopy)) CosDocReplaceFile(doc_->cos, file.get());
  }
}

void SaveJob::Commit(TargetFile& file) {
  if (plan_.Has2(kPDSaveVerify) && crypt_.key.empty() && file.sibling()) {
    plan_.params.flags2 &= ~kPDSaveVerify;
    PDDocClose(PDDocOpenFromKSFile(file.get(), nullptr, /*repair=*/false));
  }
  file.Commit(/*flush_volume=*/false);
}

void SaveJob::Adopt(TargetFile& file, bool replaced_own_file) {
  KSFile old = std::exchange(doc_->file, file.Release());
  const bool owned_old = std::exchange(doc_->owns_file, true);
  doc_->substitute_file = nullptr;
  if (!old) return;
  const bool remove_old =
      ((doc_->flags & kPDDocDeleteOnClose) && !replaced_own_file) || file.moved_aside();
  doc_->flags &= ~uint32_t{kPDDocDeleteOnClose | kPDDocCameFromOpenHook};
  PDDocResetLinearizedReader(doc_);
  // A file that the host opened stays the host's to close.
  if (owned_old) Try([&] { remove_old ? KSFileCloseRemove(old) : KSFileClose(old); });
}

void SaveJob::WriteUpdateFile() {
  Require(target_);
  // Creating empties a file, so only one that is missing may be created.
  File file(target_, IsMissing(target_) ? kCreateReadWrite : kReadWrite);
  const String header = SettleVersion("%PDFUpdate-", /*is_full=*/false);
  CosDocSaveWorker(doc_->cos, file.get(),
                   {.flags = kCosSaveAutomatic, .header = header, .crypt = crypt_});
  RaiseIfError(file.Close());
}

}  // namespace zolf
