// One way to step through the members of any container.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"

namespace zolf {

// Walks a dictionary's entries, those of a stream's dictionary, or an array's elements; any other
// object has none. Values are not read from the file. A copy goes on from the same position.
class CosObjReusableIterator {
 public:
  CosObjReusableIterator() = default;
  explicit CosObjReusableIterator(CosValue container) { Reset(container); }

  void Reset(CosValue container);
  // The key of an element is its index, as an integer object. Any output may be null.
  bool Next(CosObj* key, CosObj* value, bool* weak);

 private:
  CosValue container_;
  int32_t index_ = 0;
  std::optional<CosDict::Iterator> entries_;
};

}  // namespace zolf
