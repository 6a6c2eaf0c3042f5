/*
 * Turns the steps of nested loops into values of one client monitor and carries the client's
 * cancel answer. Layers form a stack: opening one fixes its base and units per step from where its
 * parent stands at that moment, a step converts the innermost count into a monitor value, and
 * closing a layer leaves the parent's count alone, so the outer loop takes its own step
 * afterwards. Layers too fine to show are merely counted, which keeps opens and closes paired.
 */
#include "marking/redaction/progress_tree.h"

#include <cmath>
#include <cstdio>

#include "runtime/error.h"

namespace zolf::redaction {
namespace {

constexpr double kOwnedUnits = 10000.0;
// A parent step narrower than this many monitor units is not divided further.
constexpr double kNarrowestParentStep = 2.0;

double RoundHalfAway(double value) {
  return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

}  // namespace

ProgressTree::ProgressTree(KSProgressMonitor monitor, void* monitor_data, int32_t span)
    : monitor_(monitor), monitor_data_(monitor_data), span_(span) {
  // The operations for reading the value and for text are not required here; each is checked on
  // its own where it is used.
  has_monitor_ = monitor_ && monitor_->beginOperation && monitor_->endOperation &&
                 monitor_->setDuration && monitor_->setCurrValue;
  has_set_text_ = monitor_ && monitor_->setText;
  if (!has_monitor_) return;
  if (span_ > 0) {
    // This root layer of one step spans the whole share, and later layers divide it. With a span
    // of 300 from monitor value 50, a layer of 3 steps reaches 150, 250 and 350.
    Push(1, nullptr);
  } else {
    monitor_->beginOperation(monitor_data_);
    monitor_->setDuration(static_cast<int32_t>(kOwnedUnits), monitor_data_);
  }
}

ProgressTree::~ProgressTree() {
  if (!has_monitor_ || span_ > 0) return;
  // The host's end report must not fail work that is over, nor throw out of a destructor.
  const KSErrorCode error = Try([&] { monitor_->endOperation(monitor_data_); });
  if (error != kNoError) {
    LogHandledError(error, __FILE_NAME__, __LINE__);
  }
}

void ProgressTree::SetCancel(RedactCancelProc proc, void* data) {
  cancel_ = proc;
  cancel_data_ = data;
  // Overwrites the latched answer, so a true from an earlier procedure does not outlast it; a null
  // procedure leaves false.
  cancelled_ = proc && proc(data);
}

bool ProgressTree::IsCancelled() {
  if (!cancel_) return false;
  if (!cancelled_) cancelled_ = cancel_(cancel_data_);
  return cancelled_;
}

int32_t ProgressTree::MonitorValue() const {
  return monitor_->getCurrValue ? monitor_->getCurrValue(monitor_data_) : 0;
}

void ProgressTree::SetMonitor(int32_t value) const { monitor_->setCurrValue(value, monitor_data_); }

int32_t ProgressTree::ValueAt(const Layer& layer, uint32_t steps) {
  const double value = steps * layer.scale + layer.base;
  // The negated test also catches a value that is not a number; casting such a value, or one out
  // of range, to an integer is undefined.
  if (!(value >= INT32_MIN && value <= INT32_MAX)) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return INT32_MAX;
  }
  return static_cast<int32_t>(RoundHalfAway(value));
}

void ProgressTree::Push(uint32_t steps, KSText text) {
  if (steps == 0) {
    ++skipped_;
    return;
  }
  // Inside a skipped layer nothing is made either, so that pops stay paired.
  if (skipped_ > 0) {
    ++skipped_;
    return;
  }
  Layer layer{steps, 0, 0, 0, text};
  if (!layers_.empty()) {
    const Layer& parent = layers_.back();
    if (parent.scale < kNarrowestParentStep) {
      ++skipped_;
      return;
    }
    // In an owned operation, an outer layer of 4 steps has scale 2500. After its first step, an
    // inner layer of 5 gets scale 500 and base 2500 and ends at 5000, just where the outer layer's
    // second step lands.
    layer.scale = parent.scale / steps;
    double base = parent.current * parent.scale + parent.base;
    if (!(base >= 0 && base < 4294967296.0)) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      base = 4294967295.0;
    }
    layer.base = static_cast<uint32_t>(RoundHalfAway(base));
  } else if (span_ > 0) {
    const int32_t current = has_monitor_ ? MonitorValue() : 0;
    layer.base = static_cast<uint32_t>(std::max(current, 0));
    layer.scale = static_cast<double>(span_) / steps;
  } else {
    layer.scale = kOwnedUnits / steps;
  }
  layers_.push_back(layer);
  if (has_set_text_ && text) monitor_->setText(text, monitor_data_);
}

void ProgressTree::Step() {
  if (skipped_ > 0 || !has_monitor_ || layers_.empty()) return;
  Layer& layer = layers_.back();
  if (layer.current < layer.max) ++layer.current;
  const int32_t value = ValueAt(layer, layer.current);
  const int32_t current = MonitorValue();
  // One unit of difference is allowed for rounding, and the sum is made in 64 bits so that
  // INT32_MAX does not overflow.
  if (static_cast<int64_t>(value) + 1 < current) {
    KSAssertFailed(__FILE__, __LINE__, "(realCurrValue + 1) >= currProgMonValue");
  }
  if (value > current) SetMonitor(value);
}

void ProgressTree::SetValue(int32_t value) {
  if (skipped_ > 0 || !has_monitor_) return;
  if (layers_.empty()) {
    SetMonitor(value);
    return;
  }
  Layer& layer = layers_.back();
  // Unlike a step, this may lower the count and move the monitor back.
  layer.current = value < 0 ? 0 : std::min(static_cast<uint32_t>(value), layer.max);
  const int32_t at = ValueAt(layer, layer.current);
  if (layer.current != 0 && at < MonitorValue()) {
    KSAssertFailed(__FILE__, __LINE__,
                   "(currentLayer.mCurrValue == 0) || (realCurrValue >= "
                   "mProgMon->getCurrValue(mProgMonClientData))");
  }
  SetMonitor(at);
}

bool ProgressTree::Pop() {
  // Once a layer is skipped, those opened inside it are skipped too, so the skipped ones are the
  // innermost and close first.
  if (skipped_ > 0) {
    --skipped_;
    return true;
  }
  if (layers_.empty()) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  const size_t n = layers_.size();
  if (has_set_text_ && n >= 2 && layers_[n - 1].text && layers_[n - 2].text) {
    monitor_->setText(layers_[n - 2].text, monitor_data_);
  }
  layers_.pop_back();
  return true;
}

void ProgressTree::PopAfterError() {
  // Only the host's text report raises in Pop, and then the layer is still open.
  if (Try([&] { Pop(); }) != kNoError) layers_.pop_back();
}

ProgressLayer::~ProgressLayer() noexcept(false) {
  if (!tree_) return;
  // Comparing counts, not merely asking whether an error is in flight, lets a layer opened during
  // unwinding still close normally.
  if (std::uncaught_exceptions() == unwinding_) {
    try {
      tree_->Pop();
    } catch (...) {
      // The scope is left by that error after all: the layer is closed as for any other.
      tree_->PopAfterError();
      throw;
    }
    return;
  }
  tree_->PopAfterError();
}

}  // namespace zolf::redaction
