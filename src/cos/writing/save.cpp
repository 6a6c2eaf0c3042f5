#include "cos/writing/save.h"

#include "cos/objects/document.h"
#include "cos/objects/loading.h"
#include "cos/writing/adoption.h"
#include "cos/writing/file_frame.h"
#include "cos/writing/file_rollback.h"
#include "cos/writing/revision_cut.h"
#include "cos/writing/save_listeners.h"
#include "cos/writing/saver.h"
#include "io/files/file.h"
#include "io/files/file_entries.h"
#include "runtime/error.h"
#include "syntax/spelling.h"
#include "values/progress.h"

namespace zolf {
namespace {

enum class SaveKind { kFull, kIncremental, kAutomatic };

SaveKind KindOf(CosDocSaveFlags flags) {
  if (flags & kCosSaveFullSave) return SaveKind::kFull;
  return flags & kCosSaveAutomatic ? SaveKind::kAutomatic : SaveKind::kIncremental;
}

bool AsksToAdopt(CosDocSaveFlags flags) {
  if (flags & kCosSaveAutomatic) return false;
  if (!(flags & kCosSaveCopy)) return true;
  return !(flags & (kCosSaveFullSave | kCosSaveUpdateVersion));
}

SaveContext::Numbering NumberingFor(CosDoc doc, const CosSaveRequest& request) {
  using Numbering = SaveContext::Numbering;
  const SaveKind kind = KindOf(request.flags);
  if (kind != SaveKind::kFull) {
    return kind == SaveKind::kIncremental ? Numbering::kKeepAndRefill : Numbering::kKeep;
  }
  // Data that could not be decrypted is tied to the number of its object.
  CosFileContext& source = CosFileContext::Of(doc);
  const bool renumber = request.make_saver || source.Objects().IsSparse();
  Require(!renumber || !IsStillLocked(source.crypt), kErrInvalidObject);
  return renumber ? Numbering::kFresh : Numbering::kKeep;
}

// One save, from the first byte written to the document's move onto the new file.
class Save {
 public:
  Save(CosDoc doc, KSFile file, const CosSaveRequest& request)
      : context_(doc, file, request, NumberingFor(doc, request)),
        kind_(KindOf(request.flags)),
        adopt_(AsksToAdopt(request.flags)),
        in_place_(file == context_.source.File()) {
    if (!adopt_) context_.flags &= ~CosDocSaveFlags{kCosSaveGarbageCollect};
  }

  CosDocSaveFlags flags() const { return context_.flags; }

  // Everything that can fail without harm to the document.
  void Write();
  void Finish();

 private:
  std::unique_ptr<SaverRec> BeginFull(const CosSaveCrypt& crypt);
  std::unique_ptr<SaverRec> BeginIncremental();
  std::unique_ptr<SaverRec> BeginAutomatic();
  void AppendAt(uint64_t end);

