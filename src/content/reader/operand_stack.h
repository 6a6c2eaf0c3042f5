// The operands of content operators. Numbers, names and strings stay lexer tokens until a handler
// pops them; only arrays and dictionaries become Cos objects, direct ones in the contents'
// document, which the stack destroys unless a handler keeps them.
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "syntax/token.h"

namespace zolf::reader {

struct Operand {
  CosType kind = kCosNull;
  CosToken token;
  CosObj object = kCosNullObj;  // an array or dictionary
};

// A popped array or dictionary, destroyed at the end of its scope unless kept.
class PoppedObject {
 public:
  explicit PoppedObject(CosObj obj) : obj_(obj) {}
  ~PoppedObject();
  PoppedObject(const PoppedObject&) = delete;
  PoppedObject& operator=(const PoppedObject&) = delete;

  CosValue get() const { return obj_; }
  // The caller now owns the object.
  CosObj Keep() { return std::exchange(obj_, kCosNullObj); }

 private:
  CosObj obj_;
};

class OperandStack {
 public:
  OperandStack() = default;
  ~OperandStack() { Clear(); }
  OperandStack(const OperandStack&) = delete;
  OperandStack& operator=(const OperandStack&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The operand `depth` places below the top; the stack must hold it.
  const Operand& Peek(size_t depth = 0) const { return slots_[size_ - 1 - depth]; }

  void PushToken(CosType kind, const CosToken& token);
  void PushObject(CosType kind, CosObj object);

  // Each raises kErrPDEParseStackUnderflow on an empty stack, and the error of its kind for an
  // operand of another kind, which then stays on the stack.
  double PopNumber();
  int32_t PopInt();
  KSAtom PopName();
  // The name's text without "/", valid until the next push.
  std::string_view PopNameText();
  std::string_view PopString();
  PoppedObject PopArray();
  // Raises kErrBadParameter for another kind.
  PoppedObject PopDict();
  // Any operand; what it held is dropped.
  void Drop();
  void Clear();

 private:
  Operand& Top();

  Vector<Operand> slots_;  // reused, so that steady reading allocates nothing
  size_t size_ = 0;
};

}  // namespace zolf::reader
