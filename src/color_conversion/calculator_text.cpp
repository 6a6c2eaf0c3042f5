/*
 * Turns the item tree of a calculator function into program text. AppendItems adds to one string
 * and calls itself for nested procedures, and an item that cannot be written raises, so the caller
 * gets a whole program or none.
 */
#include "color_conversion/calculator_text.h"

#include <array>

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::color_conversion {
namespace {

void AppendReal(String& text, float value) {
  std::array<char, 64> room;
  const std::string_view written = gro::CalculatorRealText(value, room);
  Require(!written.empty(), kErrBadFunction);
  text += written;
}

void AppendItems(String& text, const gro::PDFPCItemList& items) {
  text += "{ ";
  for (const gro::PDFPCItem& item : items) {
    switch (item.GetKind()) {
      case gro::PDFPCItem::kInteger:
        text += std::to_string(item.GetInt());
        break;
      case gro::PDFPCItem::kReal:
        AppendReal(text, item.GetReal());
        break;
      case gro::PDFPCItem::kBoolean:
        text += item.GetBool() ? "true" : "false";
        break;
      case gro::PDFPCItem::kProcedure:
        AppendItems(text, item.GetList());
        // The items 2, a procedure with dup, and if give "{ 2 { dup } if } "; a further blank here
        // would double the one after the inner brace.
        continue;  // it ends in its own blank
      case gro::PDFPCItem::kOperator: {
        const std::string_view name = KSAtomGetString(static_cast<KSAtom>(item.GetInt()));
        // The item holds the atom of a name, so this keeps a name that is no calculator operator
        // out of the program.
        Require(gro::CalculatorOperatorCode(name) != gro::kUnknownOperator, kErrBadFunction);
        text += name;
        break;
      }
    }
    text += ' ';
  }
  text += "} ";
}

}  // namespace

String CalculatorProgramText(const gro::PDFPCItemList& program) {
  String text;
  AppendItems(text, program);
  return text;
}

}  // namespace zolf::color_conversion
