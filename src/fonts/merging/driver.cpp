/*
 * Runs font-subset merging over a document's pages and keeps the index that makes later runs
 * cheaper. The index sits in a document slot as MergeState, and a use count guards it from the
 * low-memory purge while a run holds references into it. The public entry points check permission
 * or memory and settle what becomes of errors, then meet in PDDocMergeFontSubsetsImpl, which
 * enumerates the pages' fonts in one go or in batches. For each font, encoding, descriptor and
 * descendants are looked up in the index, and a match replaces the font's own. A cancelled or
 * failed enumeration frees the index, so code after it must look the state up again.
 */
#include "fonts/merging/driver.h"

#include <cstddef>
#include <memory>

#include "cos/objects/views.h"
#include "document/document.h"
#include "document/pages/page_tree.h"
#include "document/security/access.h"
#include "fonts/font.h"
#include "fonts/merging/records.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/purge.h"
#include "runtime/slots.h"
#include "values/progress.h"
#include "zolf/atom.h"
#include "zolf/font.h"
#include "zolf/page_edit.h"

namespace zolf {
namespace {

using merging::MergedFontData;

// 0x80000 is 524288, so the amount asked for below exceeds the floor by 20000. The floor is what
// gets tested, before and after the request.
constexpr uint64_t kMergeMemoryFloor = 0x80000;
constexpr uint64_t kMergeMemoryWanted = 544288;
constexpr int32_t kMergeBatchPages = 100;
constexpr uint32_t kMergePurgePriority = 145;

// The index of one document, made on first use.
struct MergeState {
  static constexpr Layer kLayer = Layer::kFonts;

  explicit MergeState(PDDoc owner) : doc(owner) {
    // The document is the client data, and the destructor must pass the same pair to take the
    // registration back. Copying is deleted because a copy's destructor would withdraw the
    // registration of the original.
    KSMemoryRegisterPurgeProc(PDMFPurgeProc, doc, kMergePurgePriority);
  }
  ~MergeState() { KSMemoryUnregisterPurgeProc(PDMFPurgeProc, doc); }
  MergeState(const MergeState&) = delete;
  MergeState& operator=(const MergeState&) = delete;

