/*
 * Keeps watermarks that show on a document's pages without being saved in it. Adding one builds
 * its annotation in a scratch document, made at first need, and a record with an id, a page range,
 * switches and perhaps a client procedure. On screen, the records that apply to a page are counted
 * and listed after its own annotations. In print, the notification before a page takes the last
 * page's copies off and puts new ones on, and the one after the job destroys them. All this state
 * sits in a store in the document's slot, which goes when its last record is removed.
 */
#include "marking/virtual_watermarks.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cos/graph/copy.h"
#include "document/document.h"
#include "fonts/merging/records.h"
#include "marking/additions.h"
#include "marking/scratch_document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/slots.h"
#include "runtime/startup_code.h"
#include "zolf/annot_handler.h"
#include "zolf/page_edit.h"
#include "zolf/permissions.h"

namespace zolf {
namespace {

constexpr uint16_t kNone = kVirtualWatermarkNone;
// The letter page turned on its side, for a document without pages.
constexpr KSFixedRect kNoPageBox = {0, 612 * kKSFixedOne, 792 * kKSFixedOne, 0};
// Bounds the walk over what a printed copy holds.
constexpr int kMaxCopyDepth = 64;

// Callers pass their own line, so that the log points at the place that caught the error. A
// record's destructor knows no document and passes null.
void LogFailure(PDDoc doc, KSErrorCode error, int line) {
  if (doc) {
    merging::LogHandled(doc, error, __FILE__, line);
  } else {
    LogHandledError(error, __FILE_NAME__, line);
  }
}

// Held by shared pointers, since drawing works on a list of its own: a record that is removed
// meanwhile lives until that list goes, and only then is its client told.
struct Record {
  uint16_t id = 0;
  bool scratch_owned = true;
  CosObj annot = kCosNullObj;
  int32_t first = 0, last = kWatermarkLastPage, selector = kWatermarkAllPages;
  bool show_on_screen = true, show_on_print = true;
  void* client_data = nullptr;
  PDVirtualWatermarkProc proc = nullptr;
  // The print copy. It is made for the first page that needs it, serves the later pages of the job
  // too, and is given up in DidPrintPages.
  bool placed = false;
  CosObj placed_annot = kCosNullObj;

  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  // The client learns that the watermark has gone, so that it can let go of its data.
  ~Record() {
    // Without client data there is nothing to let go of. The null page tells this call from a
    // question about drawing, its answer is not used, and the Try keeps an error from leaving the
    // destructor.
    if (!client_data || !proc) return;
    const KSErrorCode error = Try([&] { proc(nullptr, id, annot, false, client_data); });
    if (error) LogFailure(nullptr, error, __LINE__);
  }
};

struct VirtualWatermarkStore {
  static constexpr Layer kLayer = Layer::kMarking;
  explicit VirtualWatermarkStore(PDDoc doc) : owner(doc) {}
  VirtualWatermarkStore(const VirtualWatermarkStore&) = delete;
  VirtualWatermarkStore& operator=(const VirtualWatermarkStore&) = delete;
  ~VirtualWatermarkStore() {
    // Records go before the scratch document, because their destructors hand clients an annotation
    // that lives in it.
    records.clear();
    if (scratch) Try([&] { PDDocRelease(std::exchange(scratch, nullptr)); });
  }

