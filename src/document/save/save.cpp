/*
 * Carries a save from the public calls to the closing broadcast. PDDocSave leads by default to
 * PDDocSaveWithParams, which checks permission and by default ends in PDDocSaveInternal; there the
 * parameters are completed, a SavePlan is made, the document is tidied and a SaveJob writes it.
 * Changes to the document come before the writer runs, and the document takes over its new file
 * and security only after the writer succeeds. Failures of the metadata upkeep are logged and
 * passed over; a failure from PrepareToWrite onwards is broadcast first and then raised.
 */
#include "document/save/save.h"

#include "cos/objects/document_access.h"
#include "cos/objects/object_services.h"
#include "cos/reading/object_stream.h"
#include "document/claims.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/info.h"
#include "document/save/optimize.h"
#include "document/save/save_job.h"
#include "document/security/access.h"
#include "document/security/next_save.h"
#include "runtime/hft.h"
#include "runtime/notifications.h"
#include "values/time/pdf_date.h"
#include "zolf/uuid.h"

namespace zolf {
namespace {

constexpr int32_t kSaveSelector = 70;
constexpr int32_t kSaveWithParamsSelector = 297;

// With none of these three flags the save would update the document's own file, so the document
// itself must be modifiable.
void PDDocCheckSavePermitted(PDDoc doc, PDSaveFlags flags) {
  Require(
      (flags & (kPDSaveFull | kPDSaveCopy | kPDSaveForceIncremental)) || PDDocCanBeModified(doc),
      kErrNotPermitted);
}

// The first identifier stays for life; the second changes with every save (ISO 32000-1, 14.4).
void PDDocRenewFileID(PDDoc doc) {
  // The new identifier must not count as an edit: planning asks whether the document needs saving
  // before it settles for a plain byte copy, and the copying path asks whether it is dirty before
  // it appends an update.
  const IncidentalChange incidental(doc->cos);
  KSUUID uuid;
  Require(KSUUIDGenUnique(&uuid), kErrInternal);
  // The raw bytes are the identifier. The length is passed along because any of them may be zero.
  const std::string_view fresh(reinterpret_cast<const char*>(&uuid), sizeof uuid);
  String instance, permanent;
  CosDocCopyID(doc->cos, instance, permanent);
  // A document without an identifier gets the fresh value in both places; later saves then replace
  // the first argument and keep the second.
  CosDocSetID(doc->cos, fresh, permanent.empty() ? fresh : std::string_view(permanent));
}

void MarkObject(CosObj object) { CosObjSetSaveMark(object, true); }

void Optimize(PDDoc doc, const SavePlan& plan) {
  if (!plan.Has2(kPDSaveMergeDuplicates | kPDSaveConsolidateContents | kPDSaveMergeFontSubsets))
    return;
  // Unlike the upkeep further on, a failure in these steps ends the save. It does so before
  // kPDDocWillSave is broadcast, so no kPDDocDidSave follows.
  const int32_t page_count = PDDocGetNumPages(doc);
  if (page_count == 0) return;
  const IncidentalChange incidental(doc->cos);
  if (plan.Has2(kPDSaveMergeDuplicates)) PDDocRemoveDuplicateResources(doc, plan.params);
  if (plan.Has2(kPDSaveConsolidateContents)) PDDocConsolidateBackgrounds(doc, plan.params);
  if (plan.Has2(kPDSaveMergeFontSubsets))
    document_hooks::merge_font_subsets(doc, plan.params.progress, plan.params.progressData,
                                       plan.params.cancel, plan.params.cancelData);
}

// Upkeep that neither makes the document count as modified nor stops the save; a failure is
// logged with the line of the step that failed.
void TryIncidental(PDDoc doc, FunctionRef<void()> upkeep, int line = __builtin_LINE()) {
  // `line` has the caller's line because a default argument is evaluated where the call stands.
  const IncidentalChange incidental(doc->cos);
  if (const KSErrorCode failed = Try(upkeep)) {
    LogHandledError(failed, __FILE_NAME__, line);
  }
}

void PDDocStampInfoDates(PDDoc doc, const SavePlan& plan) {
  // Read once, so that ModDate, a new CreationDate and the metadata date all name the same moment.
  const String now = CurrentPdfDate();
  const CosDict info = PDDocGetOrMakeInfo(doc);
  if (!plan.Has(kPDSaveKeepModDate)) SetInfo(doc, "ModDate", now);
  // A creation date that only the metadata holds is kept, and carried into Info with it.
  if (!info.Has(atoms::CreationDate) && GetInfo(doc, "CreationDate").empty())
    SetInfo(doc, "CreationDate", now);
  // The metadata may hold the date as it was, and the save copies its dates back into Info.
  if (RepairCreationDate(doc) && !(doc->creation_flags & kPDDocCreateWithoutInfo))
    document_hooks::info_did_change(doc, "CreationDate");
  const auto when = ParsePdfDate(now);
  if (when && !(doc->creation_flags & kPDDocCreateWithoutInfo) && !plan.Has(kPDSaveKeepModDate))
    document_hooks::set_metadata_date(doc, *when);
}

void PrepareToWrite(PDDoc doc, SavePlan& plan) {
  // Listeners get the plan's own parameters. Whatever they change there reaches SaveJob without
  // being normalized again.
  if (doc->announced) PDDocBroadcastWillSave(doc, &plan.params);
  // Again, since a listener may have added some.
  if (doc->flags & kPDDocStripsMetadata) {
    TryIncidental(doc, [&] { PDDocRemoveInfoAndMetadata(doc); });
  } else if (!(doc->creation_flags & kPDDocCreateWithoutInfo)) {
    TryIncidental(doc, [&] {
      document_hooks::update_metadata_for_save(doc, !plan.params.xmpNoPadding,
                                               plan.params.xmpPadding,
                                               PDDocSkipsMetadataEncryption(doc));
    });
  }
  if (plan.Has(kPDSaveFull)) {
    document_hooks::purge_resource_cache(doc);
    doc->page_cache.PurgeContent();
  }
  if (plan.Has(kPDSaveLinearized)) PDDocDropLinearizedReader(doc);
  // Runs after the listeners and the metadata update, as the last step before SaveJob; an error
  // raised here still leads to the did-save broadcast.
  if (plan.params.beforeWrite) plan.params.beforeWrite(doc, plan.params.beforeWriteData);
}

// If Run raises, nothing below it happens, and the document keeps its flags and its old security.
// After a copy the document is still on its old file, so these stay as they are too.
void WriteAndAdopt(PDDoc doc, const SavePlan& plan, const CosSaveCrypt& crypt) {
  SaveJob job(doc, plan, crypt);
  job.Run();
  if (plan.Has(kPDSaveLinearized)) document_hooks::free_merged_font_data(doc);
  if (!plan.Has(kPDSaveCopy)) {
    PDDocAdoptNewSecurity(doc);
    doc->flags &= ~uint32_t{kPDDocRequiresFullSave | kPDDocIsLinearized};
    if (plan.Has(kPDSaveLinearized)) doc->flags |= kPDDocIsLinearized;
    // The file is complete but may not survive a power cut, so the document stays dirty and can be
    // saved again.
    if (job.durability_error()) CosDocMarkDirty(doc->cos, true);
  }
  // Raised last, since the document is already on the written file and its state has to match
  // that.
  RaiseIfError(job.durability_error());
}

}  // namespace

void PDDocSaveInternal(PDDoc doc, const PDDocSaveParams* given) {
  PDDocCheckValid(doc);
  const PDDocSaveParams params = CompleteSaveParams(given);
  // An update leaves the earlier bytes encrypted as they were, so a change of security handler
  // needs a full save.
  Require((params.flags & kPDSaveFull) || !SecurityHandlerWillChange(doc));
  PDDocRenewFileID(doc);
  // A whole new file takes nearly every object, so the pool parses them ahead of the save.
  if (params.flags & kPDSaveFull) CosDocReadObjectStreamsAhead(doc->cos);
  // Runs on every way out, also when a step raises; Try keeps an error of its own from replacing
  // that one.
  const ScopeExit stop_reading_ahead([&] { Try([&] { CosDocStopReadingAhead(doc->cos); }); });
  const SaveKey key(doc);
  SavePlan plan = PDDocNormalizeSaveParams(doc, params, key.crypt());
  // Returns before optimizing, stamping dates and broadcasting: an update file holds just the
  // changes.
  if (plan.Has2(kPDSaveUpdateFileOnly)) return SaveJob(doc, plan, key.crypt()).WriteUpdateFile();

  if (params.markObjects) {
    const PDDocSaveMarker marker{sizeof marker, Guarded<MarkObject>};
    params.markObjects(doc, &marker, params.markObjectsData);
  }
  Optimize(doc, plan);
  // A failure is ignored here, as this only asks for the bytes early.
  if (doc->file) Try([&] { KSFileRequestWhole(doc->file); });
  TryIncidental(doc, [&] { Broadcast(kPDDocCalculateMetadata, doc); });
  TryIncidental(doc, [&] {
    doc->flags& kPDDocStripsMetadata ? PDDocRemoveInfoAndMetadata(doc)
                                     : PDDocStampInfoDates(doc, plan);
  });
  // Not run through TryIncidental, so changes made by this hook are not held back from counting as
  // modifications.
  if (const KSErrorCode failed = Try([&] { save_hooks::alternates_will_save(doc); })) {
    LogHandledError(failed, __FILE_NAME__, __LINE__);
  }

  // The error is held rather than raised at once, so that listeners told of the save also hear how
  // it ended.
  const KSErrorCode error = Try([&] {
    PrepareToWrite(doc, plan);
    WriteAndAdopt(doc, plan, key.crypt());
  });
  // SaveJob gives this code when the writer finds the Cos document invalid; from then on, editing,
  // adding notes and saving are denied.
  if (error == kErrAfterSave) PDDocDenyPermFlags(doc, kPDPermEdit | kPDPermEditNotes | kPDPermSave);
  if (doc->announced) PDDocBroadcastDidSave(doc, error);
  RaiseIfError(error);
}

// Goes straight to PDDocSaveInternal, so it passes by a plug-in's replacement as well as the
// permission check. Parameters not named here are zero.
void PDDocSaveUnchecked(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys file_sys,
                        KSProgressMonitor monitor, void* monitor_data) {
  const PDDocSaveParams params{sizeof params, flags, path, file_sys, monitor, monitor_data};
  PDDocSaveInternal(doc, &params);
}

// Calls the public function, so a plug-in that has replaced only PDDocSaveWithParams also sees
// saves begun with PDDocSave.
void PDDocSaveDefault(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys file_sys,
                      KSProgressMonitor monitor, void* monitor_data) {
  const PDDocSaveParams params{sizeof params, flags, path, file_sys, monitor, monitor_data};
  PDDocSaveWithParams(doc, &params);
}

void PDDocSaveWithParamsDefault(PDDoc doc, const PDDocSaveParams* params) {
  // Checked again because a replacement may pass on parameters other than those already checked.
  PDDocCheckSavePermitted(doc, CompleteSaveParams(params).flags);
  PDDocSaveInternal(doc, params);
}

void PDDocBroadcastWillSave(PDDoc doc, PDDocSaveParams* params) {
  Broadcast(kPDDocWillSave, doc);
  Broadcast(kPDDocWillSaveEx, doc, params);
  save_hooks::did_announce_save(doc, params ? params->flags : PDSaveFlags{0});
}

void PDDocBroadcastDidSave(PDDoc doc, KSErrorCode error) { Broadcast(kPDDocDidSave, doc, error); }

// Gives one reason at most, and signatures come first: a signed document that also has such
// embedded files reports 1, not 17. Planning relies on this when it compares the reason for
// equality.
KSBool PDDocMustSaveIncrementally(PDDoc doc, uint32_t* reason) {
  uint32_t found = 0;
  // Both must hold, so a document whose signatures have since been removed may be rewritten.
  if (Checked(doc).was_signed && PDDocIsSigned(doc)) {
    found = kSaveMustKeepSignatures;
  } else if (CosDocEmbeddedFilesInClear(doc->cos)) {
    found = kSaveMustKeepEmbeddedFiles;
  }
  if (reason) *reason = found;
  return found != 0;
}

}  // namespace zolf

using namespace zolf;

void PDDocSave(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys fileSys,
               KSProgressMonitor monitor, void* monitorData) {
  Guard([&] {
    ReplaceableEntry(atoms::PDModel, kSaveSelector, PDDocSaveDefault)(doc, flags, path, fileSys,
                                                                      monitor, monitorData);
  });
}

void PDDocSaveWithParams(PDDoc doc, const PDDocSaveParams* params) {
  Guard([&] {
    // A plug-in's replacement is never asked for a save that is not permitted.
    PDDocCheckSavePermitted(doc, CompleteSaveParams(params).flags);
    ReplaceableEntry(atoms::PDModel, kSaveWithParamsSelector, PDDocSaveWithParamsDefault)(doc,
                                                                                          params);
  });
}
