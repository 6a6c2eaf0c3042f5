// Small objects read back from the text form that the writer of cos_text.h makes.

#include <charconv>
#include <cmath>
#include <string>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "runtime/error.h"

namespace zolf::description {
namespace {

// The types as int32_t, the type in which callers pass container_type and ReadText compares it.
constexpr int32_t kDictType = kCosDict;
constexpr int32_t kArrayType = kCosArray;

bool IsRegular(char c) { return !IsPDFWhiteSpace(c) && !IsPDFDelimiter(c); }

// The span from `at` up to the closing sequence that balances it (strings are not counted).
size_t Balanced(std::string_view text, size_t at, std::string_view opening,
                std::string_view closing) {
  // The caller starts just past an opening sequence, so level 0 is the inside of that container.
  // In "[1 [2] 3]" read from 1, the bracket at 5 only brings the level back to 0 and the one at 8
  // is the answer. Text that never closes gives its size, so the container takes all that is left.
  int level = 0;
  while (at < text.size()) {
    if (text.substr(at, opening.size()) == opening) {
      ++level;
      at += opening.size();
    } else if (text.substr(at, closing.size()) == closing) {
      if (level == 0) return at;
      --level;
      at += closing.size();
    } else {
      ++at;
    }
  }
  return text.size();
}

// What strtod reads of the C locale's decimal numbers, without hexadecimal, "inf" or "nan".
double ReadNumber(std::string_view token) {
  size_t end = 0;
  auto digits = [&] {
    const size_t from = end;
    while (end < token.size() && token[end] >= '0' && token[end] <= '9') ++end;
    return end > from;
  };
  if (end < token.size() && (token[end] == '+' || token[end] == '-')) ++end;
  // Digits must stand before or after the point: "5." and "-.5" are numbers, while "-" and "."
  // give 0. What follows the number is ignored, so "12ab" is 12.
  if (digits()) {
    if (end < token.size() && token[end] == '.') {
      ++end;
      digits();
    }
  } else if (end + 1 < token.size() && token[end] == '.' && token[end + 1] >= '0' &&
             token[end + 1] <= '9') {
    ++end;
    digits();
  } else {
    return 0.0;
  }
  if (end < token.size() && (token[end] == 'e' || token[end] == 'E')) {
    // The exponent is taken only when a digit follows it, so "1e" and "1e+" are read as 1. The
    // look at the sign after the e further down relies on this, since it reads one character on
    // without a bound.
    size_t exponent = end + 1;
    if (exponent < token.size() && (token[exponent] == '+' || token[exponent] == '-')) ++exponent;
    if (exponent < token.size() && token[exponent] >= '0' && token[exponent] <= '9') {
      end = exponent;
      digits();
    }
  }
  std::string_view number = token.substr(0, end);
  // std::from_chars takes a leading minus but no leading plus.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto done = std::from_chars(number.data(), number.data() + number.size(), value);
  // On this error from_chars leaves `value` as it was, so the result is chosen here by the
  // exponent's sign: "1e-400" gives 0 and "-1e400" gives minus HUGE_VAL.
  if (done.ec == std::errc::result_out_of_range) {
    const bool tiny = number.find_first_of("eE") != std::string_view::npos &&
                      number[number.find_first_of("eE") + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
    if (number.front() == '-') value = -value;
  }
  return value;
}

class Reader {
 public:
  explicit Reader(CosDoc doc) : doc_(doc) {}

  CosValue ReadText(std::string_view text, int32_t type, int depth) {
    // The caller's text is at depth 0 and each container inside adds one. Text that carries its
    // own outer brackets therefore has its real container at depth 1.
    Require(depth <= kCosTextNesting, kErrCosTooComplex);
    CosDict dict;
    CosArray array;
    if (type == kDictType) {
      dict = CosDict::New(doc_, CosKind::kIndirect);
    } else if (text.empty() || text.front() != '[') {
      array = CosArray::New(doc_, CosKind::kIndirect);
    }
    size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && IsPDFWhiteSpace(text[at])) ++at;
      if (at >= text.size()) break;
      std::string_view key;
      if (type == kDictType && text[at] == '/') {
        size_t end = at + 1;
        while (end < text.size() && IsRegular(text[end])) ++end;
        key = text.substr(at + 1, end - at - 1);
        at = end;
        while (at < text.size() && IsPDFWhiteSpace(text[at])) ++at;
      }
      const CosValue value = ReadValue(text, at, type, depth);
      if (type == kDictType) {
        // Dictionary text with its own "<<" and ">>" comes through here: no key stands before the
        // inner dictionary, which is returned as the result.
        if (key.empty()) return value;
        dict.Put(CosKey(key), value);
      } else if (array.IsNull() && value.IsArray()) {
        array = CosArray(value);
      } else {
        array.Append(value);
      }
    }
    return type == kDictType ? CosValue(dict) : CosValue(array);
  }

