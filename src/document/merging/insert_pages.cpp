// Inserting copies of another document's pages.
#include <algorithm>

#include "cos/objects/version.h"
#include "cos/reading/document_file.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/labels/ranges.h"
#include "document/merging/document_data.h"
#include "document/pages/page_change.h"
#include "document/pages/page_edit.h"
#include "document/pages/page_tree_edit.h"
#include "document/progress.h"
#include "document/security/access.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr int32_t kPreparationSteps = 3;
constexpr size_t kFontCacheBytesToPurge = 32767;

PageRange SourceRange(PDDoc source, int32_t first, int32_t count, uint16_t flags) {
  if (flags & PDInsertFlagAll) first = kPDAllPages;
  int64_t last = 0;
  if (count >= 0) last = std::min<int64_t>(int64_t{first} + count - 1, INT32_MAX);
  if (count == kPDAllPages) last = kPDLastPage;
  return PDDocCheckPageRange(source, first,
                             static_cast<int32_t>(std::max<int64_t>(last, INT32_MIN)));
}

int32_t Duration(int32_t page_count, uint16_t flags) {
  const int64_t steps = int64_t{page_count} + kPreparationSteps + 1 +
                        ((flags & PDInsertFlagBookmarks) != 0) +
                        ((flags & PDInsertFlagThreads) != 0) + (flags & PDInsertFlagAll ? 2 : 0);
  return static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX));
}

class PageInserter {
 public:
  PageInserter(PDDoc doc, int32_t after, PDDoc source, PageRange pages, uint16_t flags,
               ProgressOperation& progress, Canceller cancelled)
      : doc_(doc),
        flags_(flags),
        old_count_(PDDocGetNumPages(doc)),
        old_thread_count_(doc->catalog.FindArray(atoms::Threads).size()),
        merge_(doc, source, pages, after + 1),
        progress_(progress),
        cancelled_(cancelled) {
    merge_.whole_document = flags & PDInsertFlagAll;
    merge_.appends_whole_document = merge_.whole_document && after == old_count_ - 1;
  }

  void Run() {
    const int32_t after = merge_.first_page - 1;
    PDDocInsertPagesExRec insertion = {
        .size = sizeof insertion,
        .destDoc = doc_,
        .insertAfter = after,
        .sourceDoc = flags_ & PDInsertFlagReportTarget ? doc_ : merge_.source,
        .fromPage = merge_.source_pages.first,
        .toPage = merge_.source_pages.last,
        .flags = static_cast<uint16_t>(flags_ & ~PDInsertFlagReportTarget)};
    NotifyWillInsertPages(insertion);

    const KSErrorCode error = Insert();

    const int32_t inserted = PDDocGetNumPages(doc_) - old_count_;
    insertion.toPage = insertion.fromPage + inserted - 1;
    insertion.error = error;
    NotifyDidInsertPages(insertion);
    // Listeners hear of every page copied, also when a failure took them out again.
    NotifyDidChangePages(doc_, kPDPagesInserted, {after, old_count_ + copied()}, error);
    NotifyWordFinders(doc_, kPDPagesInserted, {after + 1, after + inserted}, error);
    Broadcast(kPDDocDidChangeThumbs, doc_);
    RaiseIfError(error);
  }

 private:
  int32_t copied() const { return static_cast<int32_t>(merge_.pages.size()); }

  KSErrorCode Insert() {
    KSErrorCode error = Try([&] {
      for (int32_t step = 0; step < kPreparationSteps; ++step) progress_.Advance();
      CopyPages();
      CopyDocumentData();
    });
    // The merge of the new pages reports to the same monitor, as an operation of its own.
    const KSProgressMonitor monitor = progress_.monitor();
    void* const monitor_data = progress_.data();
    // A monitor that fails the end of the copy fails the insertion as the copy itself would.
    const KSErrorCode end_error = Try([&] { progress_.End(); });
    if (!error) error = end_error;
    if (error) {
      // The insertion is undone, so nothing untagged came in: the document's MarkInfo stays as
      // it was, and a tagged document is not marked untagged for pages it does not hold.
      document_hooks::free_merged_font_data(doc_);
      return Try([&] { Undo(); }) ? kErrRecoveryFailed : error;
    }

    // From here on the pages stay, so each step runs even if another has failed.
    if (!doc_->is_scratch) TryStep([&] { document_hooks::merge_structure(merge_); });
    TryStep([&] { PDMergeApplyRenames(merge_, renames_); });
    TryStep([&] {
      document_hooks::merge_page_font_subsets(doc_, merge_.first_page, copied(), monitor,
                                              monitor_data, nullptr, nullptr);
    });
    // A bookmark or thread copy that failed leaves the labels where they were, since the
    // caller is told that the insertion did not go through whole.
    if (!late_error_) late_error_ = copy_error_;
    if (!late_error_) {
      TryStep([&] { UpdateLabelsAfterInsertion(doc_, merge_.first_page - 1, copied()); });
    }
    TryStep([&] { PDMergeMarkInfo(merge_); });
    return late_error_;
  }

