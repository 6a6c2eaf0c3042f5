// Reporting to a caller's progress monitor, which may be null or lack any procedure.
#pragma once

#include <cstdint>

#include "values/progress.h"

namespace zolf {

// One operation, from its beginning to its end.
class ProgressOperation {
 public:
  ProgressOperation(KSProgressMonitor monitor, void* data, int32_t duration);
  // The text is shown before the duration is set.
  ProgressOperation(KSProgressMonitor monitor, void* data, KSErrorCode text, int32_t duration);
  ProgressOperation(const ProgressOperation&) = delete;
  ProgressOperation& operator=(const ProgressOperation&) = delete;
  // Ends an operation that an error cut short. A raise of the host's end report is dropped then, so
  // that the first error is the one that the caller hears.
  ~ProgressOperation();

  void Set(int32_t value);
  void Advance() { Set(value_ + 1); }
  // Ends the operation once its work is done, and raises what the host's end report raises.
  void End();

  KSProgressMonitor monitor() const { return monitor_; }
  void* data() const { return data_; }

 private:
  KSProgressMonitor monitor_;
  void* data_;
  int32_t value_ = 0;
};

// A caller's cancel procedure, which may be null.
struct Canceller {
  bool operator()() const { return proc && proc(data); }

  KSCancelProc proc = nullptr;
  void* data = nullptr;
};

}  // namespace zolf