  Vector<std::shared_ptr<Record>> records;
  // The last id given out. It only moves on, so the id of a removed watermark does not come back
  // until the numbers wrap round.
  uint16_t counter = 0;
  PDDoc owner;
  PDDoc scratch = nullptr;
  // Print placement.
  bool placed = false;
  // The page that was prepared, the copies put on it and the annotations it had before. With
  // count_before 3 and copies 2, the copies are at indexes 3 and 4.
  int32_t placed_page = -1;
  int32_t copies = 0;
  int32_t count_before = 0;
};

// Looks without creating, so that asking about a document without watermarks leaves no store in
// it.
VirtualWatermarkStore* Peek(PDDoc doc) {
  return doc ? doc->slots.Find<VirtualWatermarkStore>() : nullptr;
}

PDDoc ScratchOf(VirtualWatermarkStore& store) {
  if (store.scratch) return store.scratch;
  KSFixedRect box = kNoPageBox;
  // The one scratch page takes the crop box of the document's first page, whichever pages the
  // watermark is for.
  if (PDDocGetNumPages(store.owner) > 0) {
    PDPage first = PDDocAcquirePage(store.owner, 0);
    PDPageGetCropBox(first, &box);
    PDPageRelease(first);
  }
  const PDDocCreateParams params = {sizeof params, kPDDocCreateWithoutInfo};
  PDDoc scratch = PDDocCreateWithParams(&params);
  // The store gets the scratch document only when it is marked and has its page. After a failure
  // it is released, and the next addition starts afresh.
  const KSErrorCode error = Try([&] {
    MarkVirtualWatermarkScratch(scratch);
    PDPageRelease(PDDocCreatePage(scratch, kPDBeforeFirstPage, box));
  });
  if (error) PDDocRelease(scratch);
  RaiseIfError(error);
  return store.scratch = scratch;
}

// The next 16-bit id: never the refusal value, never one in use.
uint16_t NextId(VirtualWatermarkStore& store) {
  while (true) {
    // The cast wraps 65535 to 0. The search ends only if some id is free, so Add tests the limit
    // on records before calling this.
    store.counter = static_cast<uint16_t>(store.counter + 1);
    if (store.counter == kNone) continue;
    const uint16_t id = store.counter;
    if (std::none_of(store.records.begin(), store.records.end(),
                     [&](const auto& r) { return r->id == id; })) {
      return id;
    }
  }
}

void Free(PDDoc doc, bool announce) {
  VirtualWatermarkStore* store = Peek(doc);
  if (!store) return;
  const bool had = !store->records.empty();
  // Destroys the store and its records, so clients are told before the broadcast goes out.
  doc->slots.Erase<VirtualWatermarkStore>();
  if (announce && had) Broadcast(kPDVirtualWatermarksDidChange, doc);
}

template <class Work>
uint16_t Add(PDDoc doc, Work&& work) {
  if (!doc) return kNone;
  // Makes the store at the first addition; a refused addition takes it away again if it holds no
  // record.
  VirtualWatermarkStore& store = doc->slots.Get<VirtualWatermarkStore>(doc);
  if (store.records.size() >= kMaxVirtualWatermarks) return kNone;
  // The record joins the store only with a valid annotation. A refused one is destroyed on return,
  // and if `work` has set its client data and procedure by then, the client is still told,
  // although the caller gets kNone.
  auto record = std::make_shared<Record>();
  record->id = NextId(store);
  const KSErrorCode error = Try([&] { work(*record, store); });
  if (error) {
    LogFailure(doc, error, __LINE__);
    record->annot = kCosNullObj;
  }
  if (!PDAnnotIsValid(record->annot)) {
    if (store.records.empty()) Free(doc, false);
    return kNone;
  }
  // Print copies are made from this annotation later, so they carry the entry too.
  CosDict(record->annot).PutBool(atoms::VirtualWatermark, true);
  const uint16_t id = record->id;
  store.records.push_back(std::move(record));
  Broadcast(kPDVirtualWatermarksDidChange, doc);
  return id;
}

// A copy of an annotation into `target` without the pages that it names (its /P, a popup's /P): a
// copy of a page would bring the page's whole document along, and be a page of neither.
CosObj CopyWithoutPages(CosObj annot, CosDoc target) {
  static constexpr CosCopyProcs kProcs = {
      .decide = [](void*, CosObj object, CosObj, CosObj, int32_t, CosDoc, CosObj*) -> uint32_t {
        // Pages are known by their /Type, so one is left out whichever key leads to it.
        return CosDict(object).HasName(atoms::Type, atoms::Page) ? kCosCopyDrop : kCosCopyObject;
      }};
  return CosObjCopyGuided(annot, target, &kProcs, nullptr);
}

// The copy that the scratch document gets: the first page only, as a fixed-print annotation.
WatermarkParams ScratchParams(const WatermarkParams& params) {
  WatermarkParams copy = params;
  // The scratch document has a single page, so the range is index 0 here. The caller's range stays
  // in the record and is tested at drawing time.
  copy.firstPage = copy.lastPage = 0;
  copy.pageSelector = kWatermarkAllPages;
  copy.fixedPrint = true;
  return copy;
}

// Runs before the annotation is built, so that if building fails the record's destructor can still
// tell the client to let go of its data.
void TakeSwitches(Record& record, const WatermarkParams& params, PDVirtualWatermarkProc proc,
                  void* client_data) {
  record.first = params.firstPage;
  record.last = params.lastPage;
  record.selector = params.pageSelector;
  record.show_on_screen = params.showOnScreen != 0;
  record.show_on_print = params.showOnPrint != 0;
  record.proc = proc;
  record.client_data = client_data;
}

uint16_t AddText(PDDoc doc, WatermarkTextParams* text, WatermarkParams* params,
                 const WatermarkColorValue* highlight, PDVirtualWatermarkProc proc,
                 void* client_data) {
  return Add(doc, [&](Record& record, VirtualWatermarkStore& store) {
    // A missing argument leaves the annotation null, which Add turns into a refusal.
    if (!params || !text) return;
    TakeSwitches(record, *params, proc, client_data);
    const WatermarkParams copy = ScratchParams(*params);
    PDAnnot annot = kCosNullObj;
    PDCDAddWatermarkFromText(ScratchOf(store), text, &copy,
                             {.annot = &annot, .highlight = highlight});
    record.annot = annot;
  });
}

// The page test of drawing: a negative first page lets every page in, a negative last page every
// page from the first on; otherwise the two ends may come in either order. With both negative the
// range holds no page.
bool InRange(const Record& r, int32_t number) {
  if (number < 0 || (r.first < 0 && r.last < 0)) return false;
  // Selectors go by index from 0: the even one lets 0, 2 and 4 in, which are the first, third and
  // fifth pages.
  if (r.selector == kWatermarkEvenIndexes && number % 2 != 0) return false;
  if (r.selector == kWatermarkOddIndexes && number % 2 == 0) return false;
  if (r.first < 0) return true;
  if (r.last < 0) return number >= r.first;
  // First 5 and last 2 let in the indexes 2 to 5.
  return number >= std::min(r.first, r.last) && number <= std::max(r.first, r.last);
}

bool Applies(const Record& r, PDPage page, bool printing) {
  // The client is asked last, so its procedure hears only of pages and modes that its watermark is
  // set for.
  if (!page || !InRange(r, PDPageGetNumber(page))) return false;
  if (!(printing ? r.show_on_print : r.show_on_screen)) return false;
  if (!PDAnnotIsValid(r.annot)) return false;
  if (!r.proc) return true;
  bool answer = false;
  const KSErrorCode error =
      Try([&] { answer = r.proc(page, r.id, r.annot, printing, r.client_data) != 0; });
  // A procedure that raises counts as a no: the watermark is left out and the page goes on without
  // it.
  if (error) LogFailure(PDPageGetDoc(page), error, __LINE__);
  return !error && answer;
}

Vector<std::shared_ptr<Record>> Applying(PDPage page, bool printing) {
  Vector<std::shared_ptr<Record>> found;
  VirtualWatermarkStore* store = page ? Peek(PDPageGetDoc(page)) : nullptr;
  if (!store) return found;
  // A client procedure may change the store; the records stay alive through their holders.
  const Vector<std::shared_ptr<Record>> records = store->records;
  for (const auto& record : records) {
    if (Applies(*record, page, printing)) found.push_back(record);
  }
  return found;
}

// The objects of a printed copy: itself and all it holds (all of them were made for it).
void CollectCopy(CosValue value, HashSet<uint32_t>& seen, Vector<CosObj>& found, int depth) {
  // `seen` ends cycles and repeats among indirect objects, and the depth bounds the recursion:
  // levels 0 to 64 are walked.
  if (depth > kMaxCopyDepth) return;
  if (value.IsIndirect()) {
    if (!seen.insert(CosObjGetID(value.handle())).second) return;
    // Only indirect objects are listed, as a direct one goes with the object that holds it.
    found.push_back(value.handle());
  }
  if (const CosArray array = value.AsArray()) {
    for (const CosValue each : array) CollectCopy(each, seen, found, depth + 1);
  } else if (value.IsDict() || value.IsStream()) {
    // Through /P or /Parent the walk would reach the page and from there the page tree, and
    // DestroyCopy would then take them for parts of the copy.
    for (const CosEntry& entry : CosDict(value).Entries()) {
      // The page and the parent are the document's own.
      if (entry.key == CosName(atoms::P) || entry.key == CosName(atoms::Parent)) continue;
      CollectCopy(entry.value, seen, found, depth + 1);
    }
  }
}

// Destroys a printed copy. An object that the document still uses (a font or an appearance that
// drawing the page holds) stays, and the rest go all the same.
void DestroyCopy(CosObj copy) {
  HashSet<uint32_t> seen;
  // The list is complete before the first object is destroyed, so the walk does not meet objects
  // that are already gone.
  Vector<CosObj> found;
  CollectCopy(copy, seen, found, 0);
  for (const CosObj each : found) Try([&] { CosObjDestroy(each); });
}

// Asked before this code touches a document. If the flag was clear, it is cleared again
// afterwards, so printing does not make the document look edited; if it was set, the user's own
// changes keep it.
bool Unchanged(PDDoc doc) { return (PDDocGetFlags(doc) & kPDDocNeedsSave) == 0; }

void RemovePlacement(PDDoc doc, VirtualWatermarkStore& store) {
  if (!store.placed) return;
  if (store.copies > 0) {
    PDPage page = nullptr;
    Try([&] { page = PDDocAcquirePage(doc, store.placed_page); });
    if (page) {
      const bool unchanged = Unchanged(doc);
      Try([&] {
        // The copies are taken to be the last annotations only while the count is as it was left.
        // With 3 before and 2 copies it must be 5, and index 3 is then removed twice, since the
        // second copy moves down to it.
        if (PDPageGetNumAnnots(page) == store.count_before + store.copies) {
          for (int32_t i = 0; i < store.copies; ++i) PDPageRemoveAnnot(page, store.count_before);
        }
      });
      if (unchanged) PDDocClearFlags(doc, kPDDocNeedsSave);
      PDPageRelease(page);
    }
  }
  store.placed = false;
  store.copies = 0;
}

void WillPrintPage(PDDoc doc, int32_t number, void*, void*) {
  VirtualWatermarkStore* store = Peek(doc);
  if (!store || store->records.empty()) return;
  // A second notification for the same page would otherwise place the copies again.
  if (store->placed && store->placed_page == number) return;
  // The store describes the placement on one page only, so the previous page's copies must come
  // off before its numbers are overwritten.
  RemovePlacement(doc, *store);
  PDPage page = PDDocAcquirePage(doc, number);
  const KSErrorCode error = Try([&] {
    const bool unchanged = Unchanged(doc);
    // Set before the first copy goes on, with `copies` raised after each one, so that after a
    // failure half-way RemovePlacement knows how many were really added.
    store->copies = 0;
    store->placed = true;
    store->placed_page = number;
    store->count_before = PDPageGetNumAnnots(page);
    for (const auto& record : Applying(page, true)) {
      // One copy per record serves the whole job; it is made in the printed document, whose page
      // has to refer to it.
      if (!record->placed) {
        record->placed_annot = record->scratch_owned
                                   ? CopyWithoutPages(record->annot, PDDocGetCosDoc(doc))
                                   : record->annot;
        record->placed = true;
      }
      // The index is the one to add after: with 3 annotations the first copy goes after index 2
      // and becomes 3, and the next becomes 4.
      PDPageAddAnnot(page, store->count_before - 1 + store->copies, record->placed_annot);
      ++store->copies;
    }
    if (unchanged && store->copies > 0) PDDocClearFlags(doc, kPDDocNeedsSave);
  });
  PDPageRelease(page);
  if (error) LogFailure(doc, error, __LINE__);
}

void DidPrintPages(PDDoc doc, int32_t, int32_t, int32_t, void*) {
  VirtualWatermarkStore* store = Peek(doc);
  if (!store || store->records.empty()) return;
  const bool unchanged = Unchanged(doc);
  // Copies come off the page before they are destroyed, so that its annotation list does not refer
  // to objects that are gone.
  RemovePlacement(doc, *store);
  bool destroyed = false;
  for (const auto& record : store->records) {
    if (!record->placed) continue;
    if (record->scratch_owned && CosValue(record->placed_annot).IsDict()) {
      const KSErrorCode error = Try([&] { DestroyCopy(record->placed_annot); });
      if (error) LogFailure(doc, error, __LINE__);
      destroyed = true;
    }
    record->placed = false;
    record->placed_annot = kCosNullObj;
  }
  if (unchanged && destroyed) PDDocClearFlags(doc, kPDDocNeedsSave);
  store->placed = false;
}

// Copies stay on after their page is printed; the next page's notification or the end of the job
// removes them.
void DidPrintPage(PDDoc, int32_t, void*, int32_t, void*) {}

// The "Watermark" annotation handler: its annotations come first in the drawing order.
constexpr uint32_t kWatermarkInfoFlags = 16;

KSAtom GetType(PDAnnotHandler*) { return atoms::Watermark; }

PDAnnotInfoRec* GetInfo(PDAnnotHandler*, PDAnnot, PDPage) {
  // The caller gets this record to keep until it hands it to DeleteInfo, which frees it with the
  // matching KSfree.
  auto* info = static_cast<PDAnnotInfoRec*>(KSmallocOrRaise(sizeof(PDAnnotInfoRec)));
  *info = {};
  info->size = sizeof(PDAnnotInfoRec);
  info->flags = kWatermarkInfoFlags;
  return info;
}

void DeleteInfo(PDAnnotHandler*, PDAnnotInfoRec* info) {
  if (!info) return;
  if (info->size != sizeof(PDAnnotInfoRec)) {
    KSAssertFailed(__FILE__, __LINE__, "info->size == sizeof(PDAnnotInfoRec)");
  }
  KSfree(info);
}

KSBool CanDraw(PDAnnotHandler*, PDAnnot) { return true; }

constinit PDAnnotHandler watermark_handler = {.size = sizeof(PDAnnotHandler),
                                              .GetType = GetType,
                                              .GetAnnotInfo = Guarded<GetInfo>,
                                              .DeleteAnnotInfo = Guarded<DeleteInfo>,
                                              .CanDraw = CanDraw};

}  // namespace

uint16_t PDDocAddVirtualWatermarkFromAnnot(PDDoc doc, CosObj annot, const WatermarkPageRange* range,
                                           KSBool show_on_screen, KSBool show_on_print,
                                           PDVirtualWatermarkProc proc, void* client_data) {
  return Add(doc, [&](Record& record, VirtualWatermarkStore& store) {
    if (!PDAnnotIsValid(annot)) return;
    if (range) {
      record.first = range->firstPage;
      record.last = range->lastPage;
      record.selector = range->pageSelector;
    } else {
      record.first = 0;
      record.last = kWatermarkFirstPage;
      record.selector = kWatermarkAllPages;
    }
    record.show_on_screen = show_on_screen != 0;
    record.show_on_print = show_on_print != 0;
    record.proc = proc;
    record.client_data = client_data;
    // The record keeps this copy only, so it does not depend on the caller's annotation
    // afterwards. Unlike a watermark from text or a page, it is not put on the scratch page.
    record.annot = CopyWithoutPages(annot, PDDocGetCosDoc(ScratchOf(store)));
  });
}

uint16_t PDDocAddVirtualWatermarkFromPage(PDDoc doc, PDPage page, WatermarkParams* params,
                                          PDVirtualWatermarkProc proc, void* client_data) {
  return Add(doc, [&](Record& record, VirtualWatermarkStore& store) {
    if (!params || !page) return;
    TakeSwitches(record, *params, proc, client_data);
    const PDDoc source = PDPageGetDoc(page);
    // Taking over a page may mark its document as changed. The flag is put back before the error
    // is raised again, so a failure does not leave it set either.
    const bool unchanged = Unchanged(source);
    const WatermarkParams copy = ScratchParams(*params);
    PDAnnot annot = kCosNullObj;
    const KSErrorCode error =
        Try([&] { PDCDAddWatermarkFromPage(ScratchOf(store), page, &copy, {.annot = &annot}); });
    if (unchanged) PDDocClearFlags(source, kPDDocNeedsSave);
    RaiseIfError(error);
    record.annot = annot;
  });
}

uint16_t PDDocAddVirtualWatermarkFromPageAsking(PDDoc doc, PDPage page, WatermarkParams* params,
                                                PDVirtualWatermarkProc proc, void* client_data) {
  if (page) {
    // The source document is asked, not the one that gets the watermark. As this runs outside Add,
    // a refusal raises to the caller instead of coming back as kNone; a null page goes on and gets
    // kNone.
    Require(PDDocPermRequest(PDPageGetDoc(page), kPDPermObjDoc, kPDPermOpCopy, nullptr) ==
                kPDPermGranted,
            kErrNotPermitted);
  }
  return PDDocAddVirtualWatermarkFromPage(doc, page, params, proc, client_data);
}

uint16_t PDDocAddVirtualWatermarkFromText(PDDoc doc, WatermarkTextParams* text,
                                          WatermarkParams* params, PDVirtualWatermarkProc proc,
                                          void* client_data) {
  return AddText(doc, text, params, nullptr, proc, client_data);
}

uint16_t PDDocAddVirtualWatermarkFromTextHighlight(PDDoc doc, WatermarkTextParams* text,
                                                   WatermarkParams* params,
                                                   const WatermarkColorValue* highlight,
                                                   PDVirtualWatermarkProc proc, void* client_data) {
  return AddText(doc, text, params, highlight, proc, client_data);
}

KSBool PDDocRemoveVirtualWatermark(PDDoc doc, uint32_t id) {
  VirtualWatermarkStore* store = Peek(doc);
  if (!store) return false;
  // Only the low 16 bits count, the width of a record's id: 0x10005 finds watermark 5.
  const auto found = std::find_if(store->records.begin(), store->records.end(),
                                  [&](const auto& r) { return r->id == (id & 0xFFFF); });
  if (found == store->records.end()) return false;
  store->records.erase(found);
  Broadcast(kPDVirtualWatermarksDidChange, doc);
  // The change is already announced, so the empty store goes without a second broadcast.
  if (store->records.empty()) Free(doc, false);
  return true;
}

// One broadcast covers all the records, and there is none if the document had no watermarks.
void PDDocRemoveAllVirtualWatermarks(PDDoc doc) { Free(doc, true); }

KSBool PDDocHasUnplacedVirtualWatermarks(PDDoc doc) {
  const VirtualWatermarkStore* store = Peek(doc);
  // `placed` is also set for a page on which no watermark applied, so this is about the page being
  // prepared, not about copies being there.
  return store && !store->records.empty() && !store->placed;
}

CosObj PDDocGetVirtualWatermarkAnnot(PDDoc doc, uint32_t id) {
  if (const VirtualWatermarkStore* store = Peek(doc)) {
    for (const auto& record : store->records) {
      // The annotation lives in the scratch document, so it must not be used once the store is
      // gone.
      if (record->id == (id & 0xFFFF)) return record->annot;
    }
  }
  return kCosNullObj;
}

int32_t PDPageGetNumAnnotsWithVirtualWatermarks(PDPage page) {
  // The client procedures are asked again at each call, so this count and the indexes below agree
  // only while their answers stay the same.
  return PDPageGetNumAnnots(page) + static_cast<int32_t>(Applying(page, false).size());
}

PDAnnot PDPageGetAnnotWithVirtualWatermarks(PDPage page, int32_t index) {
  const int32_t count = PDPageGetNumAnnots(page);
  // The page's own annotations come first: with 3 of them, index 4 is the second watermark that
  // applies. Past the end the answer is null.
  if (index < count) return PDPageGetAnnot(page, index);
  const auto applying = Applying(page, false);
  const size_t at = static_cast<size_t>(index - count);
  return at < applying.size() ? applying[at]->annot : kCosNullObj;
}

Vector<CosDict> VirtualWatermarksToDraw(PDPage page, bool printing) {
  Vector<CosDict> annots;
  const VirtualWatermarkStore* store = page ? Peek(PDPageGetDoc(page)) : nullptr;
  // A copy placed on the page being printed is drawn as one of the page's own annotations.
  const bool placed_here =
      printing && store && store->placed && store->placed_page == PDPageGetNumber(page);
  for (const auto& record : Applying(page, printing)) {
    // Both tests are needed: record->placed stays true for the whole job, while placed_here is
    // about this page.
    if (!(placed_here && record->placed)) annots.push_back(CosDict(record->annot));
  }
  return annots;
}

bool HasVirtualWatermarks(PDDoc doc) {
  const VirtualWatermarkStore* store = Peek(doc);
  return store && !store->records.empty();
}

ZOLF_STARTUP_CODE void RegisterWatermarkServices() {
  PDRegisterAnnotHandler(&watermark_handler);
  Subscribe(kPDDocDidPrintPages, &DidPrintPages);
  Subscribe(kPDDocWillPrintPage, &WillPrintPage);
  Subscribe(kPDDocDidPrintPage, &DidPrintPage);
}

// Mirrors the subscriptions made at startup; one added there needs its counterpart here.
ZOLF_SHUTDOWN_CODE void UnregisterWatermarkServices() {
  Unsubscribe(kPDDocDidPrintPages, &DidPrintPages);
  Unsubscribe(kPDDocWillPrintPage, &WillPrintPage);
  Unsubscribe(kPDDocDidPrintPage, &DidPrintPage);
}

}  // namespace zolf
