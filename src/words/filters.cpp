// Stripping and splitting strings of bytes by the types of their characters.

#include <array>
#include <cstring>

#include "runtime/error.h"
#include "words/word.h"
#include "zolf/host_text.h"

using namespace zolf;
using namespace zolf::words;

namespace {

constexpr uint16_t kJoiners = kPDCharHyphen | kPDCharComma | kPDCharPeriod;
constexpr uint16_t kLetters = kPDCharLetter | kPDCharUpperCase | kPDCharLigature;

// Of code page 1252.
constexpr auto kHostTypes = [] {
  constexpr uint16_t kMark = kPDCharPunctuation | kPDCharWordBreak;
  std::array<uint16_t, 256> types = {};
  const auto set_range = [&](size_t first, size_t last, uint16_t type) {
    for (size_t byte = first; byte <= last; ++byte) types[byte] = type;
  };
  const auto set = [&](std::string_view bytes, uint16_t type) {
    for (const char byte : bytes) types[static_cast<uint8_t>(byte)] = type;
  };
  // Later calls overwrite earlier ones, so the order matters: digits and letters start out as
  // marks here and get their own types below. Bytes under ' ' keep type 0.
  set_range(' ', 0xBF, kMark);
  set_range(0xC0, 0xFF, kPDCharLetter | kPDCharAccent);
  set_range('0', '9', kPDCharDigit);
  set_range('A', 'Z', kPDCharLetter);
  set_range('a', 'z', kPDCharLetter);
  set("\xB5\xC6\xDE\xDF\xE6\xFE", kPDCharLetter);
  set("\x8A\x8C\x8E\x9A\x9C\x9E\x9F", kPDCharLetter | kPDCharAccent);
  set("\xD7\xF7", kMark);
  set(" \xA0", kMark | kPDCharSpace);
  set("!:;?", kMark | kPDCharEndOfPhrase);
  set(",", kMark | kPDCharEndOfPhrase | kPDCharComma);
  set(".", kMark | kPDCharEndOfPhrase | kPDCharPeriod);
  set("-\xAD", kMark | kPDCharHyphen);
  set("'\x92", kPDCharPunctuation);
  set("^~\x88\x98", kMark | kPDCharAccent);
  set("`\xA8\xAF\xB4\xB8", kPDCharPunctuation | kPDCharAccent);
  return types;
}();

struct ByteTypes {
  uint16_t operator[](char byte) const {
    // A null table stands for the host types. The cast keeps bytes above 0x7F from becoming
    // negative indexes where char is signed.
    return (table ? table : kHostTypes.data())[static_cast<uint8_t>(byte)];
  }

