/*
 * Reports one operation to the host's monitor: a constructor begins it, and End or, if an error
 * skipped that, the destructor ends it.
 */
#include "document/progress.h"

#include <utility>

#include "runtime/error.h"

namespace zolf {

ProgressOperation::ProgressOperation(KSProgressMonitor monitor, void* data, int32_t duration)
    : monitor_(monitor), data_(data) {
  KSProgressMonitorBeginOperation(monitor, data);
  KSProgressMonitorSetDuration(monitor, duration, data);
}

ProgressOperation::ProgressOperation(KSProgressMonitor monitor, void* data, KSErrorCode text,
                                     int32_t duration)
    : monitor_(monitor), data_(data) {
  KSProgressMonitorBeginOperation(monitor, data);
  KSProgressMonitorSetText(monitor, text, data);
  KSProgressMonitorSetDuration(monitor, duration, data);
}

void ProgressOperation::Set(int32_t value) {
  value_ = value;
  KSProgressMonitorSetCurrValue(monitor_, value, data_);
}

void ProgressOperation::End() {
  // The monitor is cleared before the host is called, so if the end report raises, the destructor
  // finds null and does not report the end again.
  KSProgressMonitorEndOperation(std::exchange(monitor_, nullptr), data_);
}

ProgressOperation::~ProgressOperation() {
  if (monitor_) Try([&] { End(); });
}

}  // namespace zolf