  PDDoc doc;
  // A count and not a flag, since uses nest: the whole run holds one and each page range inside it
  // another.
  uint16_t busy = 0;
  // Fonts that a form's default resources list merge only among themselves.
  std::unique_ptr<MergedFontData> page_fonts = std::make_unique<MergedFontData>();
  std::unique_ptr<MergedFontData> form_fonts = std::make_unique<MergedFontData>();
  // Decoded programs by stream object, for the run in progress.
  Map<CosObj, Bytes> programs;
};

MergeState* FindState(PDDoc doc) { return doc->slots.Find<MergeState>(); }

// Null for an object without a document, a document without an index, or an index not in use. The
// callers then work without the cache.
MergeState* FindRunningState(CosObj object) {
  const CosDoc cos = CosObjGetDoc(object);
  const PDDoc doc = cos ? PDDocFromCosDoc(cos) : nullptr;
  MergeState* state = doc ? FindState(doc) : nullptr;
  return state && state->busy > 0 ? state : nullptr;
}

// The kept descriptor or font, for a dictionary of `into`'s document.
CosValue ForUse(CosValue found, CosDoc into) {
  // A reference works only inside its own document, so an object from elsewhere, or a direct one,
  // is copied into the target.
  if (!found.IsIndirect() || CosObjGetDoc(found) != into) return CosObjCopy(found, into, true);
  return found;
}

void MergeFontDescriptor(MergedFontData& index, CosDict font) {
  const CosValue descriptor = font.Get(atoms::FontDescriptor);
  if (descriptor.IsNull()) return;
  const merging::MFDesc record(descriptor, font);
  CosObj found = kCosNullObj;
  // Lookup and adding are two calls. The record is added only after kMerge found no partner, so a
  // descriptor that was merged away does not enter the index.
  if (!index.FindOrAddDesc(record, MergedFontData::kMerge, &found)) {
    index.FindOrAddDesc(record, MergedFontData::kAdd, nullptr);
    return;
  }
  const CosDoc doc = CosObjGetDoc(font);
  font.Put(atoms::FontDescriptor, ForUse(found, doc));
  const CosValue name = CosDict(found).Get(atoms::FontName);
  // BaseFont has to agree with the descriptor's FontName, and the kept descriptor may carry
  // another subset's name.
  if (name.IsName() || name.IsString()) font.Put(atoms::BaseFont, CosObjCopy(name, doc, false));
}

void MergeFont(MergedFontData& index, CosDict font) {
  // Direct font dictionaries are passed over, as are those without a Subtype.
  if (!font.IsIndirect() || !font.IsDict() || !font.Has(atoms::Subtype)) return;
  if (font.Has(atoms::Encoding)) {
    const merging::MFEncoding record(font.Get(atoms::Encoding));
    CosObj found = kCosNullObj;
    if (index.FindOrAddEncoding(record, MergedFontData::kMerge, &found)) {
      font.Put(atoms::Encoding, found);
    } else {
      index.FindOrAddEncoding(record, MergedFontData::kAdd, nullptr);
    }
  }
  const auto subtype = font.FindName(atoms::Subtype);
  // Type 3 glyphs are content streams in the font itself, with no font program to merge. Such a
  // font has had its encoding merged by now, but goes no further.
  if (!subtype || *subtype == atoms::Type3) return;
  if (!merging::MFFont(font).valid) return;
  MergeFontDescriptor(index, font);
  if (*subtype != KSAtomFromString("Type0")) {
    // Built anew, because the step above may have replaced the FontDescriptor and BaseFont of the
    // font.
    const merging::MFFont record(font);
    if (record.valid) index.FindOrAddFont(record, MergedFontData::kAdd, nullptr);
    return;
  }
  const CosArray descendants = font.FindArray(atoms::DescendantFonts);
  for (int32_t i = 0; i < descendants.size(); ++i) {
    const CosValue descendant = descendants.Get(i);
    const merging::MFFont record(descendant);
    CosObj found = kCosNullObj;
    // A descendant is first looked up as a whole. Only when no kept one matches is its descriptor
    // merged and the descendant added, again with a fresh record.
    if (index.FindOrAddFont(record, MergedFontData::kMerge, &found)) {
      // Removal and insertion at the same index leave the order and the size as they were, so the
      // loop can go on.
      descendants.RemoveAt(i);
      descendants.Insert(i, ForUse(found, CosObjGetDoc(font)));
      continue;
    }
    MergeFontDescriptor(index, CosDict(descendant));
    index.FindOrAddFont(merging::MFFont(descendant), MergedFontData::kAdd, nullptr);
  }
}

KSBool MergeEnumeratedFont(PDFont font, PDFontEnumInfo* info, void* client_data) {
  auto& state = *static_cast<MergeState*>(client_data);
  // Without info a font counts as a page font.
  MergedFontData& index = info && (info->isFormDefault & 1) ? *state.form_fonts : *state.page_fonts;
  MergeFont(index, CosDict(PDFontGetCosObj(font)));
  return true;
}

KSBool RefreshLoadedFont(PDFont font, PDFontEnumInfo*, void*) {
  PDFontReload(font);
  return true;
}

void RefreshLoadedFonts(PDDoc doc) { PDDocEnumLoadedFonts(doc, RefreshLoadedFont, nullptr); }

void LogCaught(PDDoc doc, KSErrorCode code, int line) {
  merging::LogHandled(doc, code, __FILE__, line);
}

// One enumeration of the pages' fonts. A failure drops the whole index.
void MergePageRange(PDDoc doc, int32_t first, int32_t last) {
  // Counts as a second use inside the run. After a failure there is no matching PDMFEndUse, since
  // the count went with the freed index.
  PDMFBeginUse(doc);
  const KSErrorCode error = Try([&] {
    MergeState* state = FindState(doc);
    Require(state != nullptr, kErrNoMemory);
    PDDocEnumFonts(doc, first, last, MergeEnumeratedFont, state, nullptr, nullptr);
  });
  if (error != kNoError) {
    LogCaught(doc, error, __LINE__);
    PDDocFreeMergedFontData(doc);
    Raise(error);
  }
  PDMFEndUse(doc);
}

// The host's monitor, seen through procedures that note an error of the host's own: a merge that
// fails is only logged, but what the host raises reaches the caller.
class HostMonitor {
 public:
  HostMonitor(KSProgressMonitor host, void* host_data) : host_(host), host_data_(host_data) {
    if (!host) return;
    // The size must be tested first: a host with a shorter record has no setText member to read.
    const bool has_text = host->size > offsetof(KSProgressProcs, setText) && host->setText;
    // A procedure the host lacks stays null here too, so the record shows the same gaps as the
    // host's own.
    procs_ = {.size = sizeof procs_,
              .beginOperation = host->beginOperation ? &Begin : nullptr,
              .endOperation = host->endOperation ? &End : nullptr,
              .setDuration = host->setDuration ? &SetDuration : nullptr,
              .setCurrValue = host->setCurrValue ? &SetCurrValue : nullptr,
              .setText = has_text ? &SetText : nullptr};
  }
  // data() hands out this object's address, so it must stay in place while the monitor is in use.
  HostMonitor(const HostMonitor&) = delete;
  HostMonitor& operator=(const HostMonitor&) = delete;