  // Runs a step whose failure is reported at the end; the first failure is the one reported.
  template <typename Step>
  void TryStep(Step step) {
    if (const KSErrorCode error = Try(step); error && !late_error_) late_error_ = error;
  }

  // Runs a copy of bookmarks or threads, whose failure leaves the pages in place; of two
  // failures, the later is reported.
  template <typename Step>
  void TryCopy(Step step) {
    if (const KSErrorCode error = Try(step)) copy_error_ = error;
  }

  // The tree takes all the copies at once. So it is balanced once, and a source that is the
  // destination stays as it is while it is read.
  void CopyPages() {
    Vector<InheritedAttributes> attributes;
    const PageRange range = merge_.source_pages;
    for (int32_t number = range.first; number <= range.last; ++number) {
      const CosDict page = PDPageTreeGetPageObj(merge_.source, number);
      if (!page && CosDocWasRebuilt(merge_.source->cos)) continue;
      const CosDict copy = merge_.CopyPage(page);
      const CosValue resources = attributes.emplace_back(page).resources();
      if (!copy.Has(atoms::Resources)) copy.Put(atoms::Resources, merge_.Copy(resources));
      merge_.pages.push_back(copy);
      merge_.source_pages.last = number;
      progress_.Set(kPreparationSteps + copied() - 1);
      if (cancelled_()) break;
    }
    if (merge_.pages.empty()) return;

    if (merge_.destination_was_empty && attributes.front().media_box()) {
      doc_->pages.Put(atoms::MediaBox, CopyBox(doc_->cos, attributes.front().media_box()));
    }
    PDPageTreeInsertPages(doc_, merge_.first_page, merge_.pages);
    in_tree_ = true;
    ShiftCachedPages(doc_, merge_.first_page, copied());
    for (size_t i = 0; i < attributes.size(); ++i) attributes[i].ApplyGeometry(merge_.pages[i]);
  }

  void CopyDocumentData() {
    document_hooks::merge_layers(merge_);
    if (flags_ & PDInsertFlagBookmarks) {
      TryCopy([&] { document_hooks::copy_bookmarks(merge_); });
      progress_.Advance();
    }
    if (flags_ & PDInsertFlagThreads) {
      TryCopy([&] { PDMergeCopyThreads(merge_); });
      progress_.Advance();
    }
    if (merge_.whole_document) renames_ = PDMergeNamedDests(merge_);
    if (merge_.destination_was_empty) {
      PDMergeInfo(merge_);
      progress_.Advance();
    }
    merge_.ResolvePageReferences();
    progress_.Advance();
    CosDocRaiseVersion(doc_->cos, CosDocGetVersionPacked(merge_.source->cos));
    document_hooks::purge_font_cache(doc_, kFontCacheBytesToPurge);
  }

  void Undo() {
    if (in_tree_) UndoInsertion(doc_, {merge_.first_page, merge_.first_page + copied() - 1});
    if (merge_.copied_outline) document_hooks::discard_copied_bookmarks(merge_);
    const CosArray threads = doc_->catalog.FindArray(atoms::Threads);
    if (threads.size() > old_thread_count_) {
      threads.Resize(old_thread_count_);
      if (threads.empty()) doc_->catalog.Remove(atoms::Threads);
    }
  }

  const PDDoc doc_;
  const uint16_t flags_;
  const int32_t old_count_;
  const int32_t old_thread_count_;
  MergeRecord merge_;
  ProgressOperation& progress_;
  const Canceller cancelled_;
  PDMergeRenames renames_;
  bool in_tree_ = false;
  KSErrorCode copy_error_ = kNoError;
  KSErrorCode late_error_ = kNoError;
};

}  // namespace
}  // namespace zolf

void PDDocInsertPages(PDDoc doc, int32_t after, PDDoc source, int32_t first, int32_t count,
                      uint16_t flags, KSProgressMonitor monitor, void* monitor_data,
                      KSCancelProc cancel, void* cancel_data) {
  Guard([&] {
    PDDocResetLinearizedReader(&Checked(doc));
    PDDocResetLinearizedReader(&Checked(source));
    PDDocRequirePermission(doc, kPDPermObjPage, kPDPermOpInsert);
    CheckMergeSource(doc, source);
    const PageRange pages = SourceRange(source, first, count, flags);
    after = CheckInsertionPoint(doc, after);
    CheckTemporarySpace(source, pages.count());

    if (flags & PDInsertFlagAll) flags |= PDInsertFlagBookmarks;
    if (document_hooks::index_fonts_before_insertion(doc, monitor, monitor_data, cancel,
                                                     cancel_data))
      return;
    ProgressOperation progress(monitor, monitor_data, Duration(pages.count(), flags));
    PageInserter(doc, after, source, pages, flags, progress, {cancel, cancel_data}).Run();
  });
}
