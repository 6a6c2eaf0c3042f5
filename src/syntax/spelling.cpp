#include "syntax/spelling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "runtime/error.h"
#include "syntax/char_class.h"
#include "values/numbers/number_text.h"

namespace zolf {
namespace {

// Old readers cannot take longer lines (ISO 32000-1, 7.5.1).
constexpr size_t kLongestStringLine = 255;

template <typename Int>
void AppendDecimal(String& out, Int value) {
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr - digits);
}

void AppendHexByte(String& out, uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

bool NeedsEscapeInName(uint8_t c) {
  return c < '!' || c > '~' || c == '#' || HasClass(c, kEndsToken);
}

}  // namespace

void AppendInteger(String& out, int64_t value) { AppendDecimal(out, value); }
void AppendUnsigned(String& out, uint64_t value) { AppendDecimal(out, value); }

void AppendReal(String& out, double value, int significant_digits) {
  Require(std::isfinite(value), kErrNumberOutOfRange);
  const DecimalDigits decimal = KSDoubleToDigits(
      value, std::clamp(significant_digits, 1, DecimalDigits::kMaxDigits), DigitMode::kSignificant);
  if (decimal.IsZero()) {
    out += "0.0";
    return;
  }
  if (decimal.negative) out += '-';
  if (decimal.point <= 0) out += '0';
  for (int i = std::min(decimal.point, 0); i < decimal.count || i <= decimal.point; ++i) {
    if (i == decimal.point) out += '.';
    out += decimal.At(i);
  }
}

void AppendName(String& out, std::string_view name) {
  out += '/';
  if (std::none_of(name.begin(), name.end(), NeedsEscapeInName)) {
    out += name;
    return;
  }
  for (char c : name) {
    if (NeedsEscapeInName(c)) {
      out += '#';
      AppendHexByte(out, c);
    } else {
      out += c;
    }
  }
}

void AppendLiteralString(String& out, std::string_view bytes) {
  out += '(';
  size_t line_start = out.size();
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      out += c == '\r' ? "\\r" : "\\n";
    } else {
      if (c == '\\' || c == '(' || c == ')') out += '\\';
      out += c;
    }
    if (out.size() - line_start >= kLongestStringLine) {
      out += "\\\r";
      line_start = out.size();
    }
  }
  out += ')';
}

void AppendHexString(String& out, std::string_view bytes) {
  out += '<';
  for (char c : bytes) AppendHexByte(out, c);
  out += '>';
}

}  // namespace zolf
