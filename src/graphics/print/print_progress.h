// A print job's progress client: what the session tells while it works through a page, and the
// job's answer whether to stop.
#pragma once

#include "graphics/model/value.h"
#include "runtime/memory.h"

namespace zolf::vexel {

class PrintProgressClient : public RefCounted {
 public:
  // Told how far the work on the current page has come, in percent; true asks the session to
  // stop.
  virtual bool Progress(float percent) = 0;
};

// The job's progress client under "Progress", lent; null when the job has none.
PrintProgressClient* GetPrintProgress(const ValueDict& job);

}  // namespace zolf::vexel
