// Deleting pages.
#include <algorithm>

#include "cos/objects/object_services.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/labels/ranges.h"
#include "document/pages/page_change.h"
#include "document/pages/page_edit.h"
#include "document/pages/page_tree_edit.h"
#include "document/pages/thumbnail.h"
#include "document/progress.h"
#include "document/purge.h"
#include "document/security/access.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

// Whoever may spawn pages from a form's templates may also delete those.
bool MayDelete(PDDoc doc, int32_t first, int32_t last) {
  // This right settles the matter without a look at the range, which the caller still has to
  // check.
  if (IsPermitted(doc, kPDPermObjPage, kPDPermOpDelete)) return true;
  if (!IsPermitted(doc, kPDPermObjForm, kPDPermOpSpawnTemplate)) return false;
  const PageRange range = PDDocCheckPageRange(doc, first, last);
  for (int32_t number = range.first; number <= range.last; ++number) {
    // One page that did not come from a template refuses the whole range, before anything is
    // deleted.
    if (!PDPageTreeGetPageObj(doc, number).Has(atoms::TemplateInstantiated)) return false;
  }
  return true;
}

// Deletes one range and skips the pages that are held. An object serves a single Run, since
// `kept_` is not set back. It asks for no permission and does not check the range; that is left to
// the callers.
class PageDeleter {
 public:
  PageDeleter(PDDoc doc, bool moves_labels) : doc_(doc), moves_labels_(moves_labels) {}

  void Run(PageRange range, KSProgressMonitor monitor, void* monitor_data) {
    // Taken while the pages are still there, because the closing notice names the old count as its
    // end.
    const int32_t old_count = PDDocGetNumPages(doc_);
    PDDocResetLinearizedReader(doc_);
    document_hooks::free_merged_font_data(doc_);
    NoteContentRemoved(doc_);
    NotifyWillChangePages(doc_, kPDPagesDeleted, range);
    Broadcast(kPDDocWillDeletePages, doc_, range.first, range.last);

    const KSErrorCode error = Try([&] {
      // A single page is deleted without a monitor.
      ProgressOperation progress(range.count() > 1 ? monitor : nullptr, monitor_data,
                                 range.count());
      PurgeDrawingCaches(doc_);
      PDDocFreeThumbs(doc_, 0);
      DeleteUnheldPages(range, progress);
      progress.End();
    });

    Broadcast(kPDDocDidDeletePages, doc_, range.first, range.last, error);
    NotifyDidChangePages(doc_, kPDPagesDeleted, {range.first, old_count}, error);
    NotifyWordFinders(doc_, kPDPagesDeleted, range, error);
    // A held page wins over any other error. The pages that were not held are gone by then, so
    // kErrPagesInUse does not mean that nothing changed.
    RaiseIfError(kept_ > 0 ? kErrPagesInUse : error);
  }

 private:
  // The pages between two that are held go in one step, so that the work is linear. A monitor
  // hears of each page once it is gone, so that one that raises stops the deletion there.
  void DeleteUnheldPages(PageRange range, ProgressOperation& progress) {
    const int32_t most = progress.monitor() ? 1 : INT32_MAX;
    for (int32_t left = range.count(); left > 0;) {
      // Deleted pages pull later ones down, so the next page to handle lies just past those kept.
      // For the range 2 to 6 with page 4 held, 2 and 3 go first; the held page is now 2 and is
      // kept; then two pages go from 3 on, which were 5 and 6.
      const int32_t first = range.first + kept_;
      // The run ends before the next held page, and is 0 when `first` itself is held.
      const int32_t run =
          std::min({left, most, doc_->page_cache.NextHeld(first).value_or(INT32_MAX) - first});
      if (run > 0) {
        DeleteRun(first, run);
      } else {
        ++kept_;
      }
      // A held page counts as one step, so `left` falls in each round and the progress still adds
      // up to the whole range.
      for (int32_t handled = std::max(run, 1); handled > 0; --handled, --left) progress.Advance();
    }
  }

  void DeleteRun(int32_t first, int32_t count) {
    // This and the next call name the pages by their old numbers, so they must come before the
    // tree loses them.
    document_hooks::detach_structure(doc_, first, count);
    document_hooks::drop_page_contents(doc_, first, first + count - 1);
    const Vector<CosDict> removed = PDPageTreeRemovePages(doc_, first, count);
    // With 2 pages deleted from 3 on, page 2 keeps its number, 3 and 4 get kNoPage, and 5 becomes
    // 3. The next search for a held page relies on these numbers.
    doc_->page_cache.Renumber([&](PDPage page) {
      if (page->number < first) return page->number;
      return page->number < first + count ? kNoPage : page->number - count;
    });
    // Links to a deleted page must not keep it in the file. One that a caller acquired stays.
    for (const CosDict page : removed) {
      if (!CosObjIsAcquired(page)) CosObjDestroy(page);
    }
    if (moves_labels_) UpdateLabelsAfterDeletion(doc_, first, count);
  }

  const PDDoc doc_;
  const bool moves_labels_;
  int32_t kept_ = 0;
};

}  // namespace

void UndoInsertion(PDDoc doc, PageRange pages) {
  // The labels stay untouched here. A page of the insertion that is held raises kErrPagesInUse, as
  // in any deletion.
  PageDeleter(doc, /*moves_labels=*/false).Run(pages, nullptr, nullptr);
}

// Asks for no permission, unlike PDDocDeletePages.
void DeleteOwnPages(PDDoc doc, int32_t first, int32_t last) {
  PageDeleter(&Checked(doc), /*moves_labels=*/true)
      .Run(PDDocCheckPageRange(doc, first, last), nullptr, nullptr);
}

}  // namespace zolf

void PDDocDeletePages(PDDoc doc, int32_t first, int32_t last, KSProgressMonitor monitor,
                      void* monitor_data) {
  Guard([&] {
    Require(MayDelete(&Checked(doc), first, last), kErrNotPermitted);
    PageDeleter(doc, /*moves_labels=*/true)
        .Run(PDDocCheckPageRange(doc, first, last), monitor, monitor_data);
  });
}
