// Layered progress for redaction: nested loops of unknown cost share one client progress monitor.
// Each loop opens a layer of its number of steps; a step moves the monitor by that layer's share
// of its parent's current step. The same object carries the client's cancel procedure.
#pragma once

#include <cstdint>
#include <exception>

#include "runtime/containers.h"
#include "zolf/progress.h"
#include "zolf/redaction.h"

namespace zolf::redaction {

class ProgressTree {
 public:
  // With `span` above 0 the tree moves the monitor over [its value at the first layer, + span]
  // and neither begins nor ends the operation; otherwise it owns the operation, over 0 ... 10000.
  // A monitor without begin, end, set-duration or set-current-value is not driven at all.
  ProgressTree(KSProgressMonitor monitor, void* monitor_data, int32_t span);
  // Ends an owned operation. What the host's end report raises is logged and dropped: the result of
  // the work, or the error that cut it short, is what the caller hears.
  ~ProgressTree();
  ProgressTree(const ProgressTree&) = delete;
  ProgressTree& operator=(const ProgressTree&) = delete;

  // Stores the cancel procedure (either may be null) and asks it once at once.
  void SetCancel(RedactCancelProc proc, void* data);
  // Asks the procedure; once it has answered true, the answer stays true without asking again.
  bool IsCancelled();

  // Opens a layer of `steps`. A layer of no steps, or one inside a layer whose step is under two
  // monitor units, is not made: its steps and its pop leave the monitor alone.
  void Push(uint32_t steps, KSText text);
  // One step of the innermost layer; the monitor never moves back through a step.
  void Step();
  // Sets the innermost layer's steps done (the monitor's value when no layer is open).
  void SetValue(int32_t value);
  // Closes the innermost layer, showing its parent's text again when both have one; false when
  // none is open. What the host raises while showing the text leaves the layer open.
  bool Pop();
  // Pop for a scope left by an error: the layer closes even when the host fails to show the text,
  // and what the host raises is dropped, so that the first error is the one that goes on.
  void PopAfterError();

 private:
  struct Layer {
    uint32_t max = 0;
    uint32_t current = 0;
    uint32_t base = 0;
    double scale = 0;
    KSText text = nullptr;  // borrowed
  };

  int32_t MonitorValue() const;
  void SetMonitor(int32_t value) const;
  // The monitor value at `steps` of a layer, clamped to 32 bits.
  static int32_t ValueAt(const Layer& layer, uint32_t steps);

  KSProgressMonitor monitor_;
  void* monitor_data_;
  int32_t span_;
  RedactCancelProc cancel_ = nullptr;
  void* cancel_data_ = nullptr;
  bool cancelled_ = false;
  bool has_monitor_ = false;
  bool has_set_text_ = false;
  Vector<Layer> layers_;
  uint32_t skipped_ = 0;
};

// A layer of a tree (which may be null) for as long as a scope lasts, closed however it is left.
// Leaving the scope normally closes the layer as Pop does and passes on what the host raises then;
// a scope left by an error closes it and drops what the host raises, so that the error that left
// is the one that goes on.
class ProgressLayer {
 public:
  ProgressLayer(ProgressTree* tree, uint32_t steps, KSText text = nullptr)
      : tree_(tree), unwinding_(std::uncaught_exceptions()) {
    if (tree_) tree_->Push(steps, text);
  }
  ~ProgressLayer() noexcept(false);
  ProgressLayer(const ProgressLayer&) = delete;
  ProgressLayer& operator=(const ProgressLayer&) = delete;
  void Step() const {
    if (tree_) tree_->Step();
  }

 private:
  ProgressTree* tree_;
  int unwinding_;  // exceptions in flight when the layer opened
};

}  // namespace zolf::redaction
