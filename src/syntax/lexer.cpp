/*
 * Splits PDF syntax into tokens. CosReadToken clears the token, skips what precedes it and picks a
 * reader by the first byte, which is still unread except in ReadDelimited. The readers first try
 * to finish inside the input's current window, where the text can be a view without a copy;
 * otherwise they collect it in the token's storage. A token's text is therefore good only until
 * the input's window or that storage changes.
 */
#include "syntax/lexer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "runtime/error.h"
#include "syntax/numbers.h"

namespace zolf {
namespace {

using namespace std::string_view_literals;

// Takes bytes for as long as `belongs` holds. The result lies in the input's window unless it runs
// up to the window's end; either way the byte after it can be peeked without harm.
template <typename Predicate>
std::string_view TakeRun(ByteCursor& input, String& storage, Predicate belongs) {
  // A run that reaches the end of the window is gathered in `storage`, because the refill may
  // replace the bytes that a view would point to. Later pieces are appended until a byte ends the
  // run or the data ends.
  for (bool first_piece = true;; first_piece = false) {
    const ByteSpan window = input.Window();
    size_t size = 0;
    while (size < window.size() && belongs(window[size])) ++size;
    input.Advance(size);
    const std::string_view piece = AsChars(window.first(size));
    const bool complete = size < window.size();
    if (first_piece) {
      if (complete) return piece;
      storage.clear();
    }
    storage.append(piece);
    if (complete || input.Peek() == kEndOfInput) return storage;
  }
}

// One white-space byte goes with the token that it ends, so that the data of an inline image
// starts right after "ID".
void TakeEndingSpace(ByteCursor& input) {
  if (HasClass(input.Peek(), kWhiteSpace)) input.Advance(1);
}

void SetText(CosToken& token, std::string_view text) {
  token.kind = TokenKind::kText;
  token.text = text;
}

// Replaces each "#" and two hexadecimal digits by their byte (ISO 32000-1, 7.3.5).
void DecodeNameEscapes(CosToken& token, NulInNames nul_in_names) {
  String& name = token.storage;
  // The text may already be a view of the storage, which then needs no copy.
  if (token.text.data() != name.data()) name.assign(token.text);
  // Positions past the end read as the end of input, which is no hexadecimal digit, so a "#" near
  // the end of the name stays as it is.
  auto byte_at = [&name](size_t i) { return i < name.size() ? uint8_t(name[i]) : kEndOfInput; };
  size_t size = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    int c = byte_at(i);
    // "/A#42" becomes "/AB", as 4 * 16 + 2 is the code of B. A "#" without two digits after it is
    // kept literally.
    if (c == '#' && HasClass(byte_at(i + 1), kHexDigit) && HasClass(byte_at(i + 2), kHexDigit)) {
      c = HexDigitValue(byte_at(i + 1)) * 16 + HexDigitValue(byte_at(i + 2));
      Require(c != 0 || nul_in_names == NulInNames::kKeep, kErrBadName);
      i += 2;
    }
    // Decoding in place works because the write position never passes the read position: an escape
    // turns three bytes into one.
    name[size++] = static_cast<char>(c);
  }
  name.resize(size);
  token.text = name;
}

void ReadName(ByteCursor& input, CosToken& token, NulInNames nul_in_names) {
  // Most names end inside the window and have no escapes.
  const ByteSpan window = input.Window();
  // The slash at 0 is known from the caller's Peek. It is stepped over because it would itself
  // count as the end of a token.
  size_t size = 1;
  while (size < window.size() && !HasClass(window[size], kEndsToken) && window[size] != '#') {
    ++size;
  }
  if (size < window.size() && window[size] != '#') {
    input.Advance(size);
    SetText(token, AsChars(window.first(size)));
    TakeEndingSpace(input);
    return;
  }
  // TakeRun begins at the slash again, since nothing was consumed above. This flag lets that one
  // byte through; a second slash ends the name.
  bool at_slash = true;
  bool has_escape = false;
  SetText(token, TakeRun(input, token.storage, [&](uint8_t c) {
            has_escape |= c == '#';
            return std::exchange(at_slash, false) || !HasClass(c, kEndsToken);
          }));
  if (has_escape) DecodeNameEscapes(token, nul_in_names);
  TakeEndingSpace(input);
}

// A percent sign ends other tokens but not this one, so "%%EOF" is a single token.
void ReadComment(ByteCursor& input, CosToken& token) {
  SetText(token, TakeRun(input, token.storage,
                         [](uint8_t c) { return c == '%' || !HasClass(c, kEndsToken); }));
  TakeEndingSpace(input);
}

// Most tokens are short runs of digits, with a minus sign or none, which are converted as they
// are scanned.
bool ReadPlainInteger(ByteCursor& input, CosToken& token) {
  // The caller has peeked a byte, so the window is not empty; the first look and the subtraction
  // below depend on that.
  const ByteSpan window = input.Window();
  const size_t start = window[0] == '-' ? 1 : 0;
  // At most 18 digits are taken, which cannot overflow, and one byte of the window is left over to
  // be checked as the ending. Longer numbers go to ReadWord, where the range is checked.
  const size_t most =
      std::min<size_t>(window.size() - 1, start + std::numeric_limits<int64_t>::digits10);
  int64_t value = 0;
  size_t size = start;
  while (size < most && IsDecimalDigit(window[size])) value = value * 10 + (window[size++] - '0');
  if (size == start) return false;
  const uint8_t ending = ClassOf(window[size]);
  // In "12.5" the scan stops at the period, which ends no token. Nothing has been consumed yet, so
  // ReadWord can start over from the first digit.
  if (!(ending & kEndsToken)) return false;
  input.Advance(size + (ending & kWhiteSpace ? 1 : 0));
  token.kind = TokenKind::kInteger;
  token.integer = start == 1 ? -value : value;
  token.text = AsChars(window.first(size));
  return true;
}

// A number or a keyword.
void ReadWord(ByteCursor& input, CosToken& token) {
  // Keeps the classes that all bytes have in common: "-12" keeps both, "1.5" only kNumberChar, and
  // "1e5" none, which makes it a keyword. Integers must be tested first, as their bytes have both
  // classes.
  uint8_t shared_classes = kIntegerChar | kNumberChar;
  const std::string_view word = TakeRun(input, token.storage, [&](uint8_t c) {
    if (HasClass(c, kEndsToken)) return false;
    shared_classes &= ClassOf(c);
    return true;
  });
  token.text = word;
  if (shared_classes & kIntegerChar) {
    token.integer = ConvertInteger(word);
    token.kind = TokenKind::kInteger;
  } else if (shared_classes & kNumberChar) {
    const ConvertedReal real = ConvertReal(word);
    token.kind = TokenKind::kReal;
    token.real = real.value;
    token.digits = real.digits;
  } else {
    SetText(token, word);
    // The parser has to see which line end follows.
    if (word == "stream"sv) return;
  }
  TakeEndingSpace(input);
}

// What follows a backslash in a literal string (ISO 32000-1, Table 3).
void ReadEscape(ByteCursor& input, String& bytes) {
  int c = input.Get();
  Require(c != kEndOfInput, kErrUnterminatedString);
  if (c == '\r') input.Accept('\n');
  // A line end after a backslash adds nothing to the string; CR LF counts as one.
  if (c == '\r' || c == '\n') return;
  if (HasClass(c, kOctalDigit)) {
    c -= '0';
    // Takes one to three octal digits: "\101" gives 1, 8, then 65. A value above 255 keeps its low
    // eight bits.
    for (int digits = 1; digits < 3 && HasClass(input.Peek(), kOctalDigit); ++digits) {
      c = c * 8 + (input.Get() - '0');
    }
  } else if (const size_t letter = "nrtbf"sv.find(static_cast<char>(c));
             letter != std::string_view::npos) {
    c = static_cast<unsigned char>("\n\r\t\b\f"[letter]);
  }
  // A character with no special meaning, such as a parenthesis or a backslash, stands for itself.
  bytes.push_back(static_cast<char>(c));
}

void ReadLiteralString(ByteCursor& input, CosToken& token) {
  token.kind = TokenKind::kString;
  const std::string_view plain = TakeRun(input, token.storage, [](uint8_t c) {
    return c != '(' && c != ')' && c != '\\' && c != '\r';
  });
  if (input.Accept(')')) {
    token.text = plain;
    return;
  }

  String& bytes = token.storage;
  // The bytes must be in the storage before the next Get, which may refill the window under
  // `plain`.
  if (plain.data() != bytes.data()) bytes.assign(plain);
  // The depth counts the opening parenthesis already taken. Inner pairs belong to the string, so
  // "(a(b)c)" ends at its second closing one.
  for (size_t depth = 1;;) {
    int c = input.Get();
    Require(c != kEndOfInput, kErrUnterminatedString);
    if (c == '\\') {
      ReadEscape(input, bytes);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) break;
    // An unescaped CR or CR LF is stored as a single line feed.
    if (c == '\r') {
      input.Accept('\n');
      c = '\n';
    }
    bytes.push_back(static_cast<char>(c));
  }
  token.text = bytes;
}

void ReadHexString(ByteCursor& input, CosToken& token, OtherHexBytes other_bytes) {
  token.kind = TokenKind::kString;
  token.is_hex = true;
  String& bytes = token.storage;
  // Most are digits alone, ended within the window: they are decoded in one pass. A last digit
  // of its own is followed by 0 (ISO 32000-1, 7.3.4.3).
  const ByteSpan window = input.Window();
  size_t digits = 0;
  while (digits < window.size() && HasClass(window[digits], kHexDigit)) ++digits;
  if (digits < window.size() && window[digits] == '>') {
    bytes.resize((digits + 1) / 2);
    for (size_t i = 0; i < digits; ++i) {
      const int value = HexDigitValue(window[i]);
      char& byte = bytes[i / 2];
      // The first digit of a pair overwrites the whole byte, so old content of the storage does
      // not matter. "901" gives the bytes 0x90 and 0x10.
      byte = static_cast<char>(i % 2 == 0 ? value << 4 : byte | value);
    }
    input.Advance(digits + 1);
    token.text = bytes;
    return;
  }
  bytes.clear();
  bool high_half = true;
  for (int c = input.Get(); c != '>'; c = input.Get()) {
    if (HasClass(c, kWhiteSpace)) continue;
    // The end of input is never skipped, or the loop would not end; it fails the Require below.
    if (!HasClass(c, kHexDigit) && c != kEndOfInput && other_bytes == OtherHexBytes::kSkip) {
      token.skipped_bytes = true;
      continue;
    }
    Require(HasClass(c, kHexDigit), kErrBadHexString);
    if (high_half) {
      bytes.push_back(static_cast<char>(HexDigitValue(c) << 4));
    } else {
      bytes.back() = static_cast<char>(bytes.back() | HexDigitValue(c));
    }
    high_half = !high_half;
  }
  token.text = bytes;
}

void ReadDelimited(ByteCursor& input, CosToken& token, OtherHexBytes other_hex_bytes) {
  const int first = input.Get();
  if (first == '(') return ReadLiteralString(input, token);
  if (first == '<') {
    return input.Accept('<') ? SetText(token, "<<") : ReadHexString(input, token, other_hex_bytes);
  }
  if (first == '>' && input.Accept('>')) return SetText(token, ">>");

  constexpr std::string_view kSingles = "[]{})>";
  // The view points into the literal, not into the input, so no refill affects it.
  SetText(token, kSingles.substr(kSingles.find(static_cast<char>(first)), 1));
  TakeEndingSpace(input);
}

}  // namespace