  // Null without a host monitor, which makes the run take the path without batches and progress
  // reports.
  KSProgressMonitor monitor() const { return host_ ? &procs_ : nullptr; }
  void* data() { return this; }
  // The host's first error, or 0.
  KSErrorCode error() const { return error_; }

 private:
  // Calls the host and, if it raises, keeps the first code before passing the exception on. The
  // exception still ends the merge, while the kept code later tells the host's errors from the
  // merge's own.
  template <typename Call>
  static void Pass(void* self, Call call) {
    auto& monitor = *static_cast<HostMonitor*>(self);
    try {
      call(*monitor.host_, monitor.host_data_);
    } catch (...) {
      if (!monitor.error_) monitor.error_ = CaughtOrInternalErrorCode();
      throw;
    }
  }
  static void Begin(void* self) {
    Pass(self, [](const KSProgressProcs& host, void* data) { host.beginOperation(data); });
  }
  static void End(void* self) {
    Pass(self, [](const KSProgressProcs& host, void* data) { host.endOperation(data); });
  }
  static void SetDuration(int32_t duration, void* self) {
    Pass(self, [&](const KSProgressProcs& host, void* data) { host.setDuration(duration, data); });
  }
  static void SetCurrValue(int32_t value, void* self) {
    Pass(self, [&](const KSProgressProcs& host, void* data) { host.setCurrValue(value, data); });
  }
  static void SetText(KSText text, void* self) {
    Pass(self, [&](const KSProgressProcs& host, void* data) { host.setText(text, data); });
  }

