// A stack of objects, and a builder that writes a nested object as a flat series of calls.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf {

// Pop and Top raise when it is empty.
class CosStack {
 public:
  void Push(CosValue value) { values_.push_back(value); }
  CosValue Pop();
  CosValue Top() const;
  // Null below the bottom.
  CosValue NthFromTop(size_t depth) const;
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

 private:
  Vector<CosValue> values_;
};

// The outermost container is indirect, and all inside it direct.
class CosObjBuilder {
 public:
  explicit CosObjBuilder(CosDoc doc) : doc_(doc) {}

  void BeginArray() { open_.Push(CosArray::New(doc_, NextKind())); }
  void BeginDict() { open_.Push(CosDict::New(doc_, NextKind())); }
  // Closes the innermost container, adds it, and returns it for a dictionary's PutValue.
  CosValue End();

  // Appends to an open array; an open dictionary ignores it. With none open it is the result.
  void Add(CosValue value);
  void AddInteger(int32_t value) { Add(CosValue::Int(value)); }
  void AddName(KSAtom name) { Add(CosValue::Name(name)); }
  void AddNameString(std::string_view text) { Add(CosValue::Name(CosName::FromText(doc_, text))); }

  // The innermost container must be a dictionary.
  void PutValue(KSAtom key, CosValue value) {
    CosDict(open_.empty() ? CosValue() : open_.Top()).Put(key, value);
  }
  void PutInteger(KSAtom key, int32_t value) { PutValue(key, CosValue::Int(value)); }
  void PutBoolean(KSAtom key, bool value) { PutValue(key, CosValue::Bool(value)); }
  void PutNumber(KSAtom key, float value) { PutValue(key, CosValue::Real(value)); }
  void PutNumbers(KSAtom key, std::span<const int32_t> values);
  void PutNumbers(KSAtom key, std::span<const float> values);
  // Leaves out a black point of [0 0 0], which is the default
  // (ISO 32000-1, 8.6.5.2).
  void PutWhiteBlackPoint(std::span<const float, 3> white, std::span<const float, 3> black);

  CosValue GetResult() const { return result_; }

 private:
  CosKind NextKind() const { return open_.empty() ? CosKind::kIndirect : CosKind::kDirect; }

  CosDoc doc_;
  CosStack open_;
  CosValue result_;
};

}  // namespace zolf
