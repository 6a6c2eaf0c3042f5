#include "values/progress.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/error.h"

namespace zolf {
namespace {

constexpr int64_t kMostReports = 200;
// The code that stands for no message at all.
constexpr KSErrorCode kNoMessage = 0x40000000;

}  // namespace

KSProgressMonitorC::KSProgressMonitorC(KSProgressMonitor procs, void* client_data,
                                       KSCancelProc cancel, void* cancel_data,
                                       KSErrorCode cancel_code)
    : client_data_(client_data),
      cancel_(cancel),
      cancel_data_(cancel_data),
      cancel_code_(cancel_code) {
  if (procs) std::memcpy(&procs_, procs, std::min(procs->size, sizeof procs_));
  has_all_procs_ = procs_.setDuration && procs_.setCurrValue && procs_.getDuration &&
                   procs_.getCurrValue && procs_.setText;
}

KSProgressMonitorC::~KSProgressMonitorC() {
  if (started_) Try([this] { EndOperation(); });
}

void KSProgressMonitorC::BeginOperation() {
  if (procs_.beginOperation) procs_.beginOperation(client_data_);
  started_ = true;
  last_reported_ = step_count_ = 0;
}

void KSProgressMonitorC::EndOperation() {
  started_ = false;
  if (procs_.endOperation) procs_.endOperation(client_data_);
}

void KSProgressMonitorC::SetDuration(uint32_t duration) {
  duration_ = duration;
  if (has_all_procs_) procs_.setDuration(static_cast<int32_t>(duration), client_data_);
}

void KSProgressMonitorC::SetCurrValue(uint32_t value) {
  value_ = value;
  const auto step = static_cast<int32_t>(value);
  const auto duration = static_cast<int32_t>(duration_);
  if (has_all_procs_ && step >= 0 && step < duration &&
      kMostReports * std::abs(int64_t{step} - last_reported_) >= duration) {
    procs_.setCurrValue(step, client_data_);
    last_reported_ = value;
  }
  Require(!IsCancelled(), cancel_code_);
}

void KSProgressMonitorC::SetText(KSText text) {
  if (has_all_procs_) procs_.setText(text, client_data_);
}

void KSProgressMonitorC::SetTextFromCode(KSErrorCode code) {
  if (!has_all_procs_ || code == kNoMessage) return;
  KSText text = KSTextNew();
  ScopeExit destroy([text] { KSTextDestroy(text); });
  KSGetErrorStringKSText(code, text);
  if (!KSTextIsEmpty(text)) SetText(text);
}

void KSProgressMonitorC::SetTextFromPDText(const char* bytes) {
  if (!has_all_procs_) return;
  KSText text = KSTextNew();
  ScopeExit destroy([text] { KSTextDestroy(text); });
  KSTextSetPDText(text, bytes);
  SetText(text);
}

PMScope::~PMScope() {
  Try([this] { monitor_.EndOperation(); });
}

}  // namespace zolf
