#include "content/reader/operand_stack.h"

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf::reader {

PoppedObject::~PoppedObject() {
  if (obj_ != kCosNullObj) Try([&] { CosObjDestroy(obj_); });
}

void OperandStack::PushToken(CosType kind, const CosToken& token) {
  if (size_ == slots_.size()) slots_.emplace_back();
  Operand& slot = slots_[size_];
  slot.kind = kind;
  slot.token = token;
  slot.object = kCosNullObj;
  ++size_;
}

void OperandStack::PushObject(CosType kind, CosObj object) {
  if (size_ == slots_.size()) slots_.emplace_back();
  Operand& slot = slots_[size_];
  slot.kind = kind;
  slot.token.kind = TokenKind::kEnd;
  slot.object = object;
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

PoppedObject OperandStack::PopArray() {
  Operand& top = Top();
  Require(top.kind == kCosArray, kErrExpectedArray);
  --size_;
  return PoppedObject(std::exchange(top.object, kCosNullObj));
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
  if (top.object != kCosNullObj) PoppedObject(std::exchange(top.object, kCosNullObj));
}

void OperandStack::Clear() {
  while (size_ > 0) Drop();
}

}  // namespace zolf::reader