  SaveContext context_;
  const SaveKind kind_;
  bool adopt_;
  const bool in_place_;
  std::optional<FileRollback> rollback_;
  KSFile saved_file_ = nullptr;
};

std::unique_ptr<SaverRec> Save::BeginFull(const CosSaveCrypt& crypt) {
  context_.crypt = CryptForFullSave(context_.doc, crypt);
  if (in_place_) {
    // The old bytes will be gone, so the document cannot stay on them.
    DetachAllFromFile(context_.source);
    rollback_.emplace(context_.file, 0);
    adopt_ = true;
  }
  const CosSaveRequest& request = context_.request;
  return request.make_saver ? request.make_saver(context_) : NewFullSaver(context_);
}

// `end` counts from the header.
void Save::AppendAt(uint64_t end) {
  const uint64_t base = context_.layout.base_offset;
  context_.output = SaveOutput(context_.file, base, end);
  // The update would otherwise continue the "%%EOF" comment.
  FileCursor& input = context_.source.Input();
  input.Seek(end - 1);
  if (!input.Accept('\n') && !input.Accept('\r')) context_.output.text() += kLineEnd;
}

std::unique_ptr<SaverRec> Save::BeginIncremental() {
  CosFileContext& source = context_.source;
  context_.crypt = source.crypt;
  context_.layout = source.layout;
  source.DropBuffers();

  const uint64_t base = source.layout.base_offset;
  const uint64_t old_size = KSFileGetEOF64(context_.file);
  // An update means nothing without the bytes that it builds on.
  Require(old_size == 0 || old_size >= base + source.layout.last_marker->end);
  const std::optional<uint64_t> cut =
      PrepareRevisionCut(context_, context_.request.revisions_to_discard);
  rollback_.emplace(context_.file, cut ? std::min(base + *cut, old_size) : old_size);
  if (old_size == 0) {
    SaverCopyFile(source.File(), context_.output);
    context_.output.Flush();
  }
  if (cut && in_place_) adopt_ = true;
  AppendAt(cut.value_or(KSFileGetEOF64(context_.file) - base));
  context_.last_section = context_.layout.last_marker->startxref;
  return NewIncrementalSaver(context_);
}

std::unique_ptr<SaverRec> Save::BeginAutomatic() {
  Require(!in_place_);
  context_.crypt = context_.source.crypt;
  const uint64_t size = KSFileGetEOF64(context_.file);
  context_.output = SaveOutput(context_.file, 0, size);
  rollback_.emplace(context_.file, size);
  return NewAutoSaver(context_);
}

void Save::Write() {
  const CosSaveRequest& request = context_.request;
  // In this order: the stated key length, whether an update can be made, the key itself.
  CosSaveCheckCryptData(context_.doc);
  // An update cannot change the header: with kCosSaveUpdateVersion the catalog's /Version carries
  // a changed version; without it the caller is told, before anything is written, to save in full.
  if (kind_ == SaveKind::kIncremental) {
    const bool allow_version_change = context_.HasFlag(kCosSaveUpdateVersion);
    Require(!CosSaveNeedsFullSave(context_.doc, request.crypt, allow_version_change),
            kErrNeedsFullSave);
  }
  const CosSaveCrypt crypt = CosSaveCheckFileKey(context_.doc, request.crypt);
  const std::unique_ptr<SaverRec> saver = kind_ == SaveKind::kFull          ? BeginFull(crypt)
                                          : kind_ == SaveKind::kIncremental ? BeginIncremental()
                                                                            : BeginAutomatic();
  CosSavePrepareVersion(context_);
  {
    std::optional<PMScope> progress;
    if (request.monitor) progress.emplace(*request.monitor);
    saver->Run();
    context_.output.Flush();
    if (progress) progress->End();
  }

  // Readers look for the end lines at the very end of the file.
  const uint64_t end = context_.layout.base_offset + context_.output.Tell();
  if (KSFileGetEOF64(context_.file) > end) KSFileSetEOF64(context_.file, end);
  const KSErrorCode code = KSFileHardFlush(context_.file);
  RaiseIfError(code);

  if (adopt_ && kind_ == SaveKind::kFull && !in_place_) DetachSurvivors(context_);
  saved_file_ = request.commit ? request.commit() : context_.file;
  if (rollback_) rollback_->Dismiss();
  saver->DidSucceed();
}

void Save::Finish() {
  CosDoc doc = context_.doc;
  if (adopt_) AdoptSavedFile(context_, saved_file_);
  if (kind_ == SaveKind::kFull) CosStoreCollectOrphans(doc);
  // What changes from now on is newer than all that was written.
  ++doc->change_counter;
  if (adopt_) doc->saved_counter = doc->change_counter;
}

}  // namespace

void CosDocSaveWorker(CosDoc doc, KSFile file, const CosSaveRequest& request) {
  Require(file != nullptr);
  Require(!Checked(doc).saving, kErrInvalidObject);
  TellSaveListeners(doc, SavePhase::kBefore, request.flags);

  CosDocSaveFlags effective_flags = 0;
  bool written = false;
  const KSErrorCode code = Try([&] {
    doc->saving = true;
    ScopeExit done([doc] {
      doc->saving = false;
      CosFileContext::Of(doc).DropBuffers();
      // The temporary data of the save have gone, and with them their place in the spill file.
      KSRamFileSysTrimSpillFile();
    });
    Save save(doc, file, request);
    effective_flags = save.flags();
    save.Write();
    written = true;
    save.Finish();
  });
  if (code != 0) {
    LogHandledError(code, __FILE_NAME__, __LINE__);
    Raise(written ? kErrInvalidCosDoc
          : KSErrorClass(code) == KSErrorClass(kErrCosSaveCanceledClass3)
              ? kErrCosSaveCanceledClass3
              : code);
  }
  TellSaveListeners(doc, SavePhase::kAfter, effective_flags);
}

bool CosSaveNeedsFullSave(CosDoc doc, const CosSaveCrypt& crypt, bool allow_version_change) {
  return !CosFileContext::Of(doc).layout.last_marker ||
         (!allow_version_change && !HaveSameNumbers(doc->version, doc->file_version)) ||
         CosSaveCryptChanged(doc, crypt);
}

}  // namespace zolf
