#include "color_conversion/calculator_text.h"

#include <charconv>
#include <cmath>

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::color_conversion {
namespace {

void AppendReal(String& text, float value) {
  Require(std::isfinite(value), kErrBadFunction);
  // PDF numbers have no exponent (ISO 32000-1, 7.3.3), and the widest float is 39 digits.
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  const std::string_view written(digits, static_cast<size_t>(result.ptr - digits));
  text += written;
  // Without a point the reader would take it for an integer.
  if (written.find('.') == std::string_view::npos) text += ".0";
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
        continue;  // it ends in its own blank
      case gro::PDFPCItem::kOperator: {
        const std::string_view name = KSAtomGetString(static_cast<KSAtom>(item.GetInt()));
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
