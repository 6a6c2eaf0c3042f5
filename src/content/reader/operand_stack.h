// The operands of content operators. Numbers, names and strings stay lexer tokens until a handler
// pops them; an array keeps its elements as operands of their own until a handler asks for a Cos
// object. Dictionaries, and arrays and dictionaries inside arrays, are Cos objects, direct ones
// in the contents' document, which the stack destroys unless a handler keeps them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "syntax/token.h"

namespace zolf::reader {

struct Operand {
  CosType kind = kCosNull;
  CosToken token;
  CosObj object = kCosNullObj;  // a dictionary, or an array inside an array
  // An array on the stack: its elements, `count` of them from `first` in the element pool.
  uint32_t first = 0;
  uint32_t count = 0;
};

// Sets the token of a number operand: its value, without the characters it was written in, which
// no handler reads again.
void SetNumberToken(CosToken& operand, const CosToken& number);

// The Cos object of an operand that holds no elements of the pool: a direct one in `doc`, which
// the caller owns; null for null. Takes the operand's object.
CosObj OperandToCosObj(CosDoc doc, Operand& operand);

// The elements of a popped array, with what they hold destroyed at the end of its scope; valid
// until the next push.
class PoppedElements {
 public:
  explicit PoppedElements(std::span<Operand> elements) : elements_(elements) {}
  ~PoppedElements();
  PoppedElements(const PoppedElements&) = delete;
  PoppedElements& operator=(const PoppedElements&) = delete;

  std::span<Operand>::iterator begin() const { return elements_.begin(); }
  std::span<Operand>::iterator end() const { return elements_.end(); }
  size_t size() const { return elements_.size(); }

 private:
  std::span<Operand> elements_;
};

// A popped array or dictionary, destroyed at the end of its scope unless kept.
class PoppedObject {
 public:
  explicit PoppedObject(CosObj obj) : obj_(obj) {}
  ~PoppedObject();
  PoppedObject(PoppedObject&& other) noexcept : obj_(other.Keep()) {}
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
  // An array is read into the pool element by element, then pushed: the slot for the next element
  // (its object, if any, is the stack's from now on), and the push of all of those added since
  // `first`, the pool's size when the array began.
  size_t PoolSize() const { return pool_size_; }
  Operand& AddElement();
  // The element that AddElement gave last goes back; it must hold no object.
  void RemoveLastElement() { --pool_size_; }
  void PushArray(size_t first);

  // Each raises kErrPDEParseStackUnderflow on an empty stack, and the error of its kind for an
  // operand of another kind, which then stays on the stack.
  double PopNumber();
  int32_t PopInt();
  KSAtom PopName();
  // The name's text without "/", valid until the next push.
  std::string_view PopNameText();
  std::string_view PopString();
  // The array as a Cos object in `doc`.
  PoppedObject PopArray(CosDoc doc);
  PoppedElements PopArrayElements();
  // Raises kErrBadParameter for another kind.
  PoppedObject PopDict();
  // Any operand; what it held is dropped.
  void Drop();
  void Clear();

 private:
  Operand& Top();

  // Destroys the objects of the pool's elements from `first` on, and shortens the pool to it.
  void DropElements(size_t first);

  Vector<Operand> slots_;  // reused, so that steady reading allocates nothing
  size_t size_ = 0;
  Vector<Operand> pool_;  // the elements of arrays, reused likewise
  size_t pool_size_ = 0;
};

}  // namespace zolf::reader
