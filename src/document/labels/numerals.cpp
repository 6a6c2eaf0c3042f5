// Writing and reading the numbers of page labels.
#include <algorithm>
#include <charconv>
#include <string>

#include "document/labels/label.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr int kLetters = 26;

struct RomanDigit {
  int value;
  std::string_view text;
};

// Must stay in descending order for FormatRoman, which takes the largest value that fits. The
// pairs such as "cm" spare it a rule for subtraction.
constexpr RomanDigit kRomanDigits[] = {
    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
    {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};

// The first letter of the alphabet, in the style's case.
char FirstLetter(KSAtom style) { return style == atoms::R || style == atoms::A ? 'A' : 'a'; }

String FormatRoman(int64_t value, char first_letter) {
  String text;
  for (const RomanDigit& digit : kRomanDigits) {
    // 1994 becomes "m", "cm", "xc", "iv". The length test also keeps a huge value from looping for
    // long; a pair may overshoot it by one letter, which the final cut removes.
    for (; value >= digit.value && text.size() < limits::kPageLabelNumberLength;
         value -= digit.value) {
      for (const char letter : digit.text) text += static_cast<char>(letter - 'a' + first_letter);
    }
  }
  return text.substr(0, limits::kPageLabelNumberLength);
}

// a to z, then aa to zz, and so on.
String FormatLetters(int64_t value, char first_letter) {
  // 28 gives a length of 27 / 26 + 1 = 2 and the letter at 27 % 26 = 1, so "bb". Values below 1
  // have no letters.
  if (value < 1) return {};
  const size_t length =
      std::min<size_t>((value - 1) / kLetters + 1, limits::kPageLabelNumberLength);
  return String(length, static_cast<char>(first_letter + (value - 1) % kLetters));
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
  // Being unsigned, it refuses a minus sign, and from_chars takes neither a plus sign nor leading
  // space. Trailing characters and values over 32 bits fail too.
  uint32_t value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseRoman(std::string_view text, char first_letter) {
  int64_t total = 0;
  int pending = 0;
  for (const char letter : text) {
    const auto* digit =
        std::find_if(std::begin(kRomanDigits), std::end(kRomanDigits), [&](const RomanDigit& d) {
          // Only single letters in the style's own case match; the pairs are handled by
          // subtraction below.
          return d.text.size() == 1 && d.text[0] - 'a' == letter - first_letter;
        });
    if (digit == std::end(kRomanDigits)) return std::nullopt;
    // A digit waits in `pending` until the next one shows whether to add or subtract it. For
    // "xiv", 10 is added at "i", then 5 - 1 at "v", making 14. Loose forms such as "iiii" are
    // accepted as well.
    const bool subtracts = pending != 0 && digit->value > pending;
    total += subtracts ? digit->value - pending : pending;
    pending = subtracts ? 0 : digit->value;
  }
  return total + pending;
}

std::optional<int64_t> ParseLetters(std::string_view text, char first_letter) {
  // Reads the first letter, so the text must not be empty, which ParseNumeral ensures.
  const int position = text[0] - first_letter;
  if (position < 0 || position >= kLetters || text.find_first_not_of(text[0]) != text.npos)
    return std::nullopt;
  // The inverse of FormatLetters: "bb" gives 1 + 1 + 26 * 1 = 28.
  return position + 1 + kLetters * (std::ssize(text) - 1);
}

}  // namespace

String FormatNumeral(KSAtom style, int64_t value) {
  switch (style) {
    case atoms::D:
      // Zero and negative values are written as they are, while the other styles show nothing for
      // them.
      return String(std::to_string(value));
    case atoms::R:
    case atoms::r:
      return FormatRoman(value, FirstLetter(style));
    case atoms::A:
    case atoms::a:
      return FormatLetters(value, FirstLetter(style));
    default:
      return {};
  }
}

std::optional<int64_t> ParseNumeral(KSAtom style, std::string_view numeral) {
  // Without this, an empty numeral would read as 0 in the roman styles.
  if (numeral.empty()) return std::nullopt;
  switch (style) {
    case atoms::D:
      return ParseDecimal(numeral);
    case atoms::R:
    case atoms::r:
      return ParseRoman(numeral, FirstLetter(style));
    case atoms::A:
    case atoms::a:
      return ParseLetters(numeral, FirstLetter(style));
    default:
      return std::nullopt;
  }
}

}  // namespace zolf
