// The answers that a document's permission requests have had.
#pragma once

#include <array>
#include <optional>

#include "document/security/standard_rules.h"
#include "runtime/function_ref.h"

namespace zolf {

// kPDPermGranted for a pair that can be asked about, else the answer that says why not.
PDPermAnswer PDCryptCheckPermPair(PDPermObject object, PDPermOperation operation);

// Visits the pairs that the flags stand for, until `visit` answers false.
void ForEachPairOf(PDPermFlags flags, FunctionRef<bool(PDPermObject, PDPermOperation)> visit);

// Both operations take valid pairs only.
class AnswerTable {
 public:
  std::optional<bool> Find(PDPermObject object, PDPermOperation operation) const;
  void Store(PDPermObject object, PDPermOperation operation, bool granted);
  // A grant of that operation alone, which says nothing of the rest of its row.
  void Restore(PDPermObject object, PDPermOperation operation);

 private:
  struct Row {
    uint64_t known = 0;
    uint64_t granted = 0;
  };
  std::array<Row, kLastPermObject + 1> rows_;
};

}  // namespace zolf
