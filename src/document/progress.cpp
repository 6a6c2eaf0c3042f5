#include "document/progress.h"

#include <cstddef>
#include <utility>

#include "document/text_strings.h"
#include "runtime/error.h"

namespace zolf {

void KSProgressMonitorBeginOperation(KSProgressMonitor monitor, void* data) {
  if (monitor && monitor->beginOperation) monitor->beginOperation(data);
}

void KSProgressMonitorEndOperation(KSProgressMonitor monitor, void* data) {
  if (monitor && monitor->endOperation) monitor->endOperation(data);
}

void KSProgressMonitorSetDuration(KSProgressMonitor monitor, int32_t duration, void* data) {
  if (monitor && monitor->setDuration) monitor->setDuration(duration, data);
}

void KSProgressMonitorSetCurrValue(KSProgressMonitor monitor, int32_t value, void* data) {
  if (monitor && monitor->setCurrValue) monitor->setCurrValue(value, data);
}

void KSProgressMonitorSetText(KSProgressMonitor monitor, KSErrorCode message, void* data) {
  if (!monitor || monitor->size <= offsetof(KSProgressProcs, setText) || !monitor->setText) return;
  const TextPtr text(KSTextNew());
  KSGetErrorStringKSText(message, text.get());
  if (!KSTextIsEmpty(text.get())) monitor->setText(text.get(), data);
}

ProgressOperation::ProgressOperation(KSProgressMonitor monitor, void* data, int32_t duration)
    : monitor_(monitor), data_(data) {
  KSProgressMonitorBeginOperation(monitor, data);
  KSProgressMonitorSetDuration(monitor, duration, data);
}

void ProgressOperation::Set(int32_t value) {
  value_ = value;
  KSProgressMonitorSetCurrValue(monitor_, value, data_);
}

void ProgressOperation::End() {
  Try([&] { KSProgressMonitorEndOperation(std::exchange(monitor_, nullptr), data_); });
}

}  // namespace zolf
