// Copies of a document's file.

#include "document/document.h"
#include "document/save/save_job.h"
#include "document/security/next_save.h"
#include "io/files/file_sys_slots.h"
#include "zolf/cabinet.h"

namespace zolf {
namespace {

// A caller's struct may stop just short of saveChanges. PDDocCopyToFile accepts it, and reads that
// field only if the given size covers it.
constexpr size_t kShortestParams = offsetof(PDDocCopyParams, saveChanges);
constexpr size_t kLongestParams = 262144;
constexpr uint64_t kChunkSize = 256 << 10;
constexpr uint64_t kStepSize = 8192;
constexpr uint64_t kSizeWorthReporting = 1 << 20;
constexpr uint32_t kProgressDuration = 1 << 24;

// A file system that replaces by itself has both files under one path, and must vouch for them.
void RequireDistinct(KSFile from, KSFile to) {
  const PathName path = PathName::Of(to);
  if (!KSFileIsSame(from, path.GetKSPathName(), path.GetFileSys())) return;
  KSMDFile files[2] = {};
  Require(IsSelfReplacing(path.GetFileSys()) && KSFileGetMDFile(from, &files[0], nullptr) &&
              KSFileGetMDFile(to, &files[1], nullptr),
          kErrAlreadyOpen);
  KSCab params = KSCabNew();
  const ScopeExit destroy([&] { KSCabDestroy(params); });
  KSCabPutPointerRaw(params, "KSMDFile1", "KSMDFile", files[0], nullptr);
  KSCabPutPointerRaw(params, "KSMDFile2", "KSMDFile", files[1], nullptr);
  // A file system without performOpOnItem yields kErrMethodUnavailable here, which is refused like
  // any other error.
  Require(CallSlotOr(kErrMethodUnavailable, path.GetFileSys(), &KSFileSysRec::performOpOnItem,
                     path.GetKSPathName(), "ensureTempFileisDifferent", params) == kNoError,
          kErrAlreadyOpen);
}

// Copies the file's bytes as they stand, so changes held only in memory are not in the copy.
void CopyBytes(PDDoc doc, const PDDocCopyParams& params) {
  const PathName target = PathName::Copy(params.targetFileSys, params.targetPath);
  Require(doc->file, kErrNeedsSaveAs);
  Require(!PDDocSaveIsSameFile(doc->file, target) && !PDDocSaveTargetIsOpen(target),
          kErrAlreadyOpen);
  const bool is_atomic = CanReplaceAtomically(target);
  // The probe comes before the target file is set up, so a target that fails it costs no copying.
  if (is_atomic) RaiseIfError(ProbeTarget(target));
  TargetFile file(target, is_atomic ? TargetFile::Way::kThroughSibling : TargetFile::Way::kDirect);
  KSProgressMonitorC monitor(params.progress, params.progressData, params.cancel, params.cancelData,
                             kErrUserCanceled);
  PDDocCopyFileContents(doc->file, file.get(), monitor);
  // The bytes are flushed before Commit, so that a sibling does not take the target's place while
  // its data may still be unwritten.
  RaiseIfError(KSFileHardFlush(file.get()));
  file.Commit();
  file.Close();
  // Checked last, when the target is already committed and closed, so this error does not undo the
  // copy.
  RaiseIfError(file.durability_error());
}

void SaveCopy(PDDoc doc, const PDDocCopyParams& params) {
  // Runs whether the save succeeds or raises, so the new security is reverted in both cases.
  const ScopeExit revert([&] { PDDocRevertNewSecurity(doc); });
  const PDDocSaveParams save{sizeof save,       kPDSaveFull | kPDSaveCopy | kPDSaveCollectGarbage,
                             params.targetPath, params.targetFileSys,
                             params.progress,   params.progressData,
                             params.cancel,     params.cancelData};
  PDDocSaveWithParams(doc, &save);
}

}  // namespace

void PDDocCopyFileContents(KSFile from, KSFile to, KSProgressMonitorC& monitor) {
  RequireDistinct(from, to);
  // A failed request is ignored, since the reads below raise kErrCannotReadDoc for whatever cannot
  // be had.
  Try([&] { KSFileRequestWhole(from); });
  const uint64_t size = KSFileGetEOF64(from);
  // A large copy goes in small steps, each of which the host hears of and may cancel.
  const bool in_steps = size >= kSizeWorthReporting;
  std::optional<PMScope> progress;
  if (in_steps) {
    progress.emplace(monitor);
    monitor.SetDuration(kProgressDuration);
    monitor.SetTextFromCode(kMsgCopyingFile);
    monitor.SetCurrValue(0);
  }
  Bytes chunk;
  for (uint64_t copied = 0; copied < size;) {
    if (in_steps) Require(!monitor.IsCancelled(), kErrSaveCanceled);
    // The last chunk takes what remains: a 600 KiB file goes as 256, 256 and 88 KiB, while one of
    // exactly 1 MiB already goes in 128 steps.
    chunk.ResizeForOverwrite(std::min(in_steps ? kStepSize : kChunkSize, size - copied));
    Require(ReadFileAt(from, copied, chunk) == chunk.size(), kErrCannotReadDoc);
    if (Try([&] { WriteFileAt(to, copied, chunk); }) != kNoError) Raise(kErrCannotWriteDoc);
    copied += chunk.size();
    if (in_steps) {
      // For a 2 MiB file the factor is 16777216 / 2097152 = 8, so the first 8192 bytes report
      // 65536 and the last step reports the full duration.
      monitor.SetCurrValue(static_cast<uint32_t>(static_cast<double>(copied) *
                                                 (kProgressDuration / static_cast<double>(size))));
    }
  }
  if (progress) progress->End();
}

}  // namespace zolf

void PDDocCopyToFile(PDDoc doc, const PDDocCopyParams* params) {
  using namespace zolf;
  Guard([&] {
    PDDocCheckValid(doc);
    Require(params && params->size >= kShortestParams && params->size <= kLongestParams);
    Require(params->targetPath && params->targetFileSys);
    const bool wants_changes =
        params->size >= kShortestParams + sizeof params->saveChanges && params->saveChanges;
    // Without unsaved changes or a repair, even a caller that asks for changes gets the plain copy
    // of the bytes.
    if (wants_changes && (PDDocGetFlags(doc) & (kPDDocNeedsSave | kPDDocWasRepaired))) {
      SaveCopy(doc, *params);
    } else {
      CopyBytes(doc, *params);
    }
  });
}
