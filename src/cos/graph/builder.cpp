#include "cos/graph/builder.h"

#include <algorithm>

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {

CosValue CosStack::Pop() {
  const CosValue top = Top();
  values_.pop_back();
  return top;
}

CosValue CosStack::Top() const {
  Require(!values_.empty(), kErrParseStackUnderflow);
  return values_.back();
}

CosValue CosStack::NthFromTop(size_t depth) const {
  return depth < values_.size() ? values_[values_.size() - 1 - depth] : CosValue();
}

CosValue CosObjBuilder::End() {
  const CosValue closed = open_.Pop();
  Add(closed);
  return closed;
}

void CosObjBuilder::Add(CosValue value) {
  if (open_.empty()) {
    result_ = value;
  } else if (const CosArray array = open_.Top()) {
    array.Append(value);
  }
}

void CosObjBuilder::PutNumbers(KSAtom key, std::span<const int32_t> values) {
  const CosArray array = CosArray::New(doc_);
  for (const int32_t value : values) array.Append(CosValue::Int(value));
  PutValue(key, array);
}

void CosObjBuilder::PutNumbers(KSAtom key, std::span<const float> values) {
  const CosArray array = CosArray::New(doc_);
  for (const float value : values) array.Append(CosValue::Real(value));
  PutValue(key, array);
}

void CosObjBuilder::PutWhiteBlackPoint(std::span<const float, 3> white,
                                       std::span<const float, 3> black) {
  PutNumbers(atoms::WhitePoint, white);
  if (!std::all_of(black.begin(), black.end(), [](float value) { return value == 0; })) {
    PutNumbers(atoms::BlackPoint, black);
  }
}

}  // namespace zolf
