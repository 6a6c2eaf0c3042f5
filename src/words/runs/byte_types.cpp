#include "words/runs/byte_types.h"

#include <algorithm>
#include <initializer_list>

namespace zolf::words {
namespace {

struct Span {
  uint8_t first, last;
};

class Builder {
 public:
  explicit Builder(uint16_t rest) { table_.fill(rest); }
  Builder& Set(uint16_t type, std::initializer_list<Span> spans) {
    for (const Span span : spans) {
      for (int code = span.first; code <= span.last; ++code) table_[code] = type;
    }
    return *this;
  }
  const ByteTypeTable& table() const { return table_; }

 private:
  ByteTypeTable table_;
};

// Letters, digits and the clause punctuation (, . ! : ; ?) are the same in both.
constexpr uint16_t kOther = 0x8010, kSpaceType = 0x8110, kClause = 0xA010, kComma = 0xA210,
                   kPeriod = 0xA410, kHyphenType = 0x8030, kApostrophe = 0x0010,
                   kDigitType = 0x0008, kLetterType = 0x0002, kBreakingAccent = 0x8810,
                   kAccent = 0x0810, kAccented = 0x0802, kLigatureType = 0x0082;

Builder& Common(Builder& builder) {
  return builder.Set(kClause, {{0x21, 0x21}, {0x3A, 0x3B}, {0x3F, 0x3F}})
      .Set(kComma, {{0x2C, 0x2C}})
      .Set(kPeriod, {{0x2E, 0x2E}})
      .Set(kDigitType, {{0x30, 0x39}})
      .Set(kLetterType, {{0x41, 0x5A},
                         {0x61, 0x7A},
                         {0xB5, 0xB5},
                         {0xC6, 0xC6},
                         {0xDE, 0xDF},
                         {0xE6, 0xE6},
                         {0xFE, 0xFE}})
      .Set(kAccented, {{0xC0, 0xC5},
                       {0xC7, 0xD6},
                       {0xD8, 0xDD},
                       {0xE0, 0xE5},
                       {0xE7, 0xF6},
                       {0xF8, 0xFD},
                       {0xFF, 0xFF}});
}

ByteTypeTable MakeHostTypes() {
  Builder builder(kOther);
  Common(builder)
      .Set(0, {{0x00, 0x1F}})
      .Set(kSpaceType, {{0x20, 0x20}, {0xA0, 0xA0}})
      .Set(kHyphenType, {{0x2D, 0x2D}, {0xAD, 0xAD}})
      .Set(kApostrophe, {{0x27, 0x27}, {0x92, 0x92}})
      .Set(kBreakingAccent, {{0x5E, 0x5E}, {0x7E, 0x7E}, {0x88, 0x88}, {0x98, 0x98}})
      .Set(kAccent, {{0x60, 0x60}, {0xA8, 0xA8}, {0xAF, 0xAF}, {0xB4, 0xB4}, {0xB8, 0xB8}})
      .Set(kAccented,
           {{0x8A, 0x8A}, {0x8C, 0x8C}, {0x8E, 0x8E}, {0x9A, 0x9A}, {0x9C, 0x9C}, {0x9E, 0x9F}});
  return builder.table();
}

ByteTypeTable MakePdfDocTypes() {
  Builder builder(kOther);
  Common(builder)
      .Set(0, {{0x00, 0x17}, {0x7F, 0x7F}, {0x9F, 0xA0}, {0xAD, 0xAD}})
      .Set(kAccent,
           {{0x18, 0x19}, {0x1B, 0x1E}, {0x60, 0x60}, {0xAF, 0xAF}, {0xB4, 0xB4}, {0xB8, 0xB8}})
      .Set(kBreakingAccent, {{0x1A, 0x1A}, {0x1F, 0x1F}, {0x5E, 0x5E}, {0x7E, 0x7E}})
      .Set(kSpaceType, {{0x20, 0x20}})
      .Set(kHyphenType, {{0x2D, 0x2D}})
      .Set(kApostrophe, {{0x27, 0x27}})
      .Set(kLigatureType, {{0x93, 0x94}})
      .Set(kAccented, {{0x95, 0x9E}});
  return builder.table();
}

// Sorted, for a binary search.
constexpr std::string_view kPunctuationNames[] = {"Euro",
                                                  "ampersand",
                                                  "asciicircum",
                                                  "asciitilde",
                                                  "asterisk",
                                                  "at",
                                                  "backslash",
                                                  "bar",
                                                  "braceleft",
                                                  "braceright",
                                                  "bracketleft",
                                                  "bracketright",
                                                  "brokenbar",
                                                  "bullet",
                                                  "cent",
                                                  "circumflex",
                                                  "colon",
                                                  "comma",
                                                  "copyright",
                                                  "currency",
                                                  "dagger",
                                                  "daggerdbl",
                                                  "degree",
                                                  "divide",
                                                  "dollar",
                                                  "ellipsis",
                                                  "emdash",
                                                  "endash",
                                                  "equal",
                                                  "exclam",
                                                  "exclamdown",
                                                  "florin",
                                                  "fraction",
                                                  "greater",
                                                  "guillemotleft",
                                                  "guillemotright",
                                                  "guilsinglleft",
                                                  "guilsinglright",
                                                  "hyphen",
                                                  "less",
                                                  "logicalnot",
                                                  "multiply",
                                                  "numbersign",
                                                  "onehalf",
                                                  "onequarter",
                                                  "onesuperior",
                                                  "ordfeminine",
                                                  "ordmasculine",
                                                  "paragraph",
                                                  "parenleft",
                                                  "parenright",
                                                  "percent",
                                                  "period",
                                                  "periodcentered",
                                                  "perthousand",
                                                  "plus",
                                                  "plusminus",
                                                  "question",
                                                  "questiondown",
                                                  "quotedbl",
                                                  "quotedblbase",
                                                  "quotedblleft",
                                                  "quotedblright",
                                                  "quoteleft",
                                                  "quotesinglbase",
                                                  "registered",
                                                  "section",
                                                  "semicolon",
                                                  "slash",
                                                  "space",
                                                  "sterling",
                                                  "threequarters",
                                                  "threesuperior",
                                                  "tilda",
                                                  "tilde",
                                                  "trademark",
                                                  "twosuperior",
                                                  "underscore",
                                                  "yen"};
static_assert(std::size(kPunctuationNames) == 79);

}  // namespace

const ByteTypeTable& HostByteTypes() {
  static const ByteTypeTable table = MakeHostTypes();
  return table;
}

const ByteTypeTable& PdfDocByteTypes() {
  static const ByteTypeTable table = MakePdfDocTypes();
  return table;
}

bool IsPunctuationName(std::string_view name) {
  return name.empty() || std::ranges::binary_search(kPunctuationNames, name);
}

}  // namespace zolf::words
