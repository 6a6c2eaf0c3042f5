/*
 * Answers a host's questions about a word: its bytes, offsets, areas, attributes and styles. The
 * entries read the word's records and shapes directly or through the _t_PDWord methods. A glyph
 * may take several records, of which only the first has code_bytes other than 0, and the offset
 * and area lookups rely on that. A word without kPDWordHasOffsets is treated as a single code.
 * Looking up a character's style also writes to the finder.
 */
#include "words/word.h"

#include "fonts/font_table.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "values/text/text_record.h"
#include "words/finder.h"
#include "zolf/host_text.h"

using namespace zolf;
using namespace zolf::words;

namespace {

_t_PDWord& CheckedWord(PDWord word) {
  Require(word);
  return *word;
}

// Nothing to copy needs no buffer.
template <class Value, class Field>
void CopyField(PDWord word, Value* values, int64_t count, Field CharRecord::*field) {
  Require(word);
  // A negative count copies nothing, and one beyond the word stops at its last record, leaving the
  // rest of the buffer as it was.
  const auto size = std::clamp<int64_t>(count, 0, std::ssize(word->records));
  Require(values || size == 0);
  for (const CharRecord& record : word->records.first(static_cast<size_t>(size))) {
    *values++ = record.*field;
  }
}

Quad QuadOfGlyph(const _t_PDWord& word, size_t index) {
  // Finds the first shape that starts after the record; the one before it holds the record. With
  // shapes from records 4 and 9, record 6 takes the shape from 4, while record 2 lies in the
  // word's box.
  const auto after = std::ranges::upper_bound(word.shapes, index, {}, &Shape::first_record);
  const bool is_in_box = after == word.shapes.begin();
  if (word.Has(kPDWordRotated) && !is_in_box) return after[-1].quad;

  Box box = is_in_box ? word.box : after[-1].quad.Bounds();
  while (index > 0 && word.records[index].code_bytes == 0) --index;
  const CharRecord& record = word.records[index];
  // Reversed text advances towards lower coordinates: origin 100 and advance 6 cover 94 to 100.
  const float low = record.position - (word.IsReversed() ? record.advance : 0);
  (word.IsVertical() ? box.bottom : box.left) = low;
  (word.IsVertical() ? box.top : box.right) = low + record.advance;
  return Quad::Of(box, word.IsVertical(), word.IsReversed());
}

const Style* FindStyle(PDStyle style) {
  return style ? style->finder->builder.FindStyle(style->style) : nullptr;
}

}  // namespace

// A rotated word's `box` only bounds its shapes, so n counts from shapes[0]; otherwise the box is
// area 0 and shapes[0] is area 1. `n` must be below QuadCount().
Quad _t_PDWord::NthQuad(size_t n) const {
  if (Has(kPDWordRotated) && !shapes.empty()) return shapes[n].quad;
  return n == 0 ? Quad::Of(box, IsVertical(), IsReversed()) : shapes[n - 1].quad;
}

bool _t_PDWord::CharQuad(size_t index, Quad& quad) const {
  if (!Has2(kPDWordHasOffsets)) {
    // Without offsets the first record stands for the first area and any later one for the last.
    quad = NthQuad(index == 0 ? 0 : QuadCount() - 1);
    return true;
  }
  quad = QuadOfGlyph(*this, index);
  return records[index].code_bytes != 0;
}

OffsetRange _t_PDWord::OffsetSpan() const {
  OffsetRange span{offset, offset};
  for (const CharRecord& record : records) {
    span.first = std::min(span.first, record.offset);
    // The lower bound keeps the end from falling back: after a code of 2 bytes at offset 10 the
    // last is 11, and its next record, with 0 bytes, would give 9. The upper bound keeps the sum
    // within 16 bits.
    span.last = static_cast<uint16_t>(
        std::clamp<int>(record.offset + record.code_bytes - 1, span.last, UINT16_MAX));
  }
  return span;
}

void _t_PDWord::ForEachOffsetRange(FunctionRef<void(OffsetRange)> visit) const {
  if (!Has2(kPDWordIrregularOffsets)) return visit(OffsetSpan());
  for (const CharRecord& record : records) {
    if (record.code_bytes == 0) continue;
    visit({record.offset, static_cast<uint16_t>(record.offset + record.code_bytes - 1)});
  }
}