  const KSProgressMonitor host_;
  void* const host_data_;
  KSProgressProcs procs_ = {};
  KSErrorCode error_ = kNoError;
};

// A failed merge is logged, and the caller goes on without it; an error of the host's monitor is
// raised again.
template <typename Merge>
void MergeForPages(PDDoc doc, KSProgressMonitor monitor, void* monitor_data, Merge merge) {
  HostMonitor host(monitor, monitor_data);
  const KSErrorCode error = Try([&] { merge(host.monitor(), host.data()); });
  if (error == kNoError) return;
  // Comes before the logging: an error of the host leaves here and is not logged as a failed
  // merge.
  RaiseIfError(host.error());
  LogCaught(doc, error, __LINE__);
}

}  // namespace

void PDDocCreateMergedFontData(PDDoc doc) {
  // An existing index is kept with its contents, so calling this again is harmless.
  if (FindState(doc)) return;
  const KSErrorCode error = Try([&] { doc->slots.Get<MergeState>(doc); });
  if (error != kNoError) {
    LogCaught(doc, error, __LINE__);
    PDDocFreeMergedFontData(doc);
    Raise(error);
  }
}

bool PDDocFreeMergedFontData(PDDoc doc) {
  if (!FindState(doc)) return false;
  doc->slots.Erase<MergeState>();
  return true;
}

bool PDDocHasMergedFontData(PDDoc doc) { return FindState(doc) != nullptr; }

void PDMFBeginUse(PDDoc doc) {
  // May raise, and the count is then not yet touched, so the caller owes no PDMFEndUse.
  PDDocCreateMergedFontData(doc);
  ++FindState(doc)->busy;
}

void PDMFEndUse(PDDoc doc) {
  // Tolerates a missing index, because a failure or a cancellation may have freed it since the
  // matching PDMFBeginUse.
  if (MergeState* state = FindState(doc); state && state->busy > 0) --state->busy;
}

Bytes PDMFReadProgram(CosStream program) {
  MergeState* state = FindRunningState(program);
  if (!state) return program.ReadAll();
  const auto found = state->programs.find(program);
  if (found != state->programs.end()) return found->second;
  Bytes data = program.ReadAll();
  state->programs.emplace(program, data);
  return data;
}

void PDMFKeepProgram(CosStream program, const Bytes& data) {
  if (MergeState* state = FindRunningState(program))
    state->programs.insert_or_assign(program, data);
}

KSBool PDMFPurgeProc(uint64_t, void* client_data) {
  const auto doc = static_cast<PDDoc>(client_data);
  if (!doc) return false;
  const MergeState* state = FindState(doc);
  // The font enumeration holds a pointer to the state and the index records, so memory running
  // short in mid-run must not free them.
  if (!state || state->busy != 0) return false;
  return PDDocFreeMergedFontData(doc);
}

bool PDDocMergeFontSubsetsImpl(PDDoc doc, int32_t first, int32_t count, KSProgressMonitor monitor,
                               void* monitor_data, KSCancelProc cancel, void* cancel_data) {
  bool cancelled = false;
  // Outside the Try: if the index cannot be made, the error goes straight to the caller and none
  // of the closing steps below are due.
  PDMFBeginUse(doc);
  const KSErrorCode error = Try([&] {
    PDDocCreateMergedFontData(doc);
    if (PDDocGetNumPages(doc) == 0) return;
    // From page 3 with a count of 5 the last page is 7.
    const int32_t last_page = count == kMergeAllPages ? kPDLastPage : first + count - 1;
    const PageRange range = PDDocCheckPageRange(doc, first, last_page);
    // Without a monitor the whole range is one enumeration, and `cancel` is never asked.
    if (!monitor) {
      MergePageRange(doc, range.first, range.last);
      return;
    }
    // Rounds up. Pages 0 to 249 give (249 + 100) / 100 = 3 batches: 0 to 99, 100 to 199 and 200 to
    // 249, the last one cut short by std::min.
    const int32_t batches = (range.last - range.first + kMergeBatchPages) / kMergeBatchPages;
    KSProgressMonitorBeginOperation(monitor, monitor_data);
    KSProgressMonitorSetText(monitor, kMsgMergingFonts, monitor_data);
    KSProgressMonitorSetDuration(monitor, batches, monitor_data);
    for (int32_t i = 0; i < batches && !cancelled; ++i) {
      const int32_t start = range.first + kMergeBatchPages * i;
      MergePageRange(doc, start, std::min(start + kMergeBatchPages - 1, range.last));
      KSProgressMonitorSetCurrValue(monitor, i, monitor_data);
      cancelled = cancel && cancel(cancel_data);
    }
    // Even an answer after the last batch drops the index: the caller gives up on it.
    if (cancelled) PDDocFreeMergedFontData(doc);
  });
  if (error != kNoError) LogCaught(doc, error, __LINE__);
  // The decoded programs serve one run only and can be large. The state is looked up again because
  // it may be gone.
  if (MergeState* state = FindState(doc)) state->programs.clear();
  PDMFEndUse(doc);
  // Of an error of the merge and one of the host's end report, the first is the one raised.
  const KSErrorCode end_error =
      monitor ? Try([&] { KSProgressMonitorEndOperation(monitor, monitor_data); }) : kNoError;
  // Runs after failures too, since fonts merged before the error have already changed. Its own
  // failure is dropped so that it cannot hide the errors raised next.
  Try([&] { RefreshLoadedFonts(doc); });
  RaiseIfError(error);
  RaiseIfError(end_error);
  return !cancelled;
}

void PDDocMergeFontSubsetsOnSave(PDDoc doc, KSProgressMonitor monitor, void* monitor_data,
                                 KSCancelProc cancel, void* cancel_data) {
  if (!doc || KSGetMemoryFigure() < kMergeMemoryFloor) return;
  PDDocFreeMergedFontData(doc);
  // Merging only makes the file smaller: a font that cannot be read ends the merge, which is
  // logged, and the save goes on with what was merged before it. What the host's monitor raises
  // fails the save.
  HostMonitor host(monitor, monitor_data);
  const KSErrorCode error = Try([&] {
    PDDocMergeFontSubsetsImpl(doc, 0, kMergeAllPages, host.monitor(), host.data(), cancel,
                              cancel_data);
  });
  // Must precede the raise below, or an index from a broken run would outlive it.
  if (error != kNoError) PDDocFreeMergedFontData(doc);
  RaiseIfError(host.error());
}

bool PDDocMergeFontSubsetsForPages(PDDoc doc, int32_t first, int32_t count,
                                   KSProgressMonitor monitor, void* monitor_data,
                                   KSCancelProc cancel, void* cancel_data) {
  PDDocRequirePermission(doc, kPDPermObjPage, kPDPermOpInsert);
  if (KSGetMemoryFigure() < kMergeMemoryFloor) {
    PDFreeMemory(kMergeMemoryWanted);
    Require(KSGetMemoryFigure() >= kMergeMemoryFloor, kErrNoMemory);
  }
  return PDDocMergeFontSubsetsImpl(doc, first, count, monitor, monitor_data, cancel, cancel_data);
}

}  // namespace zolf

