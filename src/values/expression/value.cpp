/*
 * Implements the operands of expressions. A value is either a computed text or a path of keys
 * below a root cabinet, and a path is looked up again at each use, so it sees earlier assignments.
 * Numbers have no form of their own: they are printed to text and parsed back when an operator
 * asks for them.
 */
#include "values/expression/value.h"

#include <cmath>
#include <limits>

#include "runtime/error.h"
#include "values/cabinet/cab_ptr.h"
#include "values/numbers/number_text.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"

namespace zolf::expression {
namespace {

// As the C library's "%g" prints it: the library's own printf spells the infinities and NaN out.
U16String NumberText(double number) {
  if (!std::isfinite(number)) {
    const std::u16string_view word = std::isnan(number) ? u"nan" : u"inf";
    return (std::signbit(number) ? u"-" : u"") + U16String(word);
  }
  const String printed = PrintToString("%g", number);
  return {printed.begin(), printed.end()};
}

}  // namespace

String KeyOf(const U16String& name) {
  const TextPtr text = TextFromUtf16(name);
  const char* bytes = KSTextGetScriptText(text.get(), kKSScriptRoman);
  return bytes ? bytes : "";
}

// Only the digits of "%g" survive: 1234567 is kept as "1.23457e+06" and reads back as 1234570.
Value::Value(double number) : text_(NumberText(number)) {}

Value Value::Member(KSCab root, const U16String& name) const {
  if (text_) return {};
  Value member;
  member.root_ = root;
  member.path_ = path_;
  member.path_.push_back(KeyOf(name));
  // Only the cabinet that would hold the entry must exist; the entry itself may be missing, so
  // that it can be assigned.
  return member.Holder() ? member : Value();
}

KSCab Value::Holder() const {
  KSCab holder = root_;
  // Stops before the last key, which names the entry inside the holder: for a, b, c the result is
  // cabinet b within a.
  for (size_t i = 0; i + 1 < path_.size(); ++i) holder = KSCabGetCab(holder, path_[i].c_str());
  return holder;
}

U16String Value::Text() const {
  const KSCab holder = Holder();
  if (!holder) return text_.value_or(u"");
  switch (KSCabGetType(holder, Key())) {
    case kKSCabValueBool:
      return KSCabGetBool(holder, Key(), false) ? u"1" : u"0";
    case kKSCabValueInt:
    case kKSCabValueUns:
    case kKSCabValueDouble:
      return NumberText(KSCabGetDouble(holder, Key(), 0));
    case kKSCabValueString:
      // The temporary text lives to the end of the statement, by which time its units have been
      // copied.
      return U16String(Utf16Of(
          TextPtr(KSTextFromScriptText(KSCabGetString(holder, Key()), kKSScriptRoman)).get()));
    case kKSCabValueText:
      return U16String(Utf16Of(KSCabGetText(holder, Key())));
    default:
      return {};
  }
}

double Value::Number() const { return KSCheckedAtof(KeyOf(Text())); }

int32_t Value::Integer() const {
  using Range = std::numeric_limits<int32_t>;
  const double number = Number();
  // Keeps the cast defined: NaN fails both comparisons and gives the minimum, as does anything out
  // of range. The upper bound, 2147483648, is exact in a double, so 2147483647.5 still truncates
  // to the maximum.
  return number >= Range::min() && number < Range::max() + 1.0 ? static_cast<int32_t>(number)
                                                               : Range::min();
}

void Value::Assign(const Value& value) const {
  // Whatever its source was, the value is stored as text.
  const TextPtr text = TextFromUtf16(value.Text());
  CabPutTextCopy(Holder(), Key(), text.get());
}

Value Value::Call(KSCab arguments) const {
  const auto function =
      reinterpret_cast<KSTextEvalProc>(KSCabGetPointerRaw(Holder(), Key(), "KSTextEvalProc"));
  TextPtr result;
  // `result` owns the text the function returns; with no function or a null return the call yields
  // an empty value.
  if (function) Try([&] { result.reset(function(arguments)); });
  return result ? Value(U16String(Utf16Of(result.get()))) : Value();
}

}  // namespace zolf::expression