void SkipWhiteSpaceAndComments(ByteCursor& input) {
  // The end of input has the class kEndOfLine, so a comment without a line end also stops the
  // inner loop.
  for (input.SkipWhiteSpace(); input.Peek() == '%'; input.SkipWhiteSpace()) {
    while (!HasClass(input.Peek(), kEndOfLine)) input.Advance(1);
  }
}

size_t CosReadToken(ByteCursor& input, CosToken& token, Comments comments,
                    OtherHexBytes other_hex_bytes, NulInNames nul_in_names) {
  token.kind = TokenKind::kEnd;
  token.is_hex = false;
  token.skipped_bytes = false;
  token.digits = 0;
  token.text = {};

  size_t skipped = 0;
  int first = input.Peek();
  if (HasClass(first, kWhiteSpace) || first == '%') {
    const uint64_t before = input.Tell();
    comments == Comments::kSkip ? SkipWhiteSpaceAndComments(input) : input.SkipWhiteSpace();
    skipped = input.Tell() - before;
    first = input.Peek();
  }

  if (!HasClass(first, kEndsToken)) {
    // A false from ReadPlainInteger leaves the input where it was, which is why ReadWord can
    // follow.
    if (!(IsDecimalDigit(first) || first == '-') || !ReadPlainInteger(input, token)) {
      ReadWord(input, token);
    }
  } else if (first == '/') {
    ReadName(input, token, nul_in_names);
  } else if (first == '%') {
    ReadComment(input, token);
  } else if (first != kEndOfInput) {
    ReadDelimited(input, token, other_hex_bytes);
  }
  return skipped;
}

}  // namespace zolf
