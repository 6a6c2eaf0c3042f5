// Reporting the progress of a long operation to the host, and hearing that it is cancelled.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/text/text_ptr.h"
#include "zolf/progress.h"

namespace zolf {

// Each calls the host's procedure when there is a monitor and it has that procedure.
void KSProgressMonitorBeginOperation(KSProgressMonitor monitor, void* client_data);
void KSProgressMonitorEndOperation(KSProgressMonitor monitor, void* client_data);
void KSProgressMonitorSetDuration(KSProgressMonitor monitor, int32_t duration, void* client_data);
void KSProgressMonitorSetCurrValue(KSProgressMonitor monitor, int32_t value, void* client_data);
// Shows the message of a code, unless it is empty.
void KSProgressMonitorSetText(KSProgressMonitor monitor, KSErrorCode message, void* client_data);

// Thins out value reports and checks for cancellation at each of them. Durations, values and texts
// reach only a host whose record is complete.
class KSProgressMonitorC {
 public:
  // The monitor and the cancel procedure may be null.
  KSProgressMonitorC(KSProgressMonitor monitor, void* client_data, KSCancelProc cancel,
                     void* cancel_data, KSErrorCode cancel_code);
  // Ends an operation that an error cut short. A raise of the host's end report is dropped then, so
  // that the first error is the one that the caller hears; code that ends normally ends explicitly.
  ~KSProgressMonitorC();
  KSProgressMonitorC(const KSProgressMonitorC&) = delete;
  KSProgressMonitorC& operator=(const KSProgressMonitorC&) = delete;

  void BeginOperation();
  void EndOperation();

  void SetDuration(uint32_t duration);
  uint32_t GetDuration() const { return duration_; }

  // These two raise the cancel code when the host cancels.
  void SetCurrValue(uint32_t value);
  void IncrementCurrValue() { SetCurrValue(++step_count_); }
  uint32_t GetCurrValue() const { return value_; }
  bool IsCancelled() const;

  void SetText(TextPtr text);
  void SetTextFromCode(KSErrorCode message);
  void SetTextFromPDText(std::string_view bytes);
  // Null until a text is set.
  KSText GetText() const { return text_.get(); }

 private:
  const KSProgressMonitor monitor_;
  void* const client_data_;
  const KSCancelProc cancel_;
  void* const cancel_data_;
  const KSErrorCode cancel_code_;
  const bool is_complete_;

  bool started_ = false;
  uint32_t duration_ = 0;
  uint32_t value_ = 0;
  uint32_t reported_value_ = 0;
  uint32_t step_count_ = 0;
  TextPtr text_;
};

// Brackets a block with the monitor's begin and end reports. A block that ends normally calls End,
// which raises what the host's end report raises; one that is left by an error is ended by the
// destructor, and keeps that error.
class PMScope {
 public:
  explicit PMScope(KSProgressMonitorC& monitor) : monitor_(monitor) { monitor_.BeginOperation(); }
  ~PMScope();
  PMScope(const PMScope&) = delete;
  PMScope& operator=(const PMScope&) = delete;

  void End();

 private:
  KSProgressMonitorC& monitor_;
  bool ended_ = false;
};

}  // namespace zolf
