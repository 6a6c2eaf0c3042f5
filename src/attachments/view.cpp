// How a portfolio is shown: the collection's /View and /Split read into a view record.
#include <algorithm>
#include <cstring>

#include "attachments/embedded_file.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::attachments {
constexpr uint64_t kSmallestViewRecord = 25;

namespace {

void ReadSplit(CosValue split, PDCollectionViewData& view) {
  view.splitKind = kPDCollectionSplitNotSet;
  view.splitPosition = -1;
  if (!split.IsDict()) return;
  const CosDict dict(split);
  if (const auto direction = dict.FindName(Intern("Direction"))) {
    if (*direction == Intern("H")) view.splitKind = kPDCollectionSplitHorizontal;
    if (*direction == Intern("V")) view.splitKind = kPDCollectionSplitVertical;
    if (*direction == Intern("N")) view.splitKind = kPDCollectionSplitNone;
  }
  if (const auto position = dict.Get(Intern("Position")).AsInt()) {
    view.splitPosition = std::clamp(*position, 0, 100);
  }
}

void Normalize(PDCollectionViewData& view) {
  if (view.splitKind == kPDCollectionSplitNotSet) {
    if (view.viewKind == kPDCollectionViewTiles) view.splitKind = kPDCollectionSplitVertical;
    if (view.viewKind == kPDCollectionViewDetails) view.splitKind = kPDCollectionSplitHorizontal;
    if (view.viewKind == kPDCollectionViewNavigator) {
      view.splitKind = kPDCollectionSplitNone;
      view.splitPosition = -1;
    }
  }
  if (view.splitKind == kPDCollectionSplitHorizontal ||
      view.splitKind == kPDCollectionSplitVertical) {
    if (view.splitPosition == 0) {
      view.splitKind = kPDCollectionSplitHidden;
    } else if (view.splitPosition >= 100) {
      view.splitKind = kPDCollectionSplitNone;
    }
  }
  if (view.splitKind == kPDCollectionSplitNone || view.splitKind == kPDCollectionSplitHidden) {
    view.splitPosition = -1;
  }
}

}  // namespace

void ReadView(CosDict collection, PDCollectionViewData& view) {
  view.viewKind = kPDCollectionViewDetails;
  view.navigator = CosNewNull();
  const auto kind = collection.FindName(K().view);
  if (kind && *kind == Intern("H")) {
    view.navigator = collection.Get(Intern("Navigator"));
    view.viewKind =
        CosValue(view.navigator).IsDict() ? kPDCollectionViewNavigator : kPDCollectionViewTiles;
    view.splitKind = kPDCollectionSplitHidden;
    view.splitPosition = -1;
    return;
  }
  if (kind && *kind == Intern("T")) view.viewKind = kPDCollectionViewTiles;
  // Without a player a custom view falls back to tiles.
  if (kind && *kind == Intern("C")) view.viewKind = kPDCollectionViewTiles;
  ReadSplit(collection.Get(K().split), view);
  Normalize(view);
}

}  // namespace zolf::attachments

using namespace zolf;

void PDCollectionGetViewData(PDCollection collection, PDCollectionViewData* view) {
  Guard([&] {
    Require(view != nullptr && view->size >= attachments::kSmallestViewRecord &&
            view->size <= sizeof(PDCollectionViewData));
    Require(CosValue(collection).IsDict());
    PDCollectionViewData read = {};
    read.size = view->size;
    attachments::ReadView(CosDict(collection), read);
    std::memcpy(view, &read, view->size);
  });
}
