// Building the hint tables of a linearized file (ISO 32000-1, F.4).
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/writing/linearized/plan.h"

namespace zolf {

struct HintTables {
  struct Entry {
    std::string_view key;
    size_t offset;
  };

  Bytes data;
  // For the hint stream's dictionary: where each table but the first begins.
  Vector<Entry> entries;
};

// The plan's units must have been written. `origin` is where the first of them would lie if the
// file had no hint stream.
HintTables CosBuildHintTables(const LinC& plan, uint32_t origin);

}  // namespace zolf
