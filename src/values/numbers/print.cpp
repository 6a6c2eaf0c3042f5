/*
 * Formats printf-style text and sends it piece by piece to a PrintSink. Printer copies literal
 * text through, reads each directive into a Directive, lets Convert fill a Field from the next
 * argument, and writes that Field with its padding. The formatting functions only fill the Field
 * and never touch the sink. Arguments are consumed strictly in the order of the format, so width
 * and precision given as "*" come before the value they apply to.
 */
#include "values/numbers/print.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "values/c_strings.h"
#include "values/numbers/number_text.h"

namespace zolf {
namespace {

constexpr int kDefaultPrecision = 6;
constexpr int kMaxStringLength = 32767;
// Decimals beyond these are printed as zeros.
constexpr int kMaxFractionDigits = 60;
// The least exponent that "g" prints in fixed-point form.
constexpr int kLeastFixedExponent = -4;

// An absent precision differs from a precision of 0, hence the optional. A conversion of 0 means
// that the format ended inside the directive.
struct Directive {
  bool space = false;
  bool alternate = false;
  bool plus = false;
  bool left = false;
  bool zero = false;
  bool trim = false;
  int64_t width = 0;
  std::optional<int> precision;
  char conversion = 0;
};

// Text in a fixed buffer. Append does not check for room, so kSize must cover the longest text a
// caller can build; view() covers only the characters written so far.
template <size_t kSize>
class SmallText {
 public:
  void Append(char c) { chars_[size_++] = c; }
  void AppendNumber(uint32_t value, int base) {
    size_ = std::to_chars(&chars_[size_], chars_.end(), value, base).ptr - chars_.data();
  }
  void DropLast() { --size_; }
  void ToUpperCase() { std::transform(&chars_[0], &chars_[size_], &chars_[0], KStoupper); }
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, kSize> chars_;
  size_t size_ = 0;
};

// What one conversion prints, in order.
struct Field {
  std::string_view prefix;
  // Runs of zeros are kept as counts, so a large width or precision needs no room in the buffers.
  int64_t leading_zeros = 0;
  std::string_view literal;
  SmallText<400> digits;  // the largest double with kMaxFractionDigits decimals fits
  int64_t trailing_zeros = 0;
  SmallText<8> exponent;
};

std::string_view SignOf(bool negative, const Directive& d) {
  return negative ? "-" : d.plus ? "+" : d.space ? " " : "";
}

void FormatInteger(uint32_t value, int base, const Directive& d, Field& field) {
  if (KStolower(d.conversion) == 'd') {
    const bool negative = static_cast<int32_t>(value) < 0;
    // Unsigned negation gives the magnitude even of INT32_MIN, which prints as 2147483648.
    if (negative) value = 0 - value;
    field.prefix = SignOf(negative, d);
  }
  // Zero gets no digits here. The default precision of 1 supplies its "0" as a leading zero, and
  // an explicit precision of 0 prints nothing.
  if (value != 0) field.digits.AppendNumber(value, base);
  if (d.conversion == 'X') field.digits.ToUpperCase();

  int64_t precision = d.precision.value_or(1);
  // Zero filling is treated as a higher precision, less the sign: -42 with "%05d" has precision 4
  // and two digits, so two zeros follow the sign and give "-0042".
  if (d.zero) precision = std::max(precision, d.width - std::ssize(field.prefix));
  field.leading_zeros = std::max<int64_t>(precision - std::ssize(field.digits.view()), 0);
  if (!d.alternate || value == 0) return;
  if (base == 16) field.prefix = d.conversion == 'X' ? "0X" : "0x";
  if (d.conversion == 'o') field.leading_zeros = std::max<int64_t>(field.leading_zeros, 1);
}

// Prints the digits before index `point`, the point itself, and `places` more.
void FormatMantissa(const DecimalDigits& number, int point, int places, const Directive& d,
                    Field& field) {
  // A negative value that rounds to zero loses its minus sign: -0.001 with "%.2f" prints "0.00".
  field.prefix = SignOf(number.negative && !number.IsZero(), d);
  // Starting at point - 1 prints exactly one zero for values below 1. For 0.05 the point is -1, so
  // the loop runs once, at index -2; the decimals then come from indexes -1 and 0.
  for (int i = std::min(point - 1, 0); i < point; ++i) field.digits.Append(number.At(i));
  if (places > 0 || d.alternate) field.digits.Append('.');
  const int shown = std::min(places, kMaxFractionDigits);
  for (int i = 0; i < shown; ++i) field.digits.Append(number.At(point + i));
  field.trailing_zeros = places - shown;
}

void FormatFixed(const DecimalDigits& number, int places, const Directive& d, Field& field) {
  FormatMantissa(number, number.point, places, d, field);
  // Without a point in the text, trimming would eat zeros of the whole part and turn "100" into
  // "1".
  if (!d.trim || (places == 0 && !d.alternate)) return;
  field.trailing_zeros = 0;
  while (field.digits.view().ends_with('0')) field.digits.DropLast();
  if (field.digits.view().ends_with('.')) field.digits.DropLast();
}

void FormatScientific(const DecimalDigits& number, int places, const Directive& d, Field& field) {
  FormatMantissa(number, 1, places, d, field);
  // The digits are scaled as 0.d1d2..., so the exponent with one digit before the point is one
  // less: 1234 has point 4 and prints e+03.
  const int exponent = number.IsZero() ? 0 : number.point - 1;
  field.exponent.Append(d.conversion == KStoupper(d.conversion) ? 'E' : 'e');
  field.exponent.Append(exponent < 0 ? '-' : '+');
  // The exponent has at least two digits.
  if (std::abs(exponent) < 10) field.exponent.Append('0');
  field.exponent.AppendNumber(std::abs(exponent), 10);
}

// Rounding comes first, since it can move the point and so change the form. With precision 6,
// 999999.5 becomes 1000000, whose point of 7 exceeds the precision, and prints as "1e+06".
void FormatGeneral(double value, int precision, const Directive& d, Field& field) {
  const DecimalDigits number = KSDoubleToDigits(value, precision, DigitMode::kSignificant);
  // The count leaves out trailing zeros, which is how they vanish from the output; the "#" flag
  // keeps them by using the full precision.
  const int significant = d.alternate ? precision : number.count;
  const int point = number.IsZero() ? 1 : number.point;
  if (point > kLeastFixedExponent && point <= precision) {
    FormatFixed(number, std::max(significant - point, 0), d, field);
  } else {
    FormatScientific(number, significant - 1, d, field);
  }
}

void FormatDouble(double value, const Directive& d, Field& field) {
  const int precision = std::min(d.precision.value_or(kDefaultPrecision), kMaxStringLength);
  if (!std::isfinite(value)) {
    field.literal = std::isnan(value) ? "NaN" : "Infinity";
  } else if (d.conversion == 'f') {
    // Rounding happens at the last decimal that can be shown; FormatMantissa makes up the rest of
    // the precision with zeros.
    const int places = std::min(precision, kMaxFractionDigits);
    FormatFixed(KSDoubleToDigits(value, places, DigitMode::kFraction), precision, d, field);
  } else if (KStolower(d.conversion) == 'e') {
    FormatScientific(KSDoubleToDigits(value, precision + 1, DigitMode::kSignificant), precision, d,
                     field);
  } else {
    FormatGeneral(value, std::max(precision, 1), d, field);
  }
}

std::string_view BoundedString(const char* string, const Directive& d) {
  if (!string) string = "(null)";
  // The limit is tested before each character is read, so a string with a precision needs no
  // terminator within that length.
  const size_t limit = d.precision.value_or(kMaxStringLength);
  size_t length = 0;
  while (length < limit && string[length]) ++length;
  return {string, length};
}

class Printer {
 public:
  Printer(PrintSink& sink, const char* format, va_list arguments) : sink_(sink), format_(format) {
    // Working on its own copy, the printer leaves the caller's list where it was and does not
    // depend on how long it lives.
    va_copy(arguments_, arguments);
  }
  ~Printer() { va_end(arguments_); }