String _t_PDWord::Text(uint32_t skipped_types) const {
  // Compared as a whole value, so a mask that joins it with other types is used as it stands.
  if (skipped_types == kPDCharIgnorable) skipped_types = kPDCharSoftHyphen;
  String text(records.size(), '\0');
  size_t size = 0;
  for (const CharRecord& record : records) {
    if (!(record.type & skipped_types)) text[size++] = static_cast<char>(record.byte);
  }
  text.resize(size);
  return text;
}

namespace zolf {

uint16_t PDWordGetAttr2(PDWord word) { return CheckedWord(word).attributes2; }

// Replaces the whole group, so the caller must pass again the bits to be kept; the area methods
// read kPDWordRotated and kPDWordVertical from it.
void PDWordSetAttr(PDWord word, uint16_t attributes) { CheckedWord(word).attributes = attributes; }

void PDWordGetCharEncBytes(PDWord word, uint8_t* flags, int16_t count) {
  CopyField(word, flags, count, &CharRecord::encoding_flags);
}

void PDWordGetStructInfo(PDWord word, int32_t index, PDWordStructInfo* info) {
  Require(word && index >= 0);
  if (info) *info = {word->structure_type, word->Has2(kPDWordActualText)};
}

}  // namespace zolf

uint8_t PDWordGetLength(PDWord word) {
  return Guard([&] { return static_cast<uint8_t>(CheckedWord(word).records.size()); });
}

void PDWordGetString(PDWord word, char* buffer, int32_t size) {
  Guard([&] {
    Require(buffer);
    CopyField(word, reinterpret_cast<uint8_t*>(buffer), size, &CharRecord::byte);
    const int64_t length = std::ssize(word->records);
    // Two zeros, since a Unicode word has two bytes to a unit, but only as room allows: 3 bytes in
    // a buffer of 4 get one, in a buffer of 3 none.
    for (int64_t i = length; i < std::min<int64_t>(size, length + 2); ++i) buffer[i] = '\0';
  });
}

void PDWordGetKSText(PDWord word, uint32_t skipped_types, KSText text) {
  Guard([&] {
    Require(word && text);
    const String bytes = word->Text(skipped_types);
    const auto size = static_cast<int32_t>(bytes.size());
    if (word->Has2(kPDWordUnicode)) {
      // As KSTextSetSizedUnicode sets it, without a new text for each word.
      Checked(text).SetUtf16(FromBigEndian(bytes));
    } else {
      KSTextSetSizedEncoded(text, bytes.data(), size, PDGetHostEncoding());
    }
  });
}

void PDWordGetCharacterTypes(PDWord word, uint16_t* types, int16_t count) {
  Guard([&] { CopyField(word, types, count, &CharRecord::type); });
}

void PDWordGetCharEncFlags(PDWord word, uint32_t* flags, uint32_t count) {
  Guard([&] {
    Require(flags);
    CopyField(word, flags, count, &CharRecord::encoding_flags);
  });
}

uint16_t PDWordGetAttr(PDWord word) { return PDWordGetAttrEx(word, 0); }

uint16_t PDWordGetAttrEx(PDWord word, uint32_t group) {
  return Guard([&]() -> uint16_t {
    Require(word);
    const uint16_t groups[] = {word->attributes, word->attributes2, word->attributes3};
    return group < std::size(groups) ? groups[group] : 0;
  });
}

KSBool PDWordIsRotated(PDWord word) { return PDWordGetAttr(word) & kPDWordRotated; }

uint16_t PDWordGetCharOffset(PDWord word) {
  return Guard([&] { return CheckedWord(word).offset; });
}

int8_t PDWordGetCharDelta(PDWord word) {
  return Guard([&] { return CheckedWord(word).char_delta; });
}

uint16_t PDWordGetCharOffsetEx(PDWord word, uint32_t index, uint32_t* records, uint32_t* codes) {
  return Guard([&] {
    const auto length = static_cast<uint32_t>(CheckedWord(word).records.size());
    const bool has_offsets = word->Has2(kPDWordHasOffsets);
    const bool is_known = has_offsets && index < length;
    uint32_t count = word->Has2(kPDWordTwoRecordsPerGlyph) ? 2 : 1;
    if (!has_offsets) {
      // Without offsets the rest of the word goes with the index: index 2 of 5 records gives 3
      // records.
      count = length - std::min(index, length);
    } else if (word->Has2(kPDWordIrregularOffsets)) {
      count = 1;
      while (is_known && index + count < length && word->records[index + count].code_bytes == 0)
        ++count;
    }
    if (records) *records = count;
    if (codes) *codes = is_known ? word->records[index].code_bytes : !has_offsets;
    return is_known ? word->records[index].offset : word->offset;
  });
}

