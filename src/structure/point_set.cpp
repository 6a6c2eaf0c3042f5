/*
 * Answers nearest-point queries over a fixed set of client records. The constructor copies the
 * records, and Build splits them recursively into a tree of rectangles, with pointers to the
 * records in the cells at the bottom. FindNearest descends first into the half that holds the
 * position, then into the other half only where a nearer point could lie. The records do not
 * change after construction, which keeps those pointers valid until the destructor hands each
 * clientData to its destroyProc.
 */
#include "structure/point_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf {

// A k-d tree: cells of a few points, split at the median of the coordinate that varies most.
class CPointDataSet : public KSAlloc {
 public:
  explicit CPointDataSet(std::span<const PDPointDataRec> records)
      : records_(records.begin(), records.end()) {
    for (const PDPointDataRec& record : records_) {
      if (!record.destroyProc) {
        KSAssertFailed(__FILE__, __LINE__, "mPDPointData.destroyProc != NULL");
      }
    }
    // Without records root_ stays null, which FindNearest turns into kErrInternal.
    if (records_.empty()) return;
    Vector<const PDPointDataRec*> points;
    points.reserve(records_.size());
    for (const PDPointDataRec& record : records_) points.push_back(&record);
    // The root covers the whole range of KSFixed, and Ball is clamped to that range, so a full
    // search of the root ends with the ball in bounds.
    constexpr KSFixedRect kPlane = {
        std::numeric_limits<KSFixed>::min(), std::numeric_limits<KSFixed>::max(),
        std::numeric_limits<KSFixed>::max(), std::numeric_limits<KSFixed>::min()};
    root_ = Build(kPlane, points);
  }

  ~CPointDataSet() {
    for (const PDPointDataRec& record : records_) {
      if (record.destroyProc) {
        // Try contains an error of one procedure, so that the remaining records still get theirs
        // called.
        Try([&] { record.destroyProc(record.clientData); });
      } else {
        KSAssertFailed(__FILE__, __LINE__, "mPDPointData.destroyProc != NULL");
      }
    }
  }

  const PDPointDataRec& FindNearest(KSFixedPoint position) const {
    Require(root_ != nullptr, kErrInternal);
    Search search{position, static_cast<double>(position.h), static_cast<double>(position.v)};
    if (!search.In(*root_)) KSAssertFailed(__FILE__, __LINE__, "bBallInBounds");
    Require(search.best != nullptr, kErrInternal);
    return *search.best;
  }

 private:
  static constexpr size_t kCellPoints = 8;

  struct Node : KSAlloc {
    KSFixedRect bounds;
    double cx = 0, cy = 0;
    bool split_on_x = false;
    Vector<const PDPointDataRec*> points;  // a cell's; an inner node has none
    std::unique_ptr<Node> lower, upper;

    bool IsCell() const { return !lower; }
    bool Contains(KSFixedPoint p) const {
      return p.h >= bounds.left && p.h <= bounds.right && p.v >= bounds.bottom && p.v <= bounds.top;
    }
    double CentreDistance(KSFixedPoint p) const {
      const double x = p.h - cx, y = p.v - cy;
      return x * x + y * y;
    }
  };

  static std::unique_ptr<Node> Build(const KSFixedRect& bounds,
                                     std::span<const PDPointDataRec* const> points) {
    Require(!points.empty(), kErrInternal);
    auto node = std::make_unique<Node>();
    node->bounds = bounds;
    node->cx = (static_cast<double>(bounds.left) + bounds.right) / 2;
    node->cy = (static_cast<double>(bounds.top) + bounds.bottom) / 2;
    if (points.size() <= kCellPoints) {
      node->points.assign(points.begin(), points.end());
      return node;
    }
    const auto variance = [&](KSFixed KSFixedPoint::*axis) {
      double mean = 0;
      for (const PDPointDataRec* p : points) mean += p->point.*axis;
      mean /= static_cast<double>(points.size());
      double sum = 0;
      for (const PDPointDataRec* p : points)
        sum += (p->point.*axis - mean) * (p->point.*axis - mean);
      return sum / static_cast<double>(points.size());
    };
    node->split_on_x = variance(&KSFixedPoint::h) > variance(&KSFixedPoint::v);
    KSFixed KSFixedPoint::*const axis = node->split_on_x ? &KSFixedPoint::h : &KSFixedPoint::v;
    Vector<const PDPointDataRec*> ordered(points.begin(), points.end());
    // Splitting by count and not by value makes both halves non-empty and ends the recursion even
    // when all points coincide: 9 points give 4 and 5, which are both cells.
    const size_t middle = ordered.size() / 2;
    std::nth_element(ordered.begin(), ordered.begin() + static_cast<ptrdiff_t>(middle),
                     ordered.end(), [axis](const PDPointDataRec* a, const PDPointDataRec* b) {
                       return a->point.*axis < b->point.*axis;
                     });
    // nth_element leaves nothing greater before the middle and nothing smaller after it, though
    // equal values may lie on both sides. The split line therefore belongs to both rectangles.
    const KSFixed split = ordered[middle]->point.*axis;
    KSFixedRect low = bounds, high = bounds;
    if (node->split_on_x) {
      low.right = high.left = split;
    } else {
      low.top = high.bottom = split;
    }
    const std::span<const PDPointDataRec* const> all(ordered);
    node->lower = Build(low, all.first(middle));
    node->upper = Build(high, all.subspan(middle));
    return node;
  }

