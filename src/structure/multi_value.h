// An entry that holds either one value or an array of values, such as an element's /K.
#pragma once

#include <optional>

#include "cos/objects/views.h"

namespace zolf {

class MultiValue {
 public:
  MultiValue(CosDict holder, CosKey key) : holder_(holder), key_(key) {}

  // The entry as it stands.
  CosValue entry() const { return holder_.Get(key_); }
  int32_t size() const;
  // Null out of range.
  CosValue operator[](int32_t index) const;
  Vector<CosValue> Values() const;
  std::optional<int32_t> IndexOf(CosValue value) const;

  // Beyond the end, it appends.
  void Insert(int32_t index, CosValue value) const;
  void Append(CosValue value) const { Insert(size(), value); }
  // The index must be in range.
  void Put(int32_t index, CosValue value) const;
  // An array left with one value gives way to it, and an empty one is removed.
  void RemoveAt(int32_t index) const;
  // Makes the entry an array if it is none.
  CosArray Expand() const;

 private:
  const CosDict holder_;
  const CosKey key_;
};

}  // namespace zolf