uint32_t PDWordGetNumHiliteChar(PDWord word) {
  return Guard([&]() -> uint32_t {
    if (!CheckedWord(word).Has2(kPDWordHasOffsets)) return 1;
    return static_cast<uint32_t>(std::ranges::count_if(word->records, &CharRecord::code_bytes));
  });
}

// With code bytes 2, 0, 1, glyph 1 is record 2. A glyph past the last gives 0, as the first does,
// so the caller must stay below PDWordGetNumHiliteChar.
uint32_t PDWordGetByteIdxFromHiliteChar(PDWord word, uint32_t glyph) {
  return Guard([&]() -> uint32_t {
    if (!CheckedWord(word).Has2(kPDWordHasOffsets) || glyph == 0) return 0;
    for (uint32_t i = 0; i < word->records.size(); ++i) {
      if (word->records[i].code_bytes != 0 && glyph-- == 0) return i;
    }
    return 0;
  });
}

int16_t PDWordGetNumQuads(PDWord word) {
  return Guard([&] { return static_cast<int16_t>(CheckedWord(word).QuadCount()); });
}

KSBool PDWordGetNthQuad(PDWord word, int16_t n, KSFixedQuad* quad) {
  return Guard([&] {
    Require(word && quad);
    // A negative n wraps to a large number, -1 to 65535, and so fails the same test as one past
    // the end.
    const auto index = static_cast<uint16_t>(n);
    if (index >= word->QuadCount()) return false;
    *quad = ToFixed(word->NthQuad(index));
    return true;
  });
}

KSBool PDWordGetCharQuad(PDWord word, uint32_t index, KSFixedQuad* quad) {
  return Guard([&] {
    if (index >= CheckedWord(word).records.size()) return false;
    Quad found;
    const bool starts_glyph = word->CharQuad(index, found);
    if (quad) *quad = ToFixed(found);
    return starts_glyph;
  });
}

// Record 0 comes first, since the style that a word starts with is not among its changes: changes
// at 3 and 7 give 0, 3, 7, or just 0, 3 when `count` is 2.
int16_t PDWordGetStyleTransition(PDWord word, int16_t* starts, int16_t count) {
  return Guard([&] {
    Require(word && (starts || count <= 0));
    int16_t written = 0;
    if (count > 0) starts[written++] = 0;
    for (const _t_PDStyle& change : word->style_changes) {
      if (written < count) starts[written++] = static_cast<int16_t>(change.first_record);
    }
    return written;
  });
}

// The style before the first change is given in the finder's one cursor. The next call with a word
// overwrites it, and a PDStyle kept from this call then tells of that word.
PDStyle PDWordGetNthCharStyle(PDWordFinder finder, PDWord word, int32_t index) {
  return Guard([&]() -> PDStyle {
    if (!word) return nullptr;
    Require(finder && index >= 0);
    // The cursor takes the word even when the index is past its end.
    finder->style_cursor = {finder, word->first_style, 0};
    if (index >= std::ssize(word->records)) return nullptr;
    // With changes at 3 and 7, index 5 gets the change at 3 and index 2 the cursor.
    const auto after = std::ranges::upper_bound(word->style_changes, static_cast<uint32_t>(index),
                                                {}, &_t_PDStyle::first_record);
    return after == word->style_changes.begin() ? &finder->style_cursor : &after[-1];
  });
}

PDFont PDStyleGetFont(PDStyle style) {
  return Guard([&]() -> PDFont {
    const Style* found = FindStyle(style);
    if (!found || found->font == Style::kNoFont) return nullptr;
    return PDDocGetFontByIndex(style->finder->doc, found->font);
  });
}

KSFixed PDStyleGetFontSize(PDStyle style) {
  const Style* found = FindStyle(style);
  return found ? found->font_size : 0;
}

// Leaves `color` as it was when the style is null or not found.
void PDStyleGetColor(PDStyle style, PDColorValue* color) {
  const Style* found = FindStyle(style);
  if (!found || !color) return;
  color->space = static_cast<PDColorSpace>(found->color_space);
  std::ranges::copy(found->color, color->value);
}
