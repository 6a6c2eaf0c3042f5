/*
 * Converts between UTF-16 and PDFDocEncoding, which is Latin-1 except for two stretches of bytes
 * and a few undefined ones. Both directions use the same two tables: a byte indexes them, and a
 * unit is searched for in them. ExactPdfDocByte accepts only true equivalents, while Utf16ToPdfDoc
 * also takes near ones and, failing those, decomposes the character and reports a loss.
 */
#include "values/encoding/pdf_doc_encoding.h"

#include "values/encoding/char_maps.h"

namespace zolf {
namespace {

constexpr char16_t kUndefined = 0xFFFD;
constexpr char16_t kLigatureFi = 0xFB01;
constexpr char16_t kLigatureFl = 0xFB02;
constexpr uint8_t kReplacementByte = 0x95;
constexpr uint8_t kBulletByte = 0x80;
constexpr uint8_t kPoundByte = 0xA3;

// The two stretches of bytes that differ from Latin-1.
constexpr uint8_t kFirstAccent = 0x18;
constexpr std::u16string_view kAccents = u"\u02D8\u02C7\u02C6\u02D9\u02DD\u02DB\u02DA\u02DC";
constexpr uint8_t kFirstSymbol = 0x80;
constexpr std::u16string_view kSymbols =
    u"\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203A\u2212\u2030\u201E\u201C\u201D"
    u"\u2018\u2019\u201A\u2122\uFB01\uFB02\u0141\u0152\u0160\u0178\u017D\u0131\u0142\u0153\u0161"
    u"\u017E\uFFFD\u20AC";

bool IsBidiEmbedding(char16_t unit) { return unit >= 0x202A && unit <= 0x202E; }

// The byte that stands in for a character without counting as a loss.
std::optional<uint8_t> NearestByte(char16_t unit) {
  if (unit < 0x7F) return unit;
  if (unit == 0x7F || unit == kUndefined) return kReplacementByte;
  if (unit < 0xA0) return kBulletByte;
  // Byte 0xA0 is the euro sign here, so a no-break space cannot keep its value.
  if (unit == 0xA0) return ' ';
  if (unit == 0xFFE1) return kPoundByte;
  return ExactPdfDocByte(unit);
}

}  // namespace

char16_t PdfDocByteToUnicode(uint8_t byte) {
  // Bytes below the start wrap round to a large index and fail the test too: 0x10 gives 0xF8.
  if (const uint8_t index = byte - kFirstAccent; index < kAccents.size()) return kAccents[index];
  if (const uint8_t index = byte - kFirstSymbol; index < kSymbols.size()) return kSymbols[index];
  return byte == 0x7F || byte == 0xAD ? kUndefined : byte;
}

std::optional<uint8_t> ExactPdfDocByte(char16_t unit) {
  if (unit <= 0xFF && PdfDocByteToUnicode(static_cast<uint8_t>(unit)) == unit) return unit;
  // The table holds this value at 0x9F, an undefined byte, so the search below would find it.
  if (unit == kUndefined) return std::nullopt;
  if (const size_t at = kSymbols.find(unit); at < kSymbols.size()) return kFirstSymbol + at;
  if (const size_t at = kAccents.find(unit); at < kAccents.size()) return kFirstAccent + at;
  return std::nullopt;
}

U16String PdfDocToUtf16(std::string_view bytes) {
  U16String units;
  units.reserve(bytes.size());
  for (const uint8_t byte : AsBytes(bytes)) {
    const char16_t unit = PdfDocByteToUnicode(byte);
    // A ligature comes out as its letters, so the text can have more units than there were bytes.
    if (unit == kLigatureFi || unit == kLigatureFl) {
      units += EncDecompose(unit);
    } else {
      units += unit;
    }
  }
  return units;
}

String Utf16ToPdfDoc(std::u16string_view units, bool* lossy) {
  if (lossy) *lossy = false;
  String bytes;
  for (const char16_t unit : units) {
    // Dropped without counting as a loss.
    if (IsBidiEmbedding(unit)) continue;
    // This tests whether there is a byte, not its value, so a zero unit is kept.
    if (const auto byte = NearestByte(unit)) {
      bytes += static_cast<char>(*byte);
      continue;
    }
    // Set even if every part below has a byte of its own.
    if (lossy) *lossy = true;
    const std::u16string_view parts = EncDecompose(unit);
    if (parts.empty()) bytes += static_cast<char>(kReplacementByte);
    for (const char16_t part : parts) {
      bytes += static_cast<char>(NearestByte(part).value_or(kReplacementByte));
    }
  }
  return bytes;
}

}  // namespace zolf
