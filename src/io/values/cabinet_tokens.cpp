/*
 * Splits the text of a cabinet into tokens, one for each call of ReadToken, with no state besides
 * the stream's position. After space and comments are skipped, the first byte decides between a
 * string, a bracket mark and a word, and Classify then tells numbers from other words. One byte of
 * look-ahead through Peek settles where a word ends. Data that ends before a token gives kEnd, but
 * inside a string it raises.
 */
#include "io/values/cabinet_tokens.h"

#include <limits>

#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/numbers/number_text.h"

namespace zolf::cabinet {
namespace {

using namespace std::string_view_literals;

bool IsOneOf(int byte, std::string_view bytes) {
  // The end value is ruled out first, since narrowed to char it could match a real byte.
  return byte != kEndOfData && bytes.find(static_cast<char>(byte)) != bytes.npos;
}
bool IsSpace(int byte) { return IsOneOf(byte, " \t\r\n"); }
// The sv suffix keeps the zero byte in the set; a plain literal would end before it.
bool StandsAlone(int byte) { return IsOneOf(byte, "()<>[]{}\0"sv); }

int HexValue(int byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  return IsOneOf(byte, "abcdefABCDEF") ? (byte | 0x20) - 'a' + 10 : -1;
}

bool Skip(Stream& in, int byte) { return in.Peek() == byte && in.Get() == byte; }

int GetRequired(Stream& in) {
  const int byte = in.Get();
  Require(byte != kEndOfData, kErrInternal);
  return byte;
}

int FirstByteOfToken(Stream& in) {
  while (true) {
    const int byte = in.Get();
    if (byte == '%') {
      // AtEnd is needed because the end value is in no set, so an unfinished comment would loop
      // forever.
      while (!in.AtEnd() && !IsOneOf(in.Get(), "\r\n\0"sv)) {
      }
    } else if (!IsSpace(byte)) {
      return byte;
    }
  }
}

void AppendEscaped(Stream& in, String& bytes) {
  constexpr std::string_view kLetters = "nrtbf", kMeanings = "\n\r\t\b\f", kOctal = "01234567";
  int byte = GetRequired(in);
  if (byte == '\r') Skip(in, '\n');
  if (byte == '\r' || byte == '\n') return;
  if (IsOneOf(byte, kOctal)) {
    byte -= '0';
    // Takes up to three digits in all: \101 gives 65. A value above 255 loses its high bits below,
    // so \777 gives 255.
    for (int i = 0; i < 2 && IsOneOf(in.Peek(), kOctal); ++i) byte = byte * 8 + (in.Get() - '0');
  } else if (IsOneOf(byte, kLetters)) {
    byte = static_cast<unsigned char>(kMeanings[kLetters.find(static_cast<char>(byte))]);
  }
  bytes += static_cast<char>(byte);
}

String ReadLiteralString(Stream& in) {
  String bytes;
  for (size_t depth = 1;;) {
    const int byte = GetRequired(in);
    if (byte == '(') ++depth;
    // Inner parentheses stay in the string and only the last one is dropped: (a(b)c) gives a(b)c.
    if (byte == ')' && --depth == 0) return bytes;
    if (byte == '\r') Skip(in, '\n');
    if (byte == '\\') {
      AppendEscaped(in, bytes);
    } else {
      bytes += byte == '\r' ? '\n' : static_cast<char>(byte);
    }
  }
}

String ReadHexString(Stream& in) {
  String bytes;
  int high = -1;
  for (int byte; (byte = in.Get()) != '>';) {
    if (IsSpace(byte)) continue;
    const int digit = HexValue(byte);
    // The end of data is no digit either, so an unclosed string raises here instead of looping.
    Require(digit >= 0, kErrInternal);
    if (high >= 0) bytes += static_cast<char>(high * 16 + digit);
    // Digits pair up across spaces; a last digit without a partner adds no byte.
    high = high < 0 ? digit : -1;
  }
  return bytes;
}

// After a "#": the byte that two digits stand for, or else the "#" and the byte after it.
void AppendNumberSign(Stream& in, String& word) {
  const int first = in.Get();
  if (HexValue(first) >= 0 && HexValue(in.Peek()) >= 0) {
    word += static_cast<char>(HexValue(first) * 16 + HexValue(in.Get()));
    // Words are later passed on as C strings, which a zero byte would cut short.
    Require(word.back() != '\0', kErrInternal);
    return;
  }
  word += '#';
  if (first != kEndOfData) word += static_cast<char>(first);
}

String ReadWord(Stream& in, int byte) {
  String word;
  while (true) {
    if (byte == '#') {
      AppendNumberSign(in, word);
    } else {
      word += static_cast<char>(byte);
    }
    Require(word.size() <= limits::kCabinetWordBytes, kErrInternal);
    // Tested only after a byte was added, so a slash can begin a word although it is a delimiter,
    // and no word is empty, which IsName needs for bytes.front().
    if (IsDelimiter(in.Peek())) break;
    byte = in.Get();
  }
  // Swallows one separator; a zero byte left behind would come back as a token of its own.
  if (IsSpace(in.Peek()) || in.Peek() == '\0') in.Get();
  return word;
}

Token Classify(String word) {
  using Range = std::numeric_limits<int32_t>;
  if (word.find_first_not_of("0123456789+-.") != word.npos) return {Token::Kind::kWord, word};
  const double number = KSCheckedAtof(word);
  // 2147483647 is an integer, while 2147483648 and 7.0 are reals.
  const bool whole =
      word.find('.') == word.npos && number >= Range::min() && number <= Range::max();
  return {whole ? Token::Kind::kInteger : Token::Kind::kReal, std::move(word), number};
}

}  // namespace

bool IsDelimiter(int byte) {
  return byte == kEndOfData || IsSpace(byte) || StandsAlone(byte) || IsOneOf(byte, "%/");
}

Token ReadToken(Stream& in) {
  const int byte = FirstByteOfToken(in);
  if (byte == kEndOfData) return {};
  if (byte == '(') return {Token::Kind::kString, ReadLiteralString(in)};
  // Doubled brackets must be tried before a single < is taken as the start of a hex string.
  if (IsOneOf(byte, "<>") && Skip(in, byte)) return {Token::Kind::kWord, byte == '<' ? "<<" : ">>"};
  if (byte == '<') return {Token::Kind::kString, ReadHexString(in)};
  if (StandsAlone(byte)) return {Token::Kind::kWord, String(1, static_cast<char>(byte))};
  return Classify(ReadWord(in, byte));
}

}  // namespace zolf::cabinet
