// What the structure layer attaches to a content or a container to follow its marked content.
// The content and its containers only pass their events on.
#pragma once

#include "cos/objects/views.h"
#include "runtime/memory.h"

struct _t_PDEContent;

namespace zolf {

// Counted like the objects that hold it: plainly, on the thread that made it.
class PEMCInfoRec : public KSAlloc {
 public:
  void AddRef() { ++ref_count_; }
  void ReleaseRef() {
    if (--ref_count_ < 1) delete this;
  }

  // A container that holds the record was added to a content, or is about to leave one.
  virtual void DidAddToContent(_t_PDEContent* content) = 0;
  virtual void WillRemoveFromContent(_t_PDEContent* content) = 0;
  // Where a content that holds the record comes from.
  virtual void SetPage(CosObj page) = 0;
  virtual void SetContainingStream(CosObj stream) = 0;
  virtual void SetStreamOwner(CosObj owner) = 0;
  // The content that holds the record is going; the record lets go of it.
  virtual void Detach(_t_PDEContent* content) = 0;

 protected:
  PEMCInfoRec() = default;
  virtual ~PEMCInfoRec() = default;

 private:
  int32_t ref_count_ = 0;
};

}  // namespace zolf
