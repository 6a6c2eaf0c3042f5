/*
 * Operands wait as cells of one size, while the bytes of texts and the elements of closed
 * containers lie in two side stores that cells refer to by offset, so a store can grow and move
 * without making a cell stale. Closing a mark folds the cells above it into one container cell,
 * from which ToCosObj can build a document object. Offsets hold until Recycle clears the stores.
 */
#include "render/interpreter/operand_stack.h"

#include "runtime/limits.h"

namespace zolf {
namespace {

Operand StoredOperand(OperandKind kind, size_t offset, size_t size) {
  Operand operand{kind, static_cast<uint32_t>(size), {}};
  operand.offset = offset;
  return operand;
}

// A dictionary operand with an odd count is told before any key that is no name. An inline
// image's entries are read in turn up to ID, so there the first bad key is met first.
void CheckEntries(std::span<const Operand> entries, Op opener) {
  const bool even = entries.size() % 2 == 0;
  if (opener == Op::kBeginDict) Require(even, kErrBadDict);
  for (size_t i = 0; i < entries.size(); i += 2) {
    Require(entries[i].kind == OperandKind::kName, kErrBadDictKey);
  }
  Require(even, kErrBadDict);
}

}  // namespace

void OperandStack::PushText(OperandKind kind, std::string_view text) {
  cells_.push_back(StoredOperand(kind, text_.size(), text.size()));
  *std::copy(text.begin(), text.end(), text_.Extend(text.size() + 1)) = 0;
}

// Inner containers close before outer ones, so the elements of each lie side by side. For `[1 [2
// 3] 4]` on empty storage, the inner close stores 2 and 3 at offset 0; the outer one stores 1, the
// inner cell and 4 at offset 2, size 3.
void OperandStack::CloseMark(Op opener) {
  Require(!marks_.empty() && marks_.back().opener == opener, kErrWrongOperandType);
  const std::span<const Operand> members = std::span(cells_).last(count());
  Require(members.size() <= limits::kOperandElements, kErrTooComplexClass2);
  const OperandKind kind = opener == Op::kBeginArray ? OperandKind::kArray : OperandKind::kDict;
  if (kind == OperandKind::kDict) CheckEntries(members, opener);

  const Operand container = StoredOperand(kind, elements_.size(), members.size());
  elements_.insert(elements_.end(), members.begin(), members.end());
  // `members` is a view of cells_, so the copy comes first; DropToMark counts from the last mark,
  // so that mark is popped after it.
  DropToMark();
  marks_.pop_back();
  cells_.push_back(container);
}

vexel::Matrix OperandStack::PopMatrix() {
  // The declarators run left to right, so the last operands come off first: `1 0 0 1 50 70` gives
  // translation (50, 70), then y_axis (0, 1), then x_axis (1, 0).
  const vexel::Point translation = PopPoint(), y_axis = PopPoint(), x_axis = PopPoint();
  return {x_axis.x, x_axis.y, y_axis.x, y_axis.y, translation.x, translation.y};
}

CosValue OperandStack::ToCosObj(CosDoc doc, const Operand& operand, int nesting) const {
  Require(nesting < limits::kObjectNesting, kErrTooComplexClass2);
  switch (operand.kind) {
    case OperandKind::kInteger:
      return CosValue::Int(static_cast<int32_t>(operand.number));
    case OperandKind::kReal:
      return CosValue::Real(operand.number);
    case OperandKind::kBoolean:
      return CosValue::Bool(operand.number != 0);
    case OperandKind::kNull:
      return {};
    case OperandKind::kName:
      return CosValue::Name(CosName::FromText(doc, Text(operand)));
    case OperandKind::kString:
      return CosValue::NewString(doc, Text(operand));
    case OperandKind::kArray:
    case OperandKind::kDict:
      break;
  }

  const bool is_array = operand.kind == OperandKind::kArray;
  const CosValue container = is_array ? CosValue(CosArray::New(doc)) : CosDict::New(doc);
  // A nested conversion can raise, for instance at the nesting limit; the half-built container is
  // then destroyed.
  ScopeExit discard([&] { CosObjDestroy(container); });
  const std::span<const Operand> members = Elements(operand);
  for (size_t i = 0; i < members.size(); i += is_array ? 1 : 2) {
    if (is_array) {
      CosArray(container).Append(ToCosObj(doc, members[i], nesting + 1));
    } else {
      CosDict(container).Put(Text(members[i]), ToCosObj(doc, members[i + 1], nesting + 1));
    }
  }
  discard.Dismiss();
  return container;
}

// A mark exactly at `depth` goes too: with marks at 1 and 2, Truncate(2) keeps only the first, and
// Truncate(0) clears everything.
void OperandStack::Truncate(size_t depth) {
  if (depth < cells_.size()) cells_.resize(depth);
  while (!marks_.empty() && marks_.back().depth >= depth) marks_.pop_back();
}

}  // namespace zolf