  int32_t Run() {
    while (*format_) {
      const char* const start = format_;
      while (*format_ && *format_ != '%') ++format_;
      Write({start, format_});
      // The scan stops at a percent sign or at the end of the text, so a failure here means the
      // end.
      if (!Accept('%')) break;
      const Directive directive = ReadDirective();
      if (!directive.conversion) break;
      Field field;
      Convert(directive, field);
      WriteField(field, directive);
    }
    return static_cast<int32_t>(count_);
  }

 private:
  bool Accept(char c) {
    if (*format_ != c) return false;
    ++format_;
    return true;
  }

  // Sets the flag and yields true, which keeps the loop in ReadDirective going; flags may come in
  // any order and repeat.
  bool AcceptFlag(char c, bool& flag) { return Accept(c) && (flag = true); }

  int32_t ReadCount() {
    int32_t count = 0;
    if (Accept('*')) return va_arg(arguments_, int32_t);
    // The digit test is needed because KSParseInt32 would also accept white space and a sign.
    if (KSisdigit(*format_)) format_ = KSParseInt32(format_, &count);
    return count;
  }

  Directive ReadDirective() {
    Directive d;
    while (AcceptFlag(' ', d.space) || AcceptFlag('#', d.alternate) || AcceptFlag('+', d.plus) ||
           AcceptFlag('-', d.left) || AcceptFlag('0', d.zero) || AcceptFlag('^', d.trim)) {
    }
    d.width = ReadCount();
    // A negative width from "*" means left alignment. The 64-bit field lets the next line negate
    // even the least int32_t.
    d.left |= d.width < 0;
    d.width = std::abs(d.width);
    if (Accept('.')) {
      // A negative precision counts as none given, while a lone "." gives 0.
      if (const int32_t precision = ReadCount(); precision >= 0) d.precision = precision;
    }
    // A length letter is skipped and has no effect: integers are read as 32 bits either way.
    if (!Accept('h')) Accept('l');
    if (*format_) d.conversion = *format_++;
    return d;
  }

