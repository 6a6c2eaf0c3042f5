/*
 * Turns the parameters of a caller into a SavePlan whose flags agree with each other and with the
 * document. CompleteSaveParams brings a struct of another size to the present layout, and
 * PDDocNormalizeSaveParams chooses between a full save, an update and a plain copy of the bytes.
 * The order of its steps matters, since each reads flags that the earlier ones have settled: the
 * kind of save, then the optimizations, then the form of the objects. The caller's struct is left
 * unchanged.
 */
#include "document/save/save_plan.h"

#include <cstring>

#include "cos/objects/document.h"
#include "cos/objects/version.h"
#include "document/document.h"
#include "document/save/save.h"
#include "runtime/error.h"
#include "zolf/file.h"

namespace zolf {
namespace {

// A struct must at least reach up to offsetReportData; a shorter one is refused.
constexpr size_t kShortestParams = offsetof(PDDocSaveParams, offsetReportData);
constexpr size_t kLongestParams = 262144;
constexpr uint32_t kPdf15 = 0x010500;
constexpr int32_t kFirstCryptFilterVersion = 4;

constexpr PDSaveFlags2 kForms =
    kPDSaveUncompressed | kPDSaveCompressed | kPDSaveCompressStructureOnly;
constexpr PDSaveFlags2 kOptimizations = kPDSaveMergeDuplicates | kPDSaveConsolidateContents |
                                        kPDSaveMergeFontSubsets | kPDSaveOptimizeMarkedJbig2;
constexpr PDSaveFlags2 kOnlyForFullSaves = kPDSaveCompressed | kPDSaveCompressStructureOnly |
                                           kPDSaveKeepASCII85 | kPDSaveAddFlate | kPDSaveKeepLZW;

// Clears before it sets, so a bit in both masks ends up set. ForceFullSave uses this to clear all
// of kForms and leave one of them.
template <class Flags>
void Change(Flags& flags, uint32_t clear, uint32_t set) {
  flags = static_cast<Flags>((flags & ~clear) | set);
}

// Why the save must be an update, or 0.
uint32_t ReasonForUpdate(PDDoc doc) {
  // A file on the OLE file system is never bound to updates, even when the document is signed.
  if (doc->file && KSFileSysGetFileSysName(KSFileGetFileSys(doc->file)) == atoms::OLE) return 0;
  uint32_t reason = 0;
  PDDocMustSaveIncrementally(doc, &reason);
  return reason;
}

// An update cannot bring new security. Whoever asks for it in a signed document gets a full save,
// after which the signatures no longer verify.
bool MayGiveUpSignatures(PDDoc doc, uint32_t reason, const CosSaveCrypt& crypt) {
  // Embedded files whose key is unknown are no such case: giving them up would lose data, not just
  // a signature.
  return reason == kSaveMustKeepSignatures && CosSaveCryptChanged(doc->cos, crypt);
}

// Object streams and cross-reference streams came with PDF 1.5, which the file must declare.
bool FileHasObjectStreamVersion(PDDoc doc) {
  const PdfVersion first = PdfVersion::Make(1, 5);
  const std::optional<PdfVersion> declared = CosDocGetCatalogVersion(doc->cos);
  // Either place will do: a file with a 1.4 header and 1.7 in its catalog qualifies.
  return doc->cos->file_version >= first || (declared && *declared >= first);
}

void ForceFullSave(PDDocSaveParams& params, const CosSaveCrypt& crypt) {
  Change(params.flags, kPDSaveForceIncremental, kPDSaveFull);
  if (crypt.version == 0) return;
  // An encrypted document gets a form that suits its encryption, whatever was asked: version 4
  // gives compressed, version 2 uncompressed.
  Change(params.flags2, kForms,
         crypt.version >= kFirstCryptFilterVersion ? kPDSaveCompressed : kPDSaveUncompressed);
}

void SettleUpdate(SavePlan& plan) {
  PDDocSaveParams& params = plan.params;
  Change(params.flags, kPDSaveLinearized, 0);
  // When the update may pack its objects, kPDSaveCompressed is taken out of the mask and so
  // survives.
  Change(params.flags2, kOnlyForFullSaves & ~(plan.packs_update ? kPDSaveCompressed : 0), 0);
  if (plan.Has(kPDSaveForceIncremental) || plan.copies_bytes) return;
  // An update or a copy that has somewhere to go must never turn into an update of the document's
  // own file, which would leave the target unwritten.
  if (params.targetPath) {
    Change(params.flags, 0, kPDSaveForceIncremental);
  } else {
    // Without a target there is nowhere to put a copy; with kPDSaveCopy cleared, SaveJob::Run
    // updates the document's own file.
    Change(params.flags, kPDSaveCopy | kPDSaveCollectGarbage, 0);
  }
}

void SettleOptimizations(PDDoc doc, SavePlan& plan) {
  if (plan.Has(kPDSaveLinearized)) {
    // Hint tables have 32-bit offsets, and begin with the first page.
    if ((doc->file && KSFileGetEOF64(doc->file) > INT32_MAX) || PDDocGetNumPages(doc) == 0) {
      Change(plan.params.flags, kPDSaveLinearized, 0);
    } else {
      plan.params.flags2 |= kOptimizations;
    }
  }
  // Comes after the linearized case, so a document already optimized skips these steps there too.
  if (doc->flags & kPDDocIsOptimized) plan.params.flags2 &= ~kOptimizations;
}

// A form that was asked for wins, and the first in this list if there are several; otherwise the
// document keeps the form it has.
PDSaveFlags2 ChooseForm(PDDoc doc, const SavePlan& plan) {
  for (const PDSaveFlags2 form :
       {kPDSaveUncompressed, kPDSaveCompressed, kPDSaveCompressStructureOnly}) {
    if (plan.Has2(form)) return form;
  }
  if (CosDocHasFullCompression(doc->cos)) return kPDSaveCompressed;
  if (CosDocHasPartialCompression(doc->cos)) return kPDSaveCompressStructureOnly;
  return plan.Has(kPDSaveLinearized) ? PDSaveFlags2{kPDSaveUncompressed} : 0;
}

}  // namespace

PDDocSaveParams CompleteSaveParams(const PDDocSaveParams* params) {
  Require(params && params->size >= kShortestParams && params->size <= kLongestParams);
  PDDocSaveParams complete{};
  // Fields past the caller's size stay zero, and those past the present struct are ignored.
  std::memcpy(&complete, params, std::min(params->size, sizeof complete));
  // A shorter struct might end inside this pointer, and half a pointer must not be called.
  if (params->size < sizeof complete) complete.offsetReport64 = nullptr;
  return complete;
}

SavePlan PDDocNormalizeSaveParams(PDDoc doc, const PDDocSaveParams& asked,
                                  const CosSaveCrypt& crypt) {
  SavePlan plan{asked};
  PDDocSaveParams& params = plan.params;
  const uint32_t reason_for_update = ReasonForUpdate(doc);
  const bool must_be_update = reason_for_update != 0;
  const bool is_compressed_copy = plan.Has(kPDSaveCopy) && (CosDocHasFullCompression(doc->cos) ||
                                                            CosDocHasPartialCompression(doc->cos));
  const bool bound_to_update = must_be_update || is_compressed_copy;

  if (CosSaveNeedsFullSave(doc->cos, crypt, bound_to_update || plan.Has(kPDSaveForceIncremental))) {
    // A save bound to be an update may turn full only to bring new security to a signed document,
    // and never as a compressed copy.
    Require(!bound_to_update ||
                (!is_compressed_copy && MayGiveUpSignatures(doc, reason_for_update, crypt)),
            kErrNeedsFullSave);
    ForceFullSave(params, crypt);
  } else if (is_compressed_copy) {
    Change(params.flags, kPDSaveFull | kPDSaveLinearized | kPDSaveCollectGarbage,
           kPDSaveForceIncremental);
    Change(params.flags2, kOnlyForFullSaves | kOptimizations, 0);
    params.dropRevisions = 0;
    return plan;
  } else {
    if (must_be_update) {
      // Must be read before the next statement clears kPDSaveFull.
      plan.packs_update =
          plan.Has(kPDSaveFull) && plan.Has2(kPDSaveCompressed) && FileHasObjectStreamVersion(doc);
      Change(params.flags, kPDSaveFull, kPDSaveForceIncremental);
    } else if (!CosDocVersionAtLeast(doc->cos, kPdf15)) {
      Change(params.flags2, kPDSaveCompressed, 0);
    }
    // Tested after kPDSaveFull may have been cleared. An unmodified signed document saved with
    // full, copy and keep-date flags therefore becomes a plain copy of its bytes, signatures
    // included.
    plan.copies_bytes = !plan.Has(kPDSaveFull | kPDSaveCollectGarbage) && plan.Has(kPDSaveCopy) &&
                        plan.Has(kPDSaveKeepModDate) && !(PDDocGetFlags(doc) & kPDDocNeedsSave);
  }

  if (plan.Has(kPDSaveFull)) {
    Change(params.flags, kPDSaveForceIncremental, 0);
  } else {
    SettleUpdate(plan);
  }
  // Revisions can be dropped only by an update written to a target.
  if (!plan.Has(kPDSaveForceIncremental) || plan.copies_bytes || !params.targetPath) {
    params.dropRevisions = 0;
  }
  SettleOptimizations(doc, plan);
  // Comes last because SettleOptimizations may have cleared kPDSaveLinearized, which ChooseForm
  // reads.
  Change(params.flags2, kForms, ChooseForm(doc, plan));
  return plan;
}

}  // namespace zolf
