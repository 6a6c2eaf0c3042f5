#include "values/progress.h"

#include <cstddef>
#include <cstdlib>

#include "runtime/error.h"

namespace zolf {
namespace {

// A value is reported once it has moved by this fraction of the duration.
constexpr int64_t kReportsPerOperation = 200;
// The code that stands for "no message".
constexpr KSErrorCode kNoMessage = 0x40000000;

bool HasSetText(KSProgressMonitor monitor) {
  return monitor && monitor->size > offsetof(KSProgressProcs, setText) && monitor->setText;
}

bool IsComplete(KSProgressMonitor monitor) {
  return HasSetText(monitor) && monitor->setDuration && monitor->setCurrValue &&
         monitor->getDuration && monitor->getCurrValue;
}

// Null when the code has no message.
TextPtr MessageOf(KSErrorCode code) {
  if (code == kNoMessage) return nullptr;
  TextPtr text(KSTextNew());
  KSGetErrorStringKSText(code, text.get());
  if (KSTextIsEmpty(text.get())) return nullptr;
  return text;
}

}  // namespace

void KSProgressMonitorBeginOperation(KSProgressMonitor monitor, void* client_data) {
  if (monitor && monitor->beginOperation) monitor->beginOperation(client_data);
}

void KSProgressMonitorEndOperation(KSProgressMonitor monitor, void* client_data) {
  if (monitor && monitor->endOperation) monitor->endOperation(client_data);
}

void KSProgressMonitorSetDuration(KSProgressMonitor monitor, int32_t duration, void* client_data) {
  if (monitor && monitor->setDuration) monitor->setDuration(duration, client_data);
}

void KSProgressMonitorSetCurrValue(KSProgressMonitor monitor, int32_t value, void* client_data) {
  if (monitor && monitor->setCurrValue) monitor->setCurrValue(value, client_data);
}

void KSProgressMonitorSetText(KSProgressMonitor monitor, KSErrorCode message, void* client_data) {
  if (!HasSetText(monitor)) return;
  if (const TextPtr text = MessageOf(message)) monitor->setText(text.get(), client_data);
}

KSProgressMonitorC::KSProgressMonitorC(KSProgressMonitor monitor, void* client_data,
                                       KSCancelProc cancel, void* cancel_data,
                                       KSErrorCode cancel_code)
    : monitor_(monitor),
      client_data_(client_data),
      cancel_(cancel),
      cancel_data_(cancel_data),
      cancel_code_(cancel_code),
      is_complete_(IsComplete(monitor)) {}

KSProgressMonitorC::~KSProgressMonitorC() {
  if (started_) Try([&] { EndOperation(); });
}

void KSProgressMonitorC::BeginOperation() {
  KSProgressMonitorBeginOperation(monitor_, client_data_);
  started_ = true;
  reported_value_ = 0;
  step_count_ = 0;
}

void KSProgressMonitorC::EndOperation() {
  started_ = false;
  KSProgressMonitorEndOperation(monitor_, client_data_);
}

void KSProgressMonitorC::SetDuration(uint32_t duration) {
  duration_ = duration;
  if (is_complete_) monitor_->setDuration(static_cast<int32_t>(duration), client_data_);
}

void KSProgressMonitorC::SetCurrValue(uint32_t value) {
  value_ = value;
  const auto host_value = static_cast<int32_t>(value);
  const auto duration = static_cast<int32_t>(duration_);
  const int64_t moved = std::abs(int64_t{value} - reported_value_);
  if (is_complete_ && host_value >= 0 && host_value < duration &&
      moved * kReportsPerOperation >= duration) {
    monitor_->setCurrValue(host_value, client_data_);
    reported_value_ = value;
  }
  Require(!IsCancelled(), cancel_code_);
}

bool KSProgressMonitorC::IsCancelled() const { return cancel_ && cancel_(cancel_data_); }

void KSProgressMonitorC::SetText(TextPtr text) {
  text_ = std::move(text);
  if (is_complete_) monitor_->setText(text_.get(), client_data_);
}

void KSProgressMonitorC::SetTextFromCode(KSErrorCode message) {
  if (TextPtr text = MessageOf(message)) SetText(std::move(text));
}

void KSProgressMonitorC::SetTextFromPDText(std::string_view bytes) {
  SetText(TextFromPdfString(bytes));
}

void PMScope::End() {
  ended_ = true;
  monitor_.EndOperation();
}

PMScope::~PMScope() {
  if (!ended_) Try([&] { monitor_.EndOperation(); });
}

}  // namespace zolf