 private:
  // `at` must stand on the value's first character, as white space is not skipped here. It is left
  // after the value, and past the end of the text when a closing character is missing, so callers
  // compare it with "<" and not for equality.
  CosValue ReadValue(std::string_view text, size_t& at, int32_t type, int depth) {
    const size_t n = text.size();
    // A key at the end of the text has the empty token for its value, without reading past it.
    if (at >= n) return CosValue::Real(0.0);
    const char c = text[at];
    if (c == '(') {
      std::string bytes;
      int level = 0;
      size_t j = at + 1;
      while (j < n) {
        if (text[j] == '\\') {
          // The escape is decoded before parentheses are counted, so "(\050)" is the one byte 40,
          // an opening parenthesis, and does not change the level.
          if (IsByteEscape(text, j)) {
            // Three octal digits; of a value past 255 the low eight bits are kept.
            bytes += static_cast<char>(((text[j + 1] - '0') << 6) | ((text[j + 2] - '0') << 3) |
                                       (text[j + 3] - '0'));
            j += 4;
            continue;
          }
          // The byte after the backslash goes in with it and is not counted as a parenthesis. At
          // the end of the text, substr gives the backslash alone.
          bytes.append(text.substr(j, 2));
          j += 2;
          continue;
        }
        if (text[j] == ')') {
          if (level == 0) break;
          --level;
        } else if (text[j] == '(') {
          ++level;
        }
        bytes += text[j++];
      }
      at = j + 1;
      return CosValue::NewString(doc_, bytes);
    }
    if (c == '/') {
      size_t end = at + 1;
      while (end < n && IsRegular(text[end])) ++end;
      const std::string_view name = text.substr(at + 1, end - at - 1);
      at = end;
      return CosValue::Name(CosName::FromText(doc_, name));
    }
    // This has to be tested before the single "<", which would take a dictionary for a hexadecimal
    // string.
    if (text.substr(at, 2) == "<<") {
      const size_t end = Balanced(text, at + 2, "<<", ">>");
      const CosValue value = ReadText(text.substr(at + 2, end - at - 2), kDictType, depth + 1);
      at = end + 2;
      return value;
    }
    if (c == '<') {
      const size_t close = text.find('>', at);
      const size_t end = close == std::string_view::npos ? n : close + 1;
      // The digits are not decoded: the string's bytes are the text itself, with its angle
      // brackets.
      const CosValue value = CosValue::NewString(doc_, text.substr(at, end - at));
      at = end;
      return value;
    }
    if (c == '[') {
      const size_t end = Balanced(text, at + 1, "[", "]");
      const CosValue value = ReadText(text.substr(at + 1, end - at - 1), kArrayType, depth + 1);
      at = end + 1;
      return value;
    }
    size_t end = at;
    while (end < n && IsRegular(text[end])) ++end;
    const std::string_view token = text.substr(at, end - at);
    // Without the step in an array, ReadText would meet the same character for ever. In a
    // dictionary the character comes up again with no key before it, which ends the reading.
    if (token.empty()) {
      // A character that starts no value is the real 0; in an array it is passed.
      if (type == kArrayType) ++at;
      return CosValue::Real(0.0);
    }
    at = end;
    if (token == "true" || token == "TRUE") return CosValue::Bool(true);
    if (token == "false" || token == "FALSE") return CosValue::Bool(false);
    if (token == "NULL") return CosValue();
    return CosValue::Real(ReadNumber(token));
  }

  CosDoc doc_;
};

}  // namespace

CosObj CosObjFromText(CosDoc doc, std::string_view text, int32_t container_type, bool) {
  // ReadText takes whatever is not a dictionary for an array, so other types are turned away
  // first.
  if (container_type != kDictType && container_type != kArrayType) return kCosNullObj;
  return Reader(doc).ReadText(text, container_type, 0);
}

}  // namespace zolf::description
