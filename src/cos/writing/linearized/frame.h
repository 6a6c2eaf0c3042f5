// What surrounds the objects of a linearized file: the parameter dictionary, the two
// cross-reference sections and the hint stream (ISO 32000-1, F.3).
#pragma once

#include <cstdint>

#include "cos/writing/linearized/plan.h"
#include "cos/writing/save_context.h"

namespace zolf {

// The numbers of the objects that only the file has; 0 for one that it does not need.
struct LinNumbers {
  uint32_t main_xref_stream = 0;
  uint32_t parameters = 0;  // the lowest number of the first-page section
  uint32_t first_xref_stream = 0;
  uint32_t hint_stream = 0;
};

struct LinFrame {
  String front;  // between the header and the objects
  String back;
};

// Hint tables have 32-bit positions.
uint32_t CheckedLinPosition(uint64_t position);

// The context's output stands behind the header, and the plan's units have been written elsewhere,
// `body_length` bytes in all. Their records are moved to where they will lie behind `front`.
LinFrame BuildLinFrame(SaveContext& context, LinC& plan, const LinNumbers& numbers,
                       uint32_t body_length);

}  // namespace zolf
