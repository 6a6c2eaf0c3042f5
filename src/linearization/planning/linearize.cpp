#include "linearization/planning/linearize.h"

#include "cos/objects/document_access.h"
#include "cos/writing/linearized/saver.h"
#include "document/document.h"
#include "interactive/navigation/threads.h"
#include "linearization/planning/attribution.h"
#include "linearization/planning/content_pieces.h"
#include "linearization/planning/document_changes.h"
#include "linearization/planning/numerators.h"
#include "runtime/error.h"
#include "values/progress.h"
#include "zolf/bookmark.h"

namespace zolf {
namespace {

struct ClientFlag {
  static constexpr Layer kLayer = Layer::kDocument;
  uint16_t value = 0;
};

// One bar for two phases: sorting the objects, then reading the pages' contents.
class PDLinMonitor {
 public:
  PDLinMonitor(const PDDocSaveParams& params, uint64_t objects, uint64_t pages)
      : monitor_(params.progress, params.progressData, params.cancel, params.cancelData,
                 kErrCosSaveCanceled),
        objects_end_(objects * kObjectWork),
        total_(objects_end_ + pages * kPageWork) {
    monitor_.BeginOperation();
    monitor_.SetTextFromCode(kMsgLinearizing);
    monitor_.SetDuration(kDuration);
  }

  void ObjectDone() { Report(std::min(done_ + kObjectWork, objects_end_)); }
  // Objects that no walk meets still count, so the bar moves on to the end of their part.
  void ObjectsDone() { Report(objects_end_); }
  void PageDone() { Report(std::min(done_ + kPageWork, total_)); }
  // Raises what the host's end report raises.
  void End() { monitor_.EndOperation(); }

 private:
  static constexpr uint32_t kDuration = 512;
  static constexpr uint64_t kObjectWork = 4;
  static constexpr uint64_t kPageWork = 8;

  void Report(uint64_t done) {
    done_ = done;
    monitor_.SetCurrValue(static_cast<uint32_t>(done * kDuration / total_));
  }

  KSProgressMonitorC monitor_;
  const uint64_t objects_end_;
  const uint64_t total_;
  uint64_t done_ = 0;
};

LinCompression CompressionFor(PDSaveFlags2 flags) {
  if (flags & kPDSaveCompressStructureOnly) return LinCompression::kStructureOnly;
  return flags & kPDSaveCompressed ? LinCompression::kAll : LinCompression::kNone;
}

// A trap network is valid only for the content streams that it was made from.
bool MayCutContents(PDDoc doc, CosDict page) {
  const CosArray annots = page.FindArray(atoms::Annots);
  return PDDocGetClientFlag(doc) == 0 &&
         !annots[annots.size() - 1].AsDict().HasName(atoms::Subtype, atoms::TrapNet);
}

}  // namespace

void PDDocBuildLinearizationPlan(PDDoc doc, const PDDocSaveParams& params,
                                 CosSaveRequest& request) {
  const CosDict catalog = doc->catalog;
  const Vector<CosDict> pages = PushDownPageAttributes(catalog);
  Require(!pages.empty(), kErrBadPageTreeNode);
  PDLinMonitor monitor(params, CosDocGetObjNumCount(doc->cos), pages.size());

  // The outline's hint table needs the root to be an object of its own, which this makes it.
  if (catalog.FindDict(atoms::Outlines)) PDDocGetBookmarkRoot(doc);
  RemoveDeadDestinations(catalog, pages);
  PDDocThreadsSetBeadThreads(doc);
  if (PDDocThreadsNeedPageBeads(doc)) PDDocThreadsAddPageBeads(doc);
  if (MayCutContents(doc, pages.front())) {
    SplitContents(pages.front(), /*may_use_lzw=*/!(params.flags2 & kPDSaveKeepLZW));
  }

  LinC plan = AttributeObjects(doc->cos, pages, [&] { monitor.ObjectDone(); });
  monitor.ObjectsDone();
  plan.compression = CompressionFor(params.flags2);
  CosObjSet shared;
  for (const LinPage& page : std::span(plan.pages).subspan(1)) {
    for (const LinSORefRec& reference : page.references) shared.insert(reference.obj);
  }
  SharedNumerators numerators;
  numerators.OrderFirstPage(pages.front(), plan.pages.front(), shared);
  monitor.PageDone();
  for (size_t i = 1; i < pages.size(); ++i) {
    numerators.SetNumerators(pages[i], plan.pages[i].references);
    monitor.PageDone();
  }
  UseLinearizedSaver(request, std::move(plan));
  monitor.End();
}

uint16_t PDDocGetClientFlag(PDDoc doc) { return Checked(doc).slots.Get<ClientFlag>().value; }

void PDDocSetClientFlag(PDDoc doc, uint16_t flag) {
  Checked(doc).slots.Get<ClientFlag>().value = flag;
}

}  // namespace zolf
