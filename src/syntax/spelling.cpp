/*
 * Spells values as PDF syntax, appending to a string that the caller owns and leaving what it
 * holds in place. Names and literal strings copy runs of plain bytes whole and escape only the
 * bytes that need it, while numbers are built in a local buffer first.
 */
#include "syntax/spelling.h"

#include <algorithm>
#include <array>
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
  // Enough for the longest 64-bit value, which takes 20 characters with its sign.
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr - digits);
}

void AppendHexByte(String& out, uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The bytes that a name spells as "#" and two hexadecimal digits (ISO 32000-1, 7.3.5).
constexpr auto kEscapedInName = [] {
  // Worked out at compile time, so that testing a byte is one lookup. The name "A B#" is written
  // as "/A#20B#23".
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c < '!' || c > '~' || c == '#' || HasClass(c, kEndsToken);
  }
  return table;
}();

bool NeedsEscapeInName(uint8_t c) { return kEscapedInName[c]; }

// Parentheses are escaped even when balanced, so no pairing has to be tracked. A raw CR would be
// read back as LF, hence the line ends.
bool NeedsEscapeInString(char c) {
  return c == '\\' || c == '(' || c == ')' || c == '\r' || c == '\n';
}

}  // namespace

void AppendInteger(String& out, int64_t value) { AppendDecimal(out, value); }
void AppendUnsigned(String& out, uint64_t value) { AppendDecimal(out, value); }

void AppendReal(String& out, double value, int significant_digits) {
  Require(std::isfinite(value), kErrNumberOutOfRange);
  const DecimalDigits decimal = KSDoubleToDigits(
      value, std::clamp(significant_digits, 1, DecimalDigits::kMaxDigits), DigitMode::kSignificant);
  // Returning before the sign is written means that negative zero is also "0.0".
  if (decimal.IsZero()) {
    out += "0.0";
    return;
  }
  // A double's digits reach at most 309 places before the point or 324 after it.
  char text[DecimalDigits::kMaxDigits + 330];
  size_t size = 0;
  if (decimal.negative) text[size++] = '-';
  if (decimal.point <= 0) text[size++] = '0';
  // Starting below zero supplies the zeros after the point: 0.05 has the digit 5 and point -1,
  // giving "0.05". Running on to `point` itself pads whole numbers and adds a digit after the
  // period: 1200 has digits 12 and point 4, giving "1200.0".
  for (int i = std::min(decimal.point, 0); i < decimal.count || i <= decimal.point; ++i) {
    if (i == decimal.point) text[size++] = '.';
    text[size++] = decimal.At(i);
  }
  out.append(text, size);
}

void AppendName(String& out, std::string_view name) {
  const size_t plain = std::find_if(name.begin(), name.end(), NeedsEscapeInName) - name.begin();
  // Most names are short and need no escape: one append.
  if (char text[64]; plain == name.size() && name.size() < sizeof text) {
    text[0] = '/';
    std::copy_n(name.data(), name.size(), text + 1);
    out.append(text, name.size() + 1);
    return;
  }
  out += '/';
  out += name.substr(0, plain);
  for (char c : name.substr(plain)) {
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
  for (auto next = bytes.begin(); next != bytes.end();) {
    // A line is broken after the byte that fills it, so a plain run goes no further.
    const size_t room = kLongestStringLine - (out.size() - line_start);
    const auto plain_end =
        std::find_if(next, next + std::min<size_t>(room, bytes.end() - next), NeedsEscapeInString);
    if (plain_end != next) {
      out.append(next, plain_end);
      next = plain_end;
    } else {
      const char c = *next++;
      if (c == '\r' || c == '\n') {
        out += c == '\r' ? "\\r" : "\\n";
      } else {
        out += '\\';
        out += c;
      }
    }
    if (out.size() - line_start >= kLongestStringLine) {
      // A reader ignores a backslash together with the line end after it, so the break adds
      // nothing to the string's value.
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
