/*
 * Converts between raw bytes and text that an XML parser hands back unchanged. There are three
 * spellings: entities and character references, percent escapes for names, and pairs of
 * hexadecimal digits. The decoders undo only the last two, as the parser itself resolves entities
 * and references before they see the text.
 */
#include "cos/xml/xml_escapes.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/error.h"

namespace zolf::cos_xml {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kByteOrderMark = "\xFE\xFF";
// A parser turns the white space in an attribute into spaces.
constexpr std::string_view kNeverPlainInNames = "\t\n\r%";
constexpr std::string_view kMarkup = "\"&'<";

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kAfterSurrogates = 0xE000;
constexpr char32_t kFirstNonCharacter = 0xFFFE;
constexpr char32_t kSupplementary = 0x10000;

bool IsSafe(char32_t c) { return (c >= ' ' && c < 0x80) || c == '\t' || c == '\n' || c == '\r'; }
bool IsSafeByte(char c) { return IsSafe(static_cast<uint8_t>(c)); }
bool IsIn(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

void AppendReference(String& out, char32_t c) {
  out.append("&#").append(std::to_string(c)).append(";");
}

void AppendEscaped(String& out, char c) {
  switch (c) {
    case '"':
      out += "&quot;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '\r':
      AppendReference(out, c);
      break;  // a parser would make it a line feed
    default:
      out += c;
  }
}

// The cast keeps a byte above 0x7F from giving a negative index: 0xE9 becomes E9.
void AppendHex(String& out, char c) {
  out += kHexDigits[static_cast<uint8_t>(c) >> 4];
  out += kHexDigits[c & 0xF];
}

// A character that is not an upper-case digit counts as 0; FromHex checks for digits before it
// calls.
char HexPair(char high, char low) {
  const auto value = [](char digit) {
    return IsIn(kHexDigits, digit) ? kHexDigits.find(digit) : 0;
  };
  return static_cast<char>(value(high) << 4 | value(low));
}

char32_t UnitAt(std::string_view bytes, size_t at) {
  // The end of the data reads as unit 0, so a high surrogate in last place fails the test for its
  // partner. Elsewhere the second byte exists because EscapeUnicode accepts even sizes only.
  if (at >= bytes.size()) return 0;
  return static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]);
}

}  // namespace

bool AreSafe(std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), IsSafeByte); }

String EscapeText(std::string_view bytes) {
  String out;
  for (const char c : bytes) AppendEscaped(out, c);
  return out;
}

String EscapeName(std::string_view bytes) {
  // A name takes one of two spellings as a whole. A&B becomes A&amp;B, but A%&B becomes A%25%26B,
  // with markup in percent escapes too. Since a percent sign itself forces the second form, one in
  // the output always starts an escape.
  if (AreSafe(bytes) && bytes.find_first_of(kNeverPlainInNames) == std::string_view::npos) {
    return EscapeText(bytes);
  }
  String out;
  for (const char c : bytes) {
    if (IsSafeByte(c) && !IsIn(kNeverPlainInNames, c) && !IsIn(kMarkup, c)) {
      out += c;
    } else {
      AppendHex(out += '%', c);
    }
  }
  return out;
}

std::optional<String> EscapeUnicode(std::string_view bytes) {
  if (!bytes.starts_with(kByteOrderMark) || bytes.size() % 2 != 0) return std::nullopt;
  String out;
  for (size_t at = kByteOrderMark.size(); at < bytes.size(); at += 2) {
    const char32_t unit = UnitAt(bytes, at);
    if (IsSafe(unit)) {
      AppendEscaped(out, static_cast<char>(unit));
    } else if (unit < ' ' || unit >= kFirstNonCharacter) {
      return std::nullopt;
    } else if (unit < kHighSurrogates || unit >= kAfterSurrogates) {
      AppendReference(out, unit);
    } else {
      const char32_t low = UnitAt(bytes, at += 2);
      if (unit >= kLowSurrogates || low < kLowSurrogates || low >= kAfterSurrogates) {
        return std::nullopt;
      }
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as &#128512;.
      AppendReference(out,
                      kSupplementary + ((unit - kHighSurrogates) << 10) + low - kLowSurrogates);
    }
  }
  return out;
}

String ToHex(std::string_view bytes) {
  String out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendHex(out, c);
  return out;
}

String UnescapeName(std::string_view text) {
  String out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    // Both digits must be there: %41 passes at the end of a name, %4 raises.
    Require(at + 2 < text.size());
    out += HexPair(text[at + 1], text[at + 2]);
    at += 2;
  }
  return out;
}

String FromHex(std::string_view text) {
  String out;
  // The position moves by one over a character that starts no pair and by two over a pair, so "41
  // 42" gives two bytes, while "4 1" gives none.
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (!IsIn(kHexDigits, text[at]) || !IsIn(kHexDigits, text[at + 1])) continue;
    out += HexPair(text[at], text[at + 1]);
    ++at;
  }
  return out;
}

}  // namespace zolf::cos_xml
