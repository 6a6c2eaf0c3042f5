// The operands that wait for their operator.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "graphics/model/geometry.h"
#include "render/interpreter/operators.h"
#include "runtime/error.h"

namespace zolf {

enum class OperandKind : uint8_t {
  kInteger,
  kReal,
  kBoolean,
  kNull,
  kName,
  kString,
  kArray,
  kDict
};

struct Operand {
  bool IsNumber() const { return kind <= OperandKind::kReal; }
  // Raises kErrWrongOperandType for another kind.
  double Number() const {
    Require(IsNumber(), kErrWrongOperandType);
    return number;
  }

  OperandKind kind;
  uint32_t size;  // of a text, or the elements of a container
  union {
    double number;
    size_t offset;  // of the text or the elements, in the stack's storage
  };
};

// Popped operands keep their text and elements until Recycle, and nothing is allocated in the
// steady state. Popping raises kErrTooFewOperands and kErrWrongOperandType.
class OperandStack {
 public:
  void PushNumber(OperandKind kind, double value) { cells_.push_back({kind, 0, {value}}); }
  void PushText(OperandKind kind, std::string_view text);

  // A mark is where an array, a dictionary or an inline image begins.
  void PushMark(Op opener) { marks_.push_back({opener, cells_.size()}); }
  // Replaces the last mark, which must be the opener's, and all above it by one container.
  void CloseMark(Op opener);

  size_t depth() const { return cells_.size(); }
  // The operands above the last mark.
  size_t count() const { return cells_.size() - (marks_.empty() ? 0 : marks_.back().depth); }

  const Operand& Top() const {
    RequireOperands(1);
    return cells_.back();
  }
  Operand Pop() {
    const Operand top = Top();
    cells_.pop_back();
    return top;
  }
  Operand Pop(OperandKind kind) {
    Require(Top().kind == kind, kErrWrongOperandType);
    return Pop();
  }
  double PopNumber() { return Pop().Number(); }
  float PopFloat() { return static_cast<float>(PopNumber()); }
  int32_t PopInteger() { return static_cast<int32_t>(Pop(OperandKind::kInteger).number); }
  std::string_view PopName() { return Text(Pop(OperandKind::kName)); }
  vexel::Point PopPoint() {
    const double y = PopNumber();
    return {PopNumber(), y};
  }
  vexel::Matrix PopMatrix();

  // A zero byte follows the text.
  std::string_view Text(const Operand& operand) const {
    return {reinterpret_cast<const char*>(text_.data()) + operand.offset, operand.size};
  }
  MutableByteSpan MutableText(const Operand& operand) {
    return {text_.data() + operand.offset, operand.size};
  }
  // Those of a dictionary are its keys and values in turn.
  std::span<const Operand> Elements(const Operand& operand) const {
    return {elements_.data() + operand.offset, operand.size};
  }

  // A new direct object, which the caller destroys.
  CosValue ToCosObj(CosDoc doc, const Operand& operand, int nesting = 0) const;

  // Drops operands, and the marks above them, until no more than `depth` are left.
  void Truncate(size_t depth);
  void DropToMark() { cells_.resize(cells_.size() - count()); }
  // Called between operators.
  void Recycle() {
    if (!cells_.empty()) return;
    text_.clear();
    elements_.clear();
  }

 private:
  struct Mark {
    Op opener;
    size_t depth;
  };

  void RequireOperands(size_t wanted) const {
    if (count() < wanted) [[unlikely]] {
      Raise(marks_.empty() ? kErrTooFewOperands : kErrWrongOperandType);
    }
  }

  Vector<Operand> cells_;
  Vector<Mark> marks_;
  Vector<Operand> elements_;
  Bytes text_;
};

}  // namespace zolf