  const uint16_t* table;
};

bool IsPunctuation(uint16_t type) {
  // A wild card is not punctuation here, so the filters treat it as part of the text.
  return (type & (kPDCharPunctuation | kPDCharWildCard)) == kPDCharPunctuation;
}
bool IsAsciiDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool IsAsciiAlphanumeric(uint8_t byte) {
  // Setting the bit of ' ' folds capitals onto small letters: 'A' (0x41) becomes 0x61. '@' and '['
  // become 0x60 and 0x7B, just outside the range.
  return IsAsciiDigit(byte) || ((byte | ' ') >= 'a' && (byte | ' ') <= 'z');
}

// The first character of a host text that is not at its end.
std::string_view CharacterAt(const char* text) {
  // A lead byte right before the terminator counts as one byte, so that stepping over it cannot
  // pass the end.
  return {text, PDGetHostEncoding() != 0 && PDHostMBLen(text) != 0 && text[1] != '\0' ? 2u : 1u};
}

// Copies everything at first and cuts back once it is known what follows. Marks between letters
// stay, those next to a space or an end go, and a row of spaces shrinks to one: "(a-b),  c" gives
// "a-b c". Nothing is added, so the result is never longer than the input.
String Filter(ByteTypes types, const char* input) {
  constexpr size_t kNone = String::npos;
  String output;
  // Starting at 0 makes the beginning of the text count as if a space came before it, so leading
  // marks are dropped too.
  size_t space = 0;            // where the spaces before the coming word start
  size_t punctuation = kNone;  // where the marks since the last letter or space start
  while (*input) {
    const std::string_view character = CharacterAt(input);
    const uint16_t type = character.size() == 1 ? types[*input] : uint16_t{kPDCharLetter};
    // From here on `*input` is the byte after the character, which the test for a number below
    // relies on.
    input += character.size();
    if (type & kPDCharSpace) {
      // In "a, b" the comma stands at 1, so the output is cut to "a" before the space is added. A
      // second space cuts at the same place again.
      output.resize(space = std::min({space, punctuation, output.size()}));
      punctuation = kNone;
    } else if (!IsPunctuation(type)) {
      // Marks that follow a space and precede a letter are dropped; without a space before them
      // they are inside a word and stay.
      if (space != kNone && punctuation != kNone) output.resize(punctuation);
      space = punctuation = kNone;
    } else if (space != kNone && type & kJoiners && types[*input] & kPDCharDigit) {
      // A sign or a decimal point starts the number.
      output.resize(std::min(punctuation, output.size()));
      // Clearing both keeps the sign: "$-5" loses the "$" and gives "-5".
      space = punctuation = kNone;
    } else {
      punctuation = std::min(punctuation, output.size());
    }
    output += character;
  }
  output.resize(std::min({space, punctuation, output.size()}));
  // One space can be left at the front, as " a" passes through the loop unchanged.
  output.erase(output.begin(),
               std::ranges::find_if(output, [&](char c) { return !(types[c] & kPDCharSpace); }));
  return output;
}

// Trims records at both ends, then gathers the bytes. In a word with digits but no letters, a
// joiner before a digit may start the text, so "(-5)" gives "-5"; in other words it is trimmed. A
// word of marks alone gives an empty text.
String Filter(const _t_PDWord& word, std::span<const CharRecord> records) {
  const bool is_numeric = (word.attributes & (kLetters | kPDCharDigit)) == kPDCharDigit;
  // The bytes of such records are judged as ASCII instead of by type, except in Unicode words.
  const auto is_unclassified = [&](const CharRecord& record) {
    return record.type & kPDCharUnclassified && !word.Has2(kPDWordUnicode);
  };
  const auto looks_kept = is_numeric ? IsAsciiDigit : IsAsciiAlphanumeric;
  // A Unicode word's character takes two records, and the front must be trimmed by whole
  // characters to keep the pairs aligned.
  const size_t step = word.Has2(kPDWordUnicode) ? 2 : 1;
  const auto starts_text = [&] {
    const CharRecord& first = records[0];
    if (is_unclassified(first) && looks_kept(first.byte)) return true;
    // A character without a class, such as an ideograph, starts no text of a Unicode word.
    if (!is_numeric) return (first.type & (kLetters | kPDCharDigit | kPDCharAccent)) != 0;
    return first.type & kPDCharDigit ||
           (first.type & kJoiners && (records.size() <= step || records[step].type & kPDCharDigit));
  };
  const auto is_trailing = [&](const CharRecord& last) {
    return last.type & kPDCharHyphen || IsPunctuation(last.type) ||
           (is_unclassified(last) && !looks_kept(last.byte));
  };
  while (!records.empty() && !starts_text())
    records = records.subspan(std::min(step, records.size()));
  // Stops at one character, so whatever started the text stays.
  while (records.size() > step && is_trailing(records.back()))
    records = records.first(records.size() - 1);

  String text;
  for (const CharRecord& record : records) {
    // Left out inside the word as well: "exam", a soft hyphen and "ple" give "example".
    if (record.type & kPDCharSoftHyphen) continue;
    if (!is_unclassified(record) || IsAsciiAlphanumeric(record.byte))
      text += static_cast<char>(record.byte);
  }
  return text;
}

// In code page 932.
bool IsFullWidthAlphanumeric(std::string_view character) {
  if (character.size() != 2 || character[0] != '\x82') return false;
  // Without the cast the last range could not match where char is signed.
  const auto trail = static_cast<uint8_t>(character[1]);
  return (trail >= 0x4F && trail <= 0x58) || (trail >= 0x60 && trail <= 0x79) ||
         (trail >= 0x81 && trail <= 0x9A);
}

// Tells, character by character, where a word ends without a space.
class Splitter {
 public:
  explicit Splitter(ByteTypes types) : types_(types) {}