namespace zolf {

bool PDDocMergeInsertedFontSubsets(PDDoc doc, int32_t first, int32_t count,
                                   KSProgressMonitor monitor, void* monitor_data,
                                   KSCancelProc cancel, void* cancel_data) {
  // Stays false when the merge fails, so a logged failure and a cancellation look alike to the
  // caller.
  bool finished = false;
  MergeForPages(doc, monitor, monitor_data, [&](KSProgressMonitor seen, void* seen_data) {
    finished =
        PDDocMergeFontSubsetsForPages(doc, first, count, seen, seen_data, cancel, cancel_data);
  });
  return finished;
}

bool PDDocIndexFontsBeforeInsertion(PDDoc doc, KSProgressMonitor monitor, void* monitor_data,
                                    KSCancelProc cancel, void* cancel_data) {
  if (PDDocHasMergedFontData(doc)) return false;
  // Starts as true so that a logged failure is not reported as a cancellation: only a run that
  // returned false makes the result true.
  bool finished = true;
  MergeForPages(doc, monitor, monitor_data, [&](KSProgressMonitor seen, void* seen_data) {
    finished =
        PDDocMergeFontSubsetsForPages(doc, 0, kMergeAllPages, seen, seen_data, cancel, cancel_data);
  });
  return !finished;
}

}  // namespace zolf