  void Convert(const Directive& d, Field& field) {
    const auto is_one_of = [&](std::string_view letters) {
      return letters.find(d.conversion) != std::string_view::npos;
    };
    if (is_one_of("dDuUoOxX")) {
      const int base = is_one_of("xX") ? 16 : is_one_of("oO") ? 8 : 10;
      FormatInteger(va_arg(arguments_, uint32_t), base, d, field);
    } else if (is_one_of("eEfgG")) {
      FormatDouble(va_arg(arguments_, double), d, field);
    } else if (d.conversion == 's') {
      field.literal = BoundedString(va_arg(arguments_, const char*), d);
    } else if (d.conversion == 'c') {
      field.digits.Append(static_cast<char>(va_arg(arguments_, int)));
    } else {
      // An unknown letter prints itself and consumes no argument, which is also how "%%" prints a
      // percent sign.
      field.digits.Append(d.conversion);
    }
  }

  void WriteField(const Field& field, const Directive& d) {
    // Padding is negative when the field is wider than the width; Repeat then writes nothing, and
    // the field is never cut.
    const int64_t padding = d.width - std::ssize(field.prefix) - field.leading_zeros -
                            std::ssize(field.literal) - std::ssize(field.digits.view()) -
                            field.trailing_zeros - std::ssize(field.exponent.view());
    if (!d.left) Repeat(" ", padding);
    Write(field.prefix);
    Repeat("0", field.leading_zeros);
    Write(field.literal);
    Write(field.digits.view());
    Repeat("0", field.trailing_zeros);
    Write(field.exponent.view());
    if (d.left) Repeat(" ", padding);
  }

  void Repeat(std::string_view text, int64_t count) {
    for (; count > 0; --count) Write(text);
  }

  void Write(std::string_view text) {
    if (!text.empty()) sink_.Write(text);
    // Counts bytes handed to the sink, whatever the sink does with them.
    count_ += text.size();
  }

  PrintSink& sink_;
  const char* format_;
  va_list arguments_;
  size_t count_ = 0;
};

struct StringSink final : PrintSink {
  void Write(std::string_view bytes) override { text += bytes; }
  String text;
};

}  // namespace

int32_t VPrint(PrintSink& sink, const char* format, va_list arguments) {
  return Printer(sink, format, arguments).Run();
}

String PrintToString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  StringSink sink;
  Printer printer(sink, format, arguments);
  // The list can end before Run because the printer holds its own copy.
  va_end(arguments);
  printer.Run();
  // A member of a local is not moved implicitly on return, so the explicit move avoids copying the
  // text.
  return std::move(sink.text);
}

}  // namespace zolf