  // Must be called once for each character, in order, since it carries state along. A mark does
  // not break at once but makes a break due before the next word character: "a-b" becomes "a- b".
  // `previous_` points into the caller's text, which has to stay in place.
  bool BreaksBefore(std::string_view character) {
    const std::string_view previous = std::exchange(previous_, character);
    if (IsWide(character)) {
      // Wide characters are split one from another, but a row of full-width letters or digits
      // stays together. After a space `previous_` is empty, so no break is added there.
      return !previous.empty() &&
             !(IsFullWidthAlphanumeric(previous) && IsFullWidthAlphanumeric(character));
    }
    const char* byte = character.data();
    const uint16_t type = types_[*byte];
    bool breaks = IsWide(previous);
    if (type & kPDCharSpace) {
      in_word_ = break_is_due_ = false;
      previous_ = {};
    } else if ((type & (kPDCharWordBreak | kPDCharWildCard)) == kPDCharWordBreak) {
      // A comma or period between digits makes no break due: "1,000" stays whole, "a,b" does not.
      // `in_word_` has to be tested first, as it ensures that there is a byte before this one.
      break_is_due_ |= !(in_word_ && type & (kPDCharComma | kPDCharPeriod) &&
                         types_[byte[-1]] & types_[byte[1]] & kPDCharDigit);
    } else {
      // The exchange comes first so that the due break is cleared even if no word came before, as
      // with the bracket in "(a".
      breaks |= std::exchange(break_is_due_, false) && in_word_;
      in_word_ = true;
    }
    return breaks;
  }

 private:
  bool IsWide(std::string_view character) const {
    return is_multibyte_ && !character.empty() && static_cast<uint8_t>(character[0]) > INT8_MAX;
  }

  const ByteTypes types_;
  const bool is_multibyte_ = PDGetHostEncoding() != 0;
  std::string_view previous_;
  bool in_word_ = false, break_is_due_ = false;
};

}  // namespace

KSBool PDWordFilterString(const uint16_t* types, char* output, const char* input) {
  return Guard([&] {
    Require(output && input);
    const size_t length = std::strlen(input);
    const String filtered = Filter({types}, input);
    // `output` needs room for the whole input and its terminator. It may be the input itself,
    // which is no longer read by now.
    std::memcpy(output, filtered.c_str(), filtered.size() + 1);
    return filtered.size() != length;
  });
}

KSBool PDWordFilterWord(PDWord word, char* output, int16_t size, int16_t* length) {
  return Guard([&] {
    Require(word && output && length && size >= 1);
    const auto room = static_cast<size_t>(size);
    // Records beyond the room are cut off before filtering, so the text fits and its length fits
    // an int16_t.
    const String text = Filter(*word, word->records.first(std::min(room, word->records.size())));
    (text + String(2, '\0')).copy(output, room);
    *length = static_cast<int16_t>(text.size());
    // Compared with the full count, so it is also true when the room cut the word short.
    return text.size() < word->records.size();
  });
}

int32_t PDWordSplitString(const uint16_t* types, char* output, const char* input, uint16_t size) {
  return Guard([&] {
    Require(output && input && size > 0);
    Splitter splitter({types});
    String text;
    int32_t spaces = 0;
    while (*input) {
      const std::string_view character = CharacterAt(input);
      // The splitter is asked before the room is checked; the other way round it would miss
      // characters.
      if (splitter.BreaksBefore(character) && text.size() + 1 < size) {
        text += ' ';
        ++spaces;
      }
      // Keeps a byte for the terminator and never halves a character: with a size of 4 and 2 bytes
      // written, a two-byte character no longer fits.
      if (text.size() + character.size() >= size) break;
      text += character;
      input += character.size();
    }
    std::memcpy(output, text.c_str(), text.size() + 1);
    return spaces;
  });
}