  // The nearest point so far, and the square around the position that holds every nearer one.
  struct Search {
    KSFixedPoint position;
    double x, y;
    const PDPointDataRec* best = nullptr;
    // Kept squared, as computed, so that a tie compares equal and keeps the earlier point.
    double squared = std::numeric_limits<double>::infinity();

    KSFixedRect Ball() const {
      const auto clamped = [](double value) {
        return static_cast<KSFixed>(std::clamp(value, double{std::numeric_limits<KSFixed>::min()},
                                               double{std::numeric_limits<KSFixed>::max()}));
      };
      // For a position of (10, 10) and a squared distance of 25 this gives left 5, top 15, right
      // 15 and bottom 5. Before the first point the distance is infinite, and the clamp makes the
      // square the whole plane.
      const double distance = std::sqrt(squared);
      return {clamped(x - distance), clamped(y + distance), clamped(x + distance),
              clamped(y - distance)};
    }

    // Whether the ball lies within the node once the node has been searched.
    bool In(const Node& node) {
      if (node.IsCell()) {
        for (const PDPointDataRec* p : node.points) {
          const double dx = x - p->point.h, dy = y - p->point.v;
          const double d = dx * dx + dy * dy;
          if (d < squared) {
            best = p;
            squared = d;
          }
        }
      } else {
        // On the split line both halves contain the position, and the lower one is taken. A
        // position outside both, as when a far half is searched, goes by the nearer centre; this
        // sets the order, and the test below still decides on the other half.
        const Node* near = nullptr;
        if (node.lower->Contains(position)) {
          near = node.lower.get();
        } else if (node.upper->Contains(position)) {
          near = node.upper.get();
        } else {
          near = node.lower->CentreDistance(position) < node.upper->CentreDistance(position)
                     ? node.lower.get()
                     : node.upper.get();
        }
        const Node& far = near == node.lower.get() ? *node.upper : *node.lower;
        // A ball wholly inside the near half rules out a nearer point anywhere else, so true ends
        // the search all the way up.
        if (In(*near)) return true;
        // The ball is computed only now, as the points of the near half may have shrunk it. With a
        // split at x = 12 and a ball from 5 to 15 across, the far half may hold a nearer point and
        // is searched too.
        const KSFixedRect ball = Ball();
        if (ball.left <= far.bounds.right && ball.right >= far.bounds.left &&
            ball.bottom <= far.bounds.top && ball.top >= far.bounds.bottom && In(far)) {
          return true;
        }
      }
      const KSFixedRect ball = Ball();
      return ball.left >= node.bounds.left && ball.right <= node.bounds.right &&
             ball.bottom >= node.bounds.bottom && ball.top <= node.bounds.top;
    }
  };

  const Vector<PDPointDataRec> records_;
  std::unique_ptr<Node> root_;
};

CPointDataSet* PDPointDataSetNew(const PDPointDataRec* records, uint64_t count) {
  if (!records) KSAssertFailed(__FILE__, __LINE__, "pPDPointData != NULL");
  Require(!records || count > 0);
  return new CPointDataSet(std::span(records, records ? count : 0));
}

// The record is returned by value, but its clientData still belongs to the set and lasts only
// until destroyProc runs on it.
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
