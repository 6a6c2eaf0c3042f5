// What the structure layer attaches to contents and containers to follow their marked content: a
// chain of counted records, each told where the content comes from.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/memory.h"

namespace zolf {

// Counted like the objects that hold it: plainly, on the thread that made it.
class PEMCInfoRec : public KSAlloc {
 public:
  void AddRef() { ++ref_count_; }
  void ReleaseRef() {
    if (--ref_count_ < 1) delete this;
  }
  int32_t ref_count() const { return ref_count_; }

  // Becomes the first record of the chain that starts at `first`, ahead of what was there.
  virtual void Attach(Ref<PEMCInfoRec>& first);
  // Leaves that chain; the record before it takes this record's next.
  virtual void Detach(Ref<PEMCInfoRec>& first);
  virtual void SetPage(CosObj page) = 0;
  virtual void SetStream(CosObj stream) = 0;
  virtual void SetStreamOwner(CosObj owner) = 0;

  Ref<PEMCInfoRec> next;

 protected:
  PEMCInfoRec() = default;
  PEMCInfoRec(const PEMCInfoRec&) = delete;
  PEMCInfoRec& operator=(const PEMCInfoRec&) = delete;
  // Lets go of the rest of the chain one record at a time, so a long chain needs no deep stack.
  virtual ~PEMCInfoRec();

 private:
  int32_t ref_count_ = 0;
};

}  // namespace zolf
