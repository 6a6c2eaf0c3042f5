// The token writers: numbers, names, strings and matrices in the text form of content streams.

#include <charconv>
#include <cmath>
#include <cstdio>

#include "content/stream/pe_stm.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "values/numbers/number_text.h"

namespace zolf {
namespace {

// Formats numbers, names, strings and matrices as PDF tokens and writes them at the stream's
// current position. A writer lays its text out in a small stack buffer, or takes a literal, and
// hands it to PEStmRec::Write; the composite writers call the simple ones and add up the byte
// counts. PEStmPutDouble does the rounding to decimals: the float and shortest-fixed writers end
// in it, and the exact writer falls back on it. Nothing is kept between calls but the stream's own
// state, so tokens follow the order of the calls.
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int32_t kMaxPlaces = 16;
// Counted in bytes written and tested after a whole byte or escape, so a line can run over: 71
// bytes and then a four-byte octal escape make 75 before the break.
constexpr size_t kLineBreakAfter = 72;

// 0.5 x 10^-n for each count of places n.
constexpr double kRounding[kMaxPlaces + 1] = {0.5,   0.05,  0.005, 5e-4,  5e-5,  5e-6,
                                              5e-7,  5e-8,  5e-9,  5e-10, 5e-11, 5e-12,
                                              5e-13, 5e-14, 5e-15, 5e-16, 5e-17};

bool IsNameDelimiter(uint8_t byte) {
  switch (byte) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}

size_t Put(PEStmRec& stm, std::string_view text) { return stm.Write(text.data(), text.size()); }

// Writes a whole number below 2^53 and a space, as the general conversion writes it. Of the text
// matrices written exact most numbers are whole (the scales, most often 1), and this is far
// cheaper than finding the shortest decimal.
size_t PutWhole(PEStmRec& stm, double value) {
  char text[24];
  // The text is built from the back, because the remainders give the lowest digit first: -120 puts
  // down the space, 0, 2, 1 and then the sign.
  char* const end = text + sizeof text;
  char* at = end;
  *--at = ' ';
  auto rest = static_cast<uint64_t>(std::fabs(value));
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--at = '-';
  return Put(stm, std::string_view(at, static_cast<size_t>(end - at)));
}

}  // namespace

size_t PEStmPutChar(PEStmRec& stm, uint8_t byte) { return stm.Write(&byte, 1); }
size_t PEStmPutSpace(PEStmRec& stm) { return PEStmPutChar(stm, ' '); }
size_t PEStmPutLF(PEStmRec& stm) { return PEStmPutChar(stm, '\n'); }
size_t PEStmPutCR(PEStmRec& stm) { return PEStmPutChar(stm, '\r'); }
size_t PEStmPutCString(PEStmRec& stm, std::string_view text) { return Put(stm, text); }

size_t PEStmPutInt(PEStmRec& stm, int32_t value) {
  char text[16];
  KSInt32ToCString(value, text, sizeof text);
  return Put(stm, text);
}

size_t PEStmPutIntSp(PEStmRec& stm, int32_t value) {
  return PEStmPutInt(stm, value) + PEStmPutSpace(stm);
}

size_t PEStmPutFixed(PEStmRec& stm, KSFixed value, int16_t places) {
  char text[32];
  KSFixedToCString(value, text, sizeof text, places);
  return Put(stm, text);
}

size_t PEStmPutFixedSp(PEStmRec& stm, KSFixed value, int16_t places) {
  return PEStmPutFixed(stm, value, places) + PEStmPutSpace(stm);
}

size_t PEStmPutDouble(PEStmRec& stm, double value, int32_t places) {
  if (places > kMaxPlaces) places = kMaxPlaces;
  if (places < 0) places = 2;
  // The largest double has 309 digits before the point; sign, point, 16 decimals and space fit
  // beside them.
  char text[400];
  size_t n = 0;
  // PDF numbers have no form for infinity or NaN, so both are written as 0.
  if (!std::isfinite(value)) value = 0;
  // With the sign taken off first, halves round away from zero: -2.5 with no places gives -3.
  if (value < 0) {
    text[n++] = '-';
    value = -value;
  }
  // Half a unit of the last place is added before the split, so that cutting off the digits rounds
  // and a carry reaches the whole part: 1.999 with two places becomes 2.004 and is written as 2.
  value += kRounding[places];
  double fraction;
  if (value < 4294967296.0) {
    const auto whole = static_cast<uint32_t>(value);
    fraction = value - whole;
    char digits[10];
    size_t count = 0;
    for (uint32_t rest = whole; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count > 0) text[n++] = digits[--count];
  } else {
    // Beyond 32 bits the whole part is written as it is.
    const double whole = std::floor(value);
    fraction = value - whole;
    n += static_cast<size_t>(
        std::snprintf(text + n, sizeof text - n - kMaxPlaces - 4, "%.0f", whole));
  }
  // Trailing zeros are stripped only behind a point; without this guard 100 with no places would
  // shrink to 1.
  if (places > 0) {
    text[n++] = '.';
    for (int32_t i = 0; i < places; ++i) {
      fraction *= 10;
      const int digit = static_cast<int>(fraction);
      text[n++] = static_cast<char>('0' + digit);
      fraction -= digit;
    }
    while (text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
  }
  text[n++] = ' ';
  return Put(stm, std::string_view(text, n));
}

size_t PEStmPutFloat(PEStmRec& stm, float value, int32_t places) {
  return PEStmPutDouble(stm, value, places);
}

size_t PEStmPutExactDouble(PEStmRec& stm, double value) {
  if (!std::isfinite(value)) value = 0;
  if (value == 0) return Put(stm, "0 ");
  // Below 2^53 every whole number is a double, and its digits are its shortest form.
  constexpr double kWholeLimit = 9007199254740992.0;
  if (std::fabs(value) < kWholeLimit && value == std::trunc(value)) return PutWhole(stm, value);
  char text[64];
  // Room is kept for the space after the number.
  const auto done = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed);
  const std::string_view written(text, done.ec == std::errc() ? done.ptr - text : 0);
  const size_t point = written.find('.');
  if (written.empty() || (point != std::string_view::npos &&
                          written.size() - point - 1 > static_cast<size_t>(kMaxPlaces))) {
    // Rounding to 16 places can lose a small value altogether: 1e-20 comes out as 0.
    return PEStmPutDouble(stm, value, kMaxPlaces);
  }
  text[written.size()] = ' ';
  return Put(stm, std::string_view(text, written.size() + 1));
}

size_t PEStmPutShortestFixed(PEStmRec& stm, KSFixed value) {
  // Five places always read back: they are closer than half a 16.16 step.
  constexpr int32_t kFixedPlaces = 5;
  const double exact = KSFixedToDouble(value);
  int32_t places = 0;
  // Tries 0 to 4 places and stops at the first that reads back; running out leaves 5. One half
  // needs one place (rounding to none gives 1), while a single step, 1/65536, gets as far as
  // 0.00002.
  for (double scale = 1; places < kFixedPlaces; ++places, scale *= 10) {
    if (KSDoubleToFixed(std::round(exact * scale) / scale) == value) break;
  }
  return PEStmPutDouble(stm, exact, places);
}

size_t PEStmPutMatrix(PEStmRec& stm, const double matrix[6], int32_t places) {
  size_t n = 0;
  for (int i = 0; i < 6; ++i) {
    const bool diagonal = i == 0 || i == 3;
    if (diagonal && matrix[i] == 1.0) {
      n += Put(stm, "1 ");
    } else if (!diagonal && matrix[i] == 0.0) {
      n += Put(stm, "0 ");
    } else {
      n += PEStmPutDouble(stm, matrix[i], places);
    }
  }
  return n;
}

size_t PEStmPutNameBytes(PEStmRec& stm, std::string_view name) {
  size_t n = 0;
  size_t plain = 0;  // bytes since the last escape, written together
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<uint8_t>(name[i]);
    if (byte >= 0x21 && byte <= 0x7E && byte != '#' && !IsNameDelimiter(byte)) {
      ++plain;
      continue;
    }
    // The run of plain bytes before this one goes out first; i - plain is where it starts. The
    // name "A B/" is written as A, #20, B and #2F.
    n += Put(stm, name.substr(i - plain, plain));
    plain = 0;
    const char escape[3] = {'#', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    n += Put(stm, std::string_view(escape, 3));
  }
  return n + Put(stm, name.substr(name.size() - plain, plain));
}

size_t PEStmPutNameText(PEStmRec& stm, KSAtom name) {
  return PEStmPutNameBytes(stm, AtomName(name));
}

size_t PEStmPutName(PEStmRec& stm, KSAtom name) {
  return PEStmPutChar(stm, '/') + PEStmPutNameText(stm, name);
}

size_t PEStmPutNameSp(PEStmRec& stm, KSAtom name) {
  return PEStmPutName(stm, name) + PEStmPutSpace(stm);
}

size_t PEStmPutHexBytes(PEStmRec& stm, ByteSpan bytes) {
  char chunk[256];
  size_t fill = 0;
  size_t n = 0;
  for (const uint8_t byte : bytes) {
    chunk[fill++] = kHexDigits[byte >> 4];
    chunk[fill++] = kHexDigits[byte & 15];
    // Equality suffices because the size is even and each byte adds two digits; a chunk holds 128
    // bytes.
    if (fill == sizeof chunk) {
      n += Put(stm, std::string_view(chunk, fill));
      fill = 0;
    }
  }
  return n + Put(stm, std::string_view(chunk, fill));
}

size_t PEStmPutHexString(PEStmRec& stm, ByteSpan bytes) {
  return PEStmPutChar(stm, '<') + PEStmPutHexBytes(stm, bytes) + PEStmPutChar(stm, '>');
}

size_t PEStmPutOctal(PEStmRec& stm, uint8_t byte) {
  // Three digits even for small values, so that a digit following in the string is not read as
  // part of the escape. 0xE9 gives \351.
  const char text[4] = {'\\', static_cast<char>('0' + ((byte >> 6) & 3)),
                        static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
  return Put(stm, std::string_view(text, 4));
}

size_t PEStmPutEscapedBytes(PEStmRec& stm, ByteSpan bytes, bool raw) {
  size_t n = 0;
  size_t since_break = 0;
  for (const uint8_t byte : bytes) {
    size_t wrote;
    switch (byte) {
      case '\n':
        wrote = Put(stm, "\\n");
        break;
      // Escaped even with raw set, since a reader turns a bare CR in a literal string into LF.
      case '\r':
        wrote = Put(stm, "\\r");
        break;
      case '(':
        wrote = Put(stm, "\\(");
        break;
      case ')':
        wrote = Put(stm, "\\)");
        break;
      case '\\':
        wrote = Put(stm, "\\\\");
        break;
      default:
        // raw is tested first, so it also lets backspace, tab and form feed through unescaped.
        if (raw || (byte >= 32 && byte <= 127)) {
          wrote = PEStmPutChar(stm, byte);
        } else if (byte == 8) {
          wrote = Put(stm, "\\b");
        } else if (byte == 9) {
          wrote = Put(stm, "\\t");
        } else if (byte == 12) {
          wrote = Put(stm, "\\f");
        } else {
          wrote = PEStmPutOctal(stm, byte);
        }
    }
    n += wrote;
    since_break += wrote;
    // A backslash before an end of line continues the string on the next line.
    if (since_break >= kLineBreakAfter) {
      // Line feeds in the data are escaped, so none can follow this CR and be swallowed with it as
      // one line end. The two bytes count in the result but not towards the next line.
      n += Put(stm, "\\\r");
      since_break = 0;
    }
  }
  return n;
}

size_t PEStmPutLiteralString(PEStmRec& stm, ByteSpan bytes, bool raw) {
  return PEStmPutChar(stm, '(') + PEStmPutEscapedBytes(stm, bytes, raw) + PEStmPutChar(stm, ')');
}

}  // namespace zolf
