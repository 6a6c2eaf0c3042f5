/*
 * Keeps operands in two vectors that grow but are not shortened here: one slot per operand on the
 * stack, and a pool where the elements of arrays lie end to end. Separate counters say how much of
 * each is live, so a pop only lowers a counter and the popped data stays readable until a push
 * reuses its place. Arrays must leave in the reverse order of their pushes, because popping one
 * cuts the pool back to its first element. Cos objects held by operands pass to the popping caller
 * or are destroyed when dropped.
 */
#include "content/reader/operand_stack.h"

#include <algorithm>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"
#include "zolf/cos.h"

namespace zolf::reader {
namespace {

// The handle is nulled before the destroy call runs, so a failure there or a second call cannot
// destroy the object twice. Try keeps an error from leaving the destructors that come through
// here.
void DestroyObject(Operand& operand) {
  if (operand.object != kCosNullObj) {
    Try([&] { CosObjDestroy(std::exchange(operand.object, kCosNullObj)); });
  }
}

}  // namespace

void SetNumberToken(CosToken& operand, const CosToken& number) {
  operand.kind = number.kind;
  operand.is_hex = false;
  operand.skipped_bytes = false;
  operand.digits = number.digits;
  operand.integer = number.integer;
  operand.real = number.real;
  operand.text = {};
}

CosObj OperandToCosObj(CosDoc doc, Operand& operand) {
  const CosToken& token = operand.token;
  switch (operand.kind) {
    case kCosNull:
      return kCosNullObj;
    case kCosInteger:
      // 3000000000, for example, is above INT32_MAX and so takes the 64-bit path, which needs the
      // document.
      return token.IsIntegerIn(INT32_MIN, INT32_MAX)
                 ? CosValue::Int(static_cast<int32_t>(token.integer)).handle()
                 : CosValue::NewInt64(doc, token.integer).handle();
    case kCosReal:
      return CosValue::Real(KSDoubleToFloatChecked(token.real)).handle();
    case kCosBoolean:
      return CosValue::Bool(token.text == "true").handle();
    case kCosName:
      return CosValue::Name(CosName::FromText(doc, token.Name())).handle();
    case kCosString: {
      // A string keeps the form it was written in, so that a property list writes back alike.
      const CosObj string = CosValue::NewString(doc, token.text).handle();
      if (token.is_hex) CosStringSetHexFlag(string, true);
      return string;
    }
    case kCosDict:
    case kCosArray:
      // Leaves null in the operand, so that a later DestroyObject on it does not destroy what the
      // caller now owns.
      return std::exchange(operand.object, kCosNullObj);
    default:
      Raise(kErrUnexpectedToken);
  }
}

PoppedElements::~PoppedElements() {
  for (Operand& element : elements_) DestroyObject(element);
}

PoppedObject::~PoppedObject() {
  if (obj_ != kCosNullObj) Try([&] { CosObjDestroy(obj_); });
}

void OperandStack::PushToken(CosType kind, const CosToken& token) {
  if (size_ == slots_.size()) slots_.emplace_back();
  Operand& slot = slots_[size_];
  slot.kind = kind;
  if (kind == kCosInteger || kind == kCosReal) {
    SetNumberToken(slot.token, token);
  } else {
    slot.token = token;
  }
  slot.object = kCosNullObj;
  slot.count = 0;
  ++size_;
}

Operand& OperandStack::AddElement() {
  if (pool_size_ == pool_.size()) pool_.emplace_back();
  Operand& element = pool_[pool_size_++];
  element.kind = kCosNull;
  element.object = kCosNullObj;
  element.count = 0;
  return element;
}

void OperandStack::PushArray(size_t first) {
  if (size_ == slots_.size()) slots_.emplace_back();
  Operand& slot = slots_[size_];
  slot.kind = kCosArray;
  slot.token.kind = TokenKind::kEnd;
  slot.object = kCosNullObj;
  slot.first = static_cast<uint32_t>(first);
  // With `first` 4 and a pool size of 7, the array owns elements 4 to 6 and the count is 3.
  slot.count = static_cast<uint32_t>(pool_size_ - first);
  ++size_;
}

void OperandStack::DropElements(size_t first) {
  for (size_t i = first; i < pool_size_; ++i) DestroyObject(pool_[i]);
  pool_size_ = std::min(pool_size_, first);
}

void OperandStack::PushObject(CosType kind, CosObj object) {
  if (size_ == slots_.size()) slots_.emplace_back();
  Operand& slot = slots_[size_];
  slot.kind = kind;
  slot.token.kind = TokenKind::kEnd;
  slot.object = object;
  slot.count = 0;
  ++size_;
}

Operand& OperandStack::Top() {
  Require(size_ > 0, kErrPDEParseStackUnderflow);
  return slots_[size_ - 1];
}

double OperandStack::PopNumber() {
  Operand& top = Top();
  Require(top.kind == kCosInteger || top.kind == kCosReal, kErrExpectedNumber);
  --size_;
  return top.token.Number();
}

int32_t OperandStack::PopInt() {
  Operand& top = Top();
  Require(top.kind == kCosInteger || top.kind == kCosReal, kErrExpectedNumber);
  // Converted while the operand still counts as on the stack, so an error raised here leaves it
  // there.
  const int32_t value = top.kind == kCosInteger ? KSInt64ToInt32Checked(top.token.integer)
                                                : KSDoubleToInt32Saturate(top.token.real);
  --size_;
  return value;
}

std::string_view OperandStack::PopNameText() {
  Operand& top = Top();
  Require(top.kind == kCosName, kErrExpectedName);
  --size_;
  return top.token.Name();
}

KSAtom OperandStack::PopName() { return Intern(PopNameText()); }

std::string_view OperandStack::PopString() {
  Operand& top = Top();
  Require(top.kind == kCosString, kErrExpectedString);
  --size_;
  return top.token.text;
}

PoppedObject OperandStack::PopArray(CosDoc doc) {
  Operand& top = Top();
  Require(top.kind == kCosArray, kErrExpectedArray);
  --size_;
  // Lowering the pool size below frees no storage, so this span stays valid while the elements are
  // converted, as nothing is added to the pool meanwhile.
  const std::span<Operand> elements(pool_.data() + top.first, top.count);
  pool_size_ = top.first;
  // If a conversion raises midway, this destroys the objects of elements not yet reached; those
  // already converted hold null by then.
  PoppedElements owned(elements);
  PoppedObject array(CosArray::New(doc));
  int32_t index = 0;
  for (Operand& element : elements)
    CosArray(array.get()).Put(index++, OperandToCosObj(doc, element));
  return array;
}

PoppedElements OperandStack::PopArrayElements() {
  Operand& top = Top();
  Require(top.kind == kCosArray, kErrExpectedArray);
  --size_;
  pool_size_ = top.first;
  return PoppedElements(std::span<Operand>(pool_.data() + top.first, top.count));
}

PoppedObject OperandStack::PopDict() {
  Operand& top = Top();
  Require(top.kind == kCosDict);
  --size_;
  return PoppedObject(std::exchange(top.object, kCosNullObj));
}

void OperandStack::Drop() {
  Operand& top = Top();
  --size_;
  DestroyObject(top);
  // The top array's elements are the last in the pool: with arrays at 0 to 2 and 3 to 4, dropping
  // the second destroys 3 and 4 and leaves a size of 3.
  if (top.kind == kCosArray) DropElements(top.first);
}

void OperandStack::Clear() {
  while (size_ > 0) Drop();
  // Elements of an array whose reading failed.
  DropElements(0);
}

}  // namespace zolf::reader
