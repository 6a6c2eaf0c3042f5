// Cleaning up and measuring the strings that are shown.

#include "render/interpreter/text_measures.h"

#include "render/interpreter/text_sink.h"

namespace zolf {

// Next() takes one character off the front of the local span. Three characters of width 0.5, one a
// word space, give advance 1.5, characters 3 and word_spaces 1.
StringMeasures MeasureString(const FontWidths& widths, ByteSpan bytes) {
  StringMeasures measures;
  while (!bytes.empty()) {
    const PDFontChar character = widths.Next(bytes);
    measures.advance += widths.Advance(character);
    ++measures.characters;
    measures.word_spaces += character.IsWordSpace() ? 1 : 0;
  }
  return measures;
}

// Walks from the front, as a final space byte may belong to a longer code. With one-byte codes "a
// b" and two spaces gives 3, and spaces alone give 0.
size_t BytesBeforeFinalSpaces(const FontWidths& widths, ByteSpan bytes) {
  if (bytes.empty() || bytes.back() != ' ') return bytes.size();
  size_t count = 0;
  for (ByteSpan rest = bytes; !rest.empty();) {
    if (!widths.Next(rest).IsWordSpace()) count = bytes.size() - rest.size();
  }
  return count;
}

// Tabs and nuls become spaces in place whatever `replace` says; it governs only the line ends
// dropped from the tail. With both flags set, "AB\r\n" returns 2.
size_t IETextCharCount(PDFont font, MutableByteSpan bytes, bool replace) {
  if (!font->Has(kFontTabUnnamed | kFontNulUnnamed | kFontReturnUnnamed | kFontLineFeedUnnamed) ||
      !font->IsSimple()) {
    return bytes.size();
  }
  for (uint8_t& byte : bytes) {
    if ((byte == '\t' && font->Has(kFontTabUnnamed)) || (byte == 0 && font->Has(kFontNulUnnamed))) {
      byte = ' ';
    }
  }
  const auto is_dropped = [font](uint8_t byte) {
    return (byte == '\r' && font->Has(kFontReturnUnnamed)) ||
           (byte == '\n' && font->Has(kFontLineFeedUnnamed));
  };
  size_t count = bytes.size();
  for (; count > 0 && is_dropped(bytes[count - 1]); --count) {
    if (replace) bytes[count - 1] = ' ';
  }
  return count;
}

float IETextStringWidth(const FontWidths& widths, ByteSpan bytes, float char_spacing,
                        float word_spacing, float font_size) {
  const StringMeasures measures = MeasureString(widths, bytes);
  // Avoids dividing by zero; the spacings are then left out.
  if (font_size == 0) return static_cast<float>(measures.advance);
  return static_cast<float>(measures.Distance(font_size, char_spacing, word_spacing) / font_size);
}

}  // namespace zolf
