#include "structure/point_set.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf {

// A k-d tree kept in an array: the middle node of a range splits the others along its axis.
class CPointDataSet : public KSAlloc {
 public:
  explicit CPointDataSet(std::span<const PDPointDataRec> records)
      : records_(records.begin(), records.end()) {
    for (const PDPointDataRec& record : records_) {
      if (!record.destroyProc) {
        KSAssertFailed(__FILE__, __LINE__, "mPDPointData.destroyProc != NULL");
      }
      nodes_.push_back({&record});
    }
    Build(nodes_);
  }

  ~CPointDataSet() {
    for (const PDPointDataRec& record : records_) {
      if (record.destroyProc) Try([&] { record.destroyProc(record.clientData); });
    }
  }

  const PDPointDataRec& FindNearest(KSFixedPoint position) const {
    Require(!nodes_.empty(), kErrInternal);
    Candidate best = {std::numeric_limits<double>::infinity(), nullptr};
    Search(nodes_, position, best);
    return *best.second;
  }

 private:
  using Axis = KSFixed KSFixedPoint::*;
  struct Node {
    const PDPointDataRec* record;
    Axis axis = &KSFixedPoint::v;
  };
  // By the square of the distance, and then by the order of the records.
  using Candidate = std::pair<double, const PDPointDataRec*>;

  static double Offset(KSFixedPoint position, const Node& node, Axis axis) {
    return static_cast<double>(position.*axis) - node.record->point.*axis;
  }

  static void Build(std::span<Node> nodes) {
    if (nodes.size() < 2) return;
    const auto along = [](Axis axis) {
      return [axis](const Node& a, const Node& b) { return Offset(a.record->point, b, axis) < 0; };
    };
    const auto spread = [&](Axis axis) {
      const auto [low, high] = std::minmax_element(nodes.begin(), nodes.end(), along(axis));
      return Offset(high->record->point, *low, axis);
    };
    const Axis axis =
        spread(&KSFixedPoint::h) > spread(&KSFixedPoint::v) ? &KSFixedPoint::h : &KSFixedPoint::v;
    const size_t middle = nodes.size() / 2;
    std::nth_element(nodes.begin(), nodes.begin() + middle, nodes.end(), along(axis));
    nodes[middle].axis = axis;
    Build(nodes.first(middle));
    Build(nodes.subspan(middle + 1));
  }

  static void Search(std::span<const Node> nodes, KSFixedPoint position, Candidate& best) {
    if (nodes.empty()) return;
    const size_t middle = nodes.size() / 2;
    const Node& node = nodes[middle];
    const double x = Offset(position, node, &KSFixedPoint::h);
    const double y = Offset(position, node, &KSFixedPoint::v);
    best = std::min(best, Candidate(x * x + y * y, node.record));

    const double beyond = Offset(position, node, node.axis);
    const std::span<const Node> lower = nodes.first(middle);
    const std::span<const Node> upper = nodes.subspan(middle + 1);
    Search(beyond < 0 ? lower : upper, position, best);
    if (beyond * beyond <= best.first) Search(beyond < 0 ? upper : lower, position, best);
  }

  const Vector<PDPointDataRec> records_;
  Vector<Node> nodes_;
};

CPointDataSet* PDPointDataSetNew(const PDPointDataRec* records, uint64_t count) {
  if (!records) KSAssertFailed(__FILE__, __LINE__, "pPDPointData != NULL");
  Require(!records || count > 0);
  return new CPointDataSet(std::span(records, records ? count : 0));
}

PDPointDataRec PDPointDataSetFindNearest(CPointDataSet* set, KSFixedPoint position) {
  if (set) return set->FindNearest(position);
  KSAssertFailed(__FILE__, __LINE__, "pdPointDataSet != NULL");
  return {};
}

void PDPointDataSetDestroy(CPointDataSet* set) {
  if (!set) KSAssertFailed(__FILE__, __LINE__, "pdPointDataSet != NULL");
  delete set;
}

}  // namespace zolf
