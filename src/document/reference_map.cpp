#include "document/reference_map.h"

#include <algorithm>

#include "cos/graph/resource_enumerator.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "document/progress.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

// For each object's number, the page on which each reference to it was met.
using References = HashMap<uint32_t, Vector<int32_t>>;

// Where the form's default resources are met: on no page, so that no page's change drops them.
constexpr int32_t kNoPage = -1;

class ReferenceMapEnumerator final : public CosResourceEnumerator {
  using Base = CosResourceEnumerator;

 public:
  // `before` is the number of the page walked before the first one met.
  ReferenceMapEnumerator(References& references, ProgressOperation* progress,
                         int32_t before = kNoPage)
      : references_(references), progress_(progress), page_(before) {}

  void EnumPage(CosDict page) override {
    if (progress_) progress_->Set(std::max(page_, 0));
    // A page that its /Parent chain does not place, in a damaged tree, is the one after the page
    // walked before it, as the walk follows the tree: the other pages' references still count.
    const int32_t next = page_ + 1;
    const KSErrorCode error = Try([&] { page_ = PDPageTreeIndexOfPage(page); });
    if (error == kErrBadPageTreeNode) {
      page_ = next;
    } else if (error) {
      Raise(error);
    }
    Base::EnumPage(page);
  }

 private:
  // Records a reference to `object` from the object being visited, if any: the pages and the
  // form's default resources themselves are referred to by nothing that is walked.
  void Entered(CosValue object) override {
    if (depth_++ > 0 && object.IsIndirect() && object) {
      references_[CosObjGetID(object)].push_back(page_);
    }
  }
  void Left() override { --depth_; }

  References& references_;
  ProgressOperation* const progress_;
  int32_t page_;
  int32_t depth_ = 0;
};

class ReferenceMap {
 public:
  static constexpr Layer kLayer = Layer::kDocument;

  ReferenceMap(PDDoc doc, References references) : doc_(doc), references_(std::move(references)) {
    Subscribe(kPDPageContentsDidChangeEx, OnContentsChanged, this);
  }
  ~ReferenceMap() { Unsubscribe(kPDPageContentsDidChangeEx, OnContentsChanged, this); }

  size_t Count(uint32_t number) const {
    const auto found = references_.find(number);
    return found == references_.end() ? 0 : found->second.size();
  }

 private:
  static void OnContentsChanged(PDPage page, KSBool /*invalidate*/, void* self) {
    auto& map = *static_cast<ReferenceMap*>(self);
    if (page->doc != map.doc_) return;
    for (auto& entry : map.references_) std::erase(entry.second, page->number);
    ReferenceMapEnumerator(map.references_, nullptr, page->number - 1).EnumPage(page->dict);
  }

  const PDDoc doc_;
  References references_;
};

}  // namespace

void PDDocBuildReferenceMap(PDDoc doc, KSProgressMonitor monitor, void* monitor_data) {
  if (PDDocGetReferenceMapState(doc)) return;
  ProgressOperation progress(monitor, monitor_data, PDDocGetNumPages(doc));
  References references;
  ReferenceMapEnumerator(references, &progress).EnumDocument(doc->cos);
  // A map whose end report fails is not kept, so the next call builds it again.
  progress.End();
  doc->slots.Get<ReferenceMap>(doc, std::move(references));
}

uint32_t PDDocGetReferenceMapState(PDDoc doc) {
  return Checked(doc).slots.Find<ReferenceMap>() != nullptr;
}

uint32_t PDDocCountReferences(PDDoc doc, uint32_t object_number) {
  const ReferenceMap* map = Checked(doc).slots.Find<ReferenceMap>();
  return map ? static_cast<uint32_t>(map->Count(object_number)) : 0;
}

}  // namespace zolf
