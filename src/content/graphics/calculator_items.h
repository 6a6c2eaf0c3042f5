// The programs of calculator functions (ISO 32000-1, 7.10.5) as trees of items, one list for each
// level of braces: read from a function's stream, printed as text, and handed to the graphics
// library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "content/graphics/functions.h"
#include "graphics/model/calculator.h"
#include "syntax/byte_cursor.h"

namespace zolf::gro {

class PDFPCItem;
using PDFPCItemList = PDFList<PDFPCItem>;

class PDFPCItem {
 public:
  enum Kind : uint32_t { kInteger = 1, kBoolean = 2, kOperator = 3, kReal = 4, kProcedure = 5 };

  // Kind 1 keeps `value`, kind 2 its low 16 bits, kind 3 takes it as the operator's atom
  // (KSAtomNull for a word that is no calculator operator).
  PDFPCItem(int32_t value, Kind kind);
  explicit PDFPCItem(float real) : kind_(kReal), real_(real) {}
  explicit PDFPCItem(PDFPCItemList list) : kind_(kProcedure), list_(std::move(list)) {}

  Kind GetKind() const { return kind_; }
  int32_t GetInt() const { return value_; }
  bool GetBool() const { return value_ != 0; }
  float GetReal() const { return real_; }
  // Empty but for a procedure.
  PDFPCItemList GetList() const { return list_; }

 private:
  Kind kind_;
  int32_t value_ = 0;
  float real_ = 0;
  PDFPCItemList list_;
};

// The code of a calculator operator, as the graphics library's program form numbers them;
// kUnknownOperator for any other name.
inline constexpr int32_t kUnknownOperator = 40;
int32_t CalculatorOperatorCode(std::string_view name);
// Empty for a code that no operator has.
std::string_view CalculatorOperatorName(int32_t code);

// One level of braces, from the cursor's position to its "}" or to the end. Throws PDFError:
// kErrCalculatorToken for a string, kErrNumberOutOfRange for an integer beyond 32 bits,
// kErrBadFunction past the nesting limit, kErrListFull for a level of more than 501 items.
PDFPCItemList ParseProgram(ByteCursor& input);
// The program of a calculator function's stream.
PDFPCItemList GetProgram(const PDFPostScriptFunction& function);

// The text of a real of a program: the shortest decimal that reads back as the same float, with a
// point and without an exponent (ISO 32000-1, 7.3.3), in `room`. Empty for one that is no finite
// number.
std::string_view CalculatorRealText(float value, std::array<char, 64>& room);

// Appends the text of the items, in braces, as a function's stream holds it, and answers the
// counter of items written, which puts a line break after every 15th. Reals have six decimals,
// unless those would read back as another value: then they have as many as it takes. Throws
// PDFError: kErrInternal for an operator without a name, kErrBadFunction for a real that is no
// finite number.
int32_t WriteCalculatorProgram(const PDFPCItemList& program, PDFBuffer& buffer, int32_t counter);

// The graphics library's own program, compiled from the items' text; nothing when it cannot run
// them (an unknown operator, say).
std::optional<vexel::CalculatorProgram> ToVexelProgram(const PDFPCItemList& program);
// The items of a graphics-library program, parsed from its text.
PDFPCItemList FromVexelProgram(const vexel::CalculatorProgram& program);

}  // namespace zolf::gro
