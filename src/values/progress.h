// Reporting the progress of a long operation to a host, which may cancel it.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "zolf/progress.h"

namespace zolf {

class KSProgressMonitorC : public KSAlloc {
 public:
  // The record and the cancel procedure may be null. A cancel raises `cancel_code`.
  KSProgressMonitorC(KSProgressMonitor procs, void* client_data, KSCancelProc cancel,
                     void* cancel_data, KSErrorCode cancel_code);
  KSProgressMonitorC(const KSProgressMonitorC&) = delete;
  KSProgressMonitorC& operator=(const KSProgressMonitorC&) = delete;
  ~KSProgressMonitorC();

  void BeginOperation();
  void EndOperation();

  void SetDuration(uint32_t duration);
  uint32_t GetDuration() const { return duration_; }
  // The host hears only of steps of at least 1/200 of the duration. Raises if it has cancelled.
  void SetCurrValue(uint32_t value);
  void IncrementCurrValue() { SetCurrValue(++step_count_); }
  uint32_t GetCurrValue() const { return value_; }
  bool IsCancelled() const { return cancel_ && cancel_(cancel_data_); }

  void SetText(KSText text);
  // Shows the message of a code, if it has one.
  void SetTextFromCode(KSErrorCode code);
  void SetTextFromPDText(const char* bytes);

 private:
  KSProgressProcs procs_ = {};
  bool has_all_procs_ = false;
  void* const client_data_;
  const KSCancelProc cancel_;
  void* const cancel_data_;
  const KSErrorCode cancel_code_;

  bool started_ = false;
  uint32_t duration_ = 0;
  uint32_t value_ = 0;
  uint32_t last_reported_ = 0;
  uint32_t step_count_ = 0;
};

// One operation, from its beginning to the end of the scope.
class PMScope {
 public:
  explicit PMScope(KSProgressMonitorC& monitor) : monitor_(monitor) { monitor_.BeginOperation(); }
  PMScope(const PMScope&) = delete;
  PMScope& operator=(const PMScope&) = delete;
  ~PMScope();

 private:
  KSProgressMonitorC& monitor_;
};

}  // namespace zolf
