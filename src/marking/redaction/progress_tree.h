// Layered progress for redaction: nested loops of unknown cost share one client progress monitor.
// Each loop opens a layer of its number of steps; a step moves the monitor by that layer's share
// of its parent's current step. The same object carries the client's cancel procedure.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/errors.h"
#include "zolf/progress.h"
#include "zolf/redaction.h"

namespace zolf::redaction {

class ProgressTree {
 public:
  // With `span` above 0 the tree moves the monitor over [its value at the first layer, + span]
  // and neither begins nor ends the operation; otherwise it owns the operation, over 0 ... 10000.
  // A monitor without begin, end, set-duration or set-current-value is not driven at all.
  ProgressTree(KSProgressMonitor monitor, void* monitor_data, int32_t span);
  // Ends an owned operation that an error cut short; a raise of the host's end report is logged
  // and dropped then, so that the first error is the one that the caller hears.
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
  // Closes the innermost layer; false when none is open.
  bool Pop();
  // Pop for a scope that is left: what the host raises is kept for End.
  void PopKeepingError();
  // Once the work is done: raises what the host raised while a layer closed, then ends an owned
  // operation, raising what the host's end report raises.
  void End();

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
  bool ended_ = false;
  KSErrorCode kept_error_ = kNoError;
  Vector<Layer> layers_;
  uint32_t skipped_ = 0;
};

// A layer of a tree (which may be null) for as long as a scope lasts, closed however it is left.
class ProgressLayer {
 public:
  ProgressLayer(ProgressTree* tree, uint32_t steps, KSText text = nullptr) : tree_(tree) {
    if (tree_) tree_->Push(steps, text);
  }
  ~ProgressLayer() {
    if (tree_) tree_->PopKeepingError();
  }
  ProgressLayer(const ProgressLayer&) = delete;
  ProgressLayer& operator=(const ProgressLayer&) = delete;
  void Step() const {
    if (tree_) tree_->Step();
  }

 private:
  ProgressTree* tree_;
};

}  // namespace zolf::redaction
