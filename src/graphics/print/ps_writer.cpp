/*
 * Appends PostScript tokens to one growing text buffer, escaping bytes that the syntax would
 * misread. Names and strings end in a space, so the next token can follow directly. Ascii85 writes
 * only the body and the closing ~>; its caller must already have written <~.
 */
#include "graphics/print/ps_writer.h"

namespace zolf::vexel {

PsWriter& PsWriter::NameLiteral(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  text_.push_back('/');
  for (const char c : name) {
    // Plain char may be signed; the cast keeps bytes from 128 up positive for the range test and
    // for the index into the digits.
    const auto byte = static_cast<uint8_t>(c);
    const bool regular = byte > 32 && byte < 127 &&
                         std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos;
    if (regular) {
      text_.push_back(c);
    } else {
      text_.push_back('#');
      text_.push_back(kHex[byte >> 4]);
      text_.push_back(kHex[byte & 15]);
    }
  }
  text_.push_back(' ');
  return *this;
}

PsWriter& PsWriter::StringLiteral(std::string_view text) {
  text_.push_back('(');
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // Escaping each parenthesis spares a check that they balance.
    if (c == '(' || c == ')' || c == '\\') {
      text_.push_back('\\');
      text_.push_back(c);
    } else if (byte < 32 || byte > 126) {
      // Always three digits, so that a digit that follows in the text is not read as part of the
      // escape: byte 10 gives \012 and byte 200 gives \310.
      const char octal[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
      text_.append(std::string_view(octal, 4));
    } else {
      text_.push_back(c);
    }
  }
  text_.append(") ");
  return *this;
}

PsWriter& PsWriter::HexString(ByteSpan bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  text_.push_back('<');
  size_t column = 0;
  for (const uint8_t byte : bytes) {
    text_.push_back(kHex[byte >> 4]);
    text_.push_back(kHex[byte & 15]);
    // Breaks the line after 80 digits; white space inside a hex string is ignored.
    if (++column == 40) {
      text_.push_back('\n');
      column = 0;
    }
  }
  text_.append("> ");
  return *this;
}

void PsWriter::Ascii85(ByteSpan bytes) {
  const size_t start = text_.size();
  text_.reserve(start + bytes.size() * 5 / 4 + bytes.size() / 75 + 8);
  size_t column = 0;
  const auto put = [&](char c) {
    text_.push_back(c);
    if (++column == 75) {
      text_.push_back('\n');
      column = 0;
    }
  };
  size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    uint32_t word = uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 |
                    uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
    // The short form is for whole groups only; a zero remainder below is spelled out.
    if (word == 0) {
      put('z');
      continue;
    }
    char digits[5];
    // Remainders come lowest digit first, so the array is filled from the back.
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + word % 85);
      word /= 85;
    }
    for (const char c : digits) put(c);
  }
  if (const size_t rest = bytes.size() - i) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (k < rest ? bytes[i + k] : 0);
    char digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + word % 85);
      word /= 85;
    }
    // A remainder of n bytes takes n + 1 digits, enough to recover it: the single byte 1, padded
    // to 0x01000000, gives "!<".
    for (size_t k = 0; k <= rest; ++k) put(digits[k]);
  }
  text_.append("~>\n");
}

}  // namespace zolf::vexel
