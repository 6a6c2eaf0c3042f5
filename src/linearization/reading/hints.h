// What the hint tables of a linearized file tell (ISO 32000-1, F.4).
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"
#include "linearization/reading/parameters.h"

namespace zolf {

// Objects with consecutive numbers that lie together, and the shared groups that they use.
struct HintedRun {
  struct Reference {
    uint32_t group;
    uint32_t numerator = 0;
  };

  uint32_t first_object = 0;
  uint32_t object_count = 0;
  uint64_t start = 0;  // the true position, counted from the header
  uint32_t length = 0;
  Vector<Reference> references = {};
};

struct Hints {
  Vector<HintedRun> pages;
  // A page's references at this fraction of its length or beyond are not placed in its content.
  uint32_t numerator_width = 0;
  Vector<HintedRun> shared_groups;
  // These are empty where the file has no such table, or a damaged one.
  Map<uint32_t, HintedRun> thumbnails;      // by page
  Map<uint32_t, HintedRun> embedded_files;  // by the number of the stream
  Map<char, HintedRun> features;            // by the table's key
};

// Raises kErrBadHints unless the page offset and shared object tables are sound.
Hints ReadHints(CosStream stream, const LinParameters& parameters);

}  // namespace zolf
