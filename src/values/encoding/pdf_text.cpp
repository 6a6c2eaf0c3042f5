/*
 * Converts between the bytes of a PDF text string and UTF-16 units. Decoding lets the leading mark
 * choose between single bytes and UTF-16, then strips the mark and the language escape. Encoding
 * tries single bytes first and falls back to big-endian UTF-16 with a mark, so its output always
 * decodes by the same test.
 */
#include "values/encoding/pdf_text.h"

#include "values/c_strings.h"
#include "values/encoding/pdf_doc_encoding.h"
#include "values/encoding/unicode.h"

namespace zolf {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kLanguageEscape = 0x001B;

// Takes two letters packed into one unit; 0 when anything else comes next.
uint16_t TakeCode(std::u16string_view& units) {
  // Letters are tested on both halves, so "en" must arrive as the one unit 0x656E.
  if (units.empty() || !KSisalpha(units[0] >> 8) || !KSisalpha(units[0] & 0xFF)) return 0;
  const uint16_t code = units[0];
  units.remove_prefix(1);
  return code;
}

LanguageTag TakeLanguageTag(std::u16string_view& units) {
  LanguageTag tag;
  if (!units.starts_with(kLanguageEscape)) return tag;
  units.remove_prefix(1);
  tag.language = TakeCode(units);
  if (tag.language) tag.country = TakeCode(units);
  // The closing escape is optional, and an opening one is dropped even when no code follows it.
  if (units.starts_with(kLanguageEscape)) units.remove_prefix(1);
  return tag;
}

std::optional<String> ExactPdfDoc(std::u16string_view units) {
  String bytes;
  bytes.reserve(units.size());
  for (const char16_t unit : units) {
    const auto byte = ExactPdfDocByte(unit);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  // Thorn and y with diaeresis, in either order, would be mistaken for a mark.
  if (HasByteOrderMark(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

bool HasByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE");
}

U16String DecodePdfText(std::string_view bytes, LanguageTag* tag) {
  if (tag) *tag = {};
  if (!HasByteOrderMark(bytes)) return PdfDocToUtf16(bytes);

  U16String units = FromBigEndian(bytes);
  // The mark is at least two bytes, so units[0] exists. Bytes FF FE read big-endian give 0xFFFE,
  // which shows that every unit needs swapping.
  if (units[0] != kByteOrderMark) std::ranges::transform(units, units.begin(), SwapBytes);
  std::u16string_view text = std::u16string_view(units).substr(1);
  const LanguageTag found = TakeLanguageTag(text);
  if (tag) *tag = found;
  // `text` views the end of `units`, so the difference in size is the prefix to drop: mark,
  // escape, language, escape make 4.
  units.erase(0, units.size() - text.size());
  return units;
}

String EncodePdfText(std::u16string_view units, LanguageTag tag) {
  U16String start(1, kByteOrderMark);
  // A language forces UTF-16 even for plain ASCII, as only that form carries the escape. A country
  // without a language is ignored.
  if (tag.language) {
    start += {kLanguageEscape, static_cast<char16_t>(tag.language)};
    if (tag.country) start += static_cast<char16_t>(tag.country);
    start += kLanguageEscape;
  } else if (auto bytes = ExactPdfDoc(units)) {
    return std::move(*bytes);
  }
  return ToBigEndian(start) + ToBigEndian(units);
}

}  // namespace zolf
