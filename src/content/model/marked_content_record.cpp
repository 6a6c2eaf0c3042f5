#include "content/model/marked_content_record.h"

#include <utility>

#include "runtime/limits.h"

namespace zolf {

PEMCInfoRec::~PEMCInfoRec() {
  Ref<PEMCInfoRec> rest = std::move(next);
  while (rest && rest->ref_count() == 1) {
    Ref<PEMCInfoRec> after = std::move(rest->next);
    rest = std::move(after);
  }
}

void PEMCInfoRec::Attach(Ref<PEMCInfoRec>& first) {
  if (first.get() == this) return;
  next = first;
  first = Ref(this);
}

void PEMCInfoRec::Detach(Ref<PEMCInfoRec>& first) {
  const Ref<PEMCInfoRec> self(this);
  if (first.get() == this) {
    first = next;
    return;
  }
  // A chain that a client has linked into a loop ends the walk at the bound.
  int steps = 0;
  for (PEMCInfoRec* record = first.get(); record && steps < limits::kContentNesting;
       record = record->next.get(), ++steps) {
    if (record->next.get() == this) {
      record->next = next;
      return;
    }
  }
}

}  // namespace zolf
