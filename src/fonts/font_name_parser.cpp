/*
 * Splits a font name into a family, a base name, a width class, a weight and style bits.
 * ParseFontName drops the subset tag and then works along two paths. On the first, the whole name
 * loses its punctuation and has its abbreviations written out, and the width, weight and style
 * words are cut from it in turn, so that no step sees what an earlier one took. On the second, the
 * part before the first comma, hyphen or underscore is split into words for the family, from which
 * the base name follows. The tables are constant and nothing is kept between calls.
 */
#include "fonts/font_name_parser.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace zolf {
namespace {

// In the abbreviation and foundry tables `word` replaces `brief` in the text; the qualifiers are
// only compared.
struct Abbreviation {
  std::string_view brief;
  std::string_view word;
};

struct Keyword {
  std::string_view word;
  int value;
};

// The order of each table matters: it is the order in which its entries are tried.
constexpr Abbreviation kAbbreviations[] = {
    {"Bd", "Bold"},       {"Bk", "Book"},      {"Dm", "Demi"},     {"Nd", "Nord"},
    {"Sm", "Semi"},       {"Th", "Thin"},      {"Blk", "Black"},   {"X", "Extra"},
    {"Hv", "Heavy"},      {"Lt", "Light"},     {"Rm", "Roman"},    {"Su", "Super"},
    {"Sw", "Swash"},      {"Ult", "Ultra"},    {"Exp", "Expert"},  {"It", "Italic"},
    {"Ks", "Kursiv"},     {"Md", "Medium"},    {"Nr", "Narrow"},   {"Po", "Poster"},
    {"Scr", "Script"},    {"Sh", "Shaded"},    {"Sh", "Shadow"},   {"Ct", "Compact"},
    {"DS", "Display"},    {"Obl", "Oblique"},  {"Ou", "Outline"},  {"Rg", "Regular"},
    {"Rd", "Rounded"},    {"Sl", "Slanted"},   {"Sl", "Sloped"},   {"Ti", "Titling"},
    {"Up", "Upright"},    {"Ex", "Extended"},  {"Ic", "Inclined"}, {"Alt", "Alternate"},
    {"Cn", "Condensed"},  {"OS", "Oldstyle"},  {"Os", "Oldstyle"}, {"Or", "Ornaments"},
    {"Cm", "Compressed"}, {"SC", "Smallcaps"},
};

// Words are in lower case because TakeKeyword searches a lower-case copy. A compound stands before
// the word it contains: were "condensed" tried before "semicondensed", the class would be 3
// instead of 4 and "semi" would be left in the text.
constexpr Keyword kWidthWords[] = {
    {"ultracompressed", 1}, {"extracompressed", 1}, {"semicompressed", 3},
    {"compressed", 2},      {"ultracondensed", 1},  {"extracondensed", 2},
    {"semicondensed", 4},   {"condensed", 3},       {"cond", 3},
    {"compact", 4},         {"narrow", 4},          {"semiexpanded", 6},
    {"extraexpanded", 8},   {"ultraexpanded", 9},   {"expanded", 7},
    {"semiextended", 6},    {"extraextended", 8},   {"ultraextended", 9},
    {"extended", 7},
};

// Compounds come first here too, so "demibold" gives 600 before "bold" could give 700.
constexpr Keyword kWeightWords[] = {
    {"thin", 100},       {"extralight", 200}, {"ultralight", 200}, {"semilight", 200},
    {"demilight", 200},  {"medium", 500},     {"semibold", 600},   {"demibold", 600},
    {"extrabold", 800},  {"ultrabold", 800},  {"super", 800},      {"extrablack", 900},
    {"ultrablack", 900}, {"poster", 900},     {"heavy", 900},      {"nord", 900},
    {"light", 300},      {"demi", 600},       {"bold", 700},       {"ultra", 800},
    {"black", 900},
};

// These are matched with their case, and every entry that occurs adds its bits. "Outlined" stands
// before "Outline" so that no stray "d" is left behind.
constexpr Keyword kStyleWords[] = {
    {"Inclined", kNameSlanted},    {"Slanted", kNameSlanted},    {"Sloped", kNameSlanted},
    {"Oblique", kNameOblique},     {"Italic", kNameItalic},      {"Roman", kNameRoman | kNameSerif},
    {"Swash", kNameSwash},         {"Expert", kNameExpert},      {"Monospace", kNameMonospace},
    {"Outlined", kNameOutline},    {"Pi", kNameSymbol},          {"Symbol", kNameSymbol},
    {"Dingbats", kNameSymbol},     {"Kursiv", kNameScript},      {"Script", kNameScript},
    {"Smallcaps", kNameSmallCaps}, {"Oldstyle", kNameOldStyle},  {"OldStyle", kNameOldStyle},
    {"Oldestyle", kNameOldStyle},  {"OldeStyle", kNameOldStyle}, {"Shaded", kNameShadow},
    {"Shadow", kNameShadow},       {"Sansserif", kNameSans},     {"Sanserif", kNameSans},
    {"Sans", kNameSans},           {"Serif", kNameSerif},        {"Mono", kNameMonospace},
    {"Outline", kNameOutline},
};

constexpr Abbreviation kFoundries[] = {
    {"U", "URW"},           {"AT", "Agfa"},     {"BE", "Berthold"}, {"BT", "Bitstream"},
    {"CG", "Compugraphic"}, {"CT", "ClubType"}, {"FF", "FontFont"}, {"ITC", "ITC"},
    {"Itc", "ITC"},         {"L", "Linotype"},  {"LH", "Linotype"}, {"LP", "LetterPerfect"},
    {"MT", "Monotype"},     {"__", "Stempel"},  {"E", "European"},  {"CE", "CentralEuropean"},
};

constexpr Abbreviation kQualifiers[] = {
    {"Alt", "alternate"}, {"Exp", "expert"},  {"MM", "multimaster"}, {"Mono", "monospace"},
    {"Reg", "regular"},   {"No", "number"},   {"Nr", "number"},      {"000", "thousand"},
    {"00", "hundred"},    {"90", "ninety"},   {"80", "eighty"},      {"70", "seventy"},
    {"60", "sixty"},      {"50", "fifty"},    {"40", "forty"},       {"30", "thirty"},
    {"20", "twenty"},     {"19", "nineteen"}, {"18", "eighteen"},    {"17", "seventeen"},
    {"16", "sixteen"},    {"15", "fifteen"},  {"14", "fourteen"},    {"13", "thirteen"},
    {"12", "twelve"},     {"11", "eleven"},   {"10", "ten"},         {"9", "nine"},
    {"8", "eight"},       {"7", "seven"},     {"6", "six"},          {"5", "five"},
    {"4", "four"},        {"3", "three"},     {"2", "two"},          {"1", "one"},
    {"0", "zero"},
};

constexpr size_t kNowhere = std::string_view::npos;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
// A lower-case letter of the host's code page (1252): one that its upper-casing changes.
bool IsSmall(char c) {
  // A plain char may be signed, which would make the bytes from 0x80 up negative and fail the
  // comparisons below.
  const auto byte = static_cast<uint8_t>(c);
  return (byte >= 'a' && byte <= 'z') || byte == 0x9A || byte == 0x9C || byte == 0x9E ||
         (byte >= 0xE0 && byte != 0xF7);
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only and keeps the length, so a position found in the copy is valid in the
// original.
String LowerCase(std::string_view text) {
  String lower(text);
  for (char& c : lower) c = IsCapital(c) ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

bool HasTag(std::string_view name, std::string_view separators) {
  // A name of just a tag, such as "ABCDEF+", passes as well, and stripping it leaves an empty
  // name.
  return name.size() >= kSubsetTagLength &&
         separators.find(name[kSubsetTagLength - 1]) != kNowhere &&
         std::all_of(name.begin(), name.begin() + kSubsetTagLength - 1, IsCapital);
}

// Drops the punctuation and writes out the abbreviations.
String Expand(std::string_view name) {
  String text(name);
  std::erase_if(text, [](char c) { return std::string_view(" ,-._").find(c) != kNowhere; });
  for (const Abbreviation& entry : kAbbreviations) {
    const size_t start = text.find(entry.brief);
    // A small letter after the abbreviation means it is only the start of a longer word, so "Bd"
    // in "Bdx" stays. At the end of the text the index reads the terminating zero, which is not
    // small. Later entries see earlier replacements: "XBd" becomes "XBold", then "ExtraBold".
    if (start != kNowhere && !IsSmall(text[start + entry.brief.size()])) {
      text.replace(start, entry.brief.size(), entry.word);
    }
  }
  return text;
}

// Cuts the first of the words that occurs, in any case, out of the text, and stores its value.
void TakeKeyword(std::span<const Keyword> words, String& text, int& value) {
  const String lower = LowerCase(text);
  for (const Keyword& entry : words) {
    const size_t start = lower.find(entry.word);
    if (start == kNowhere) continue;
    text.erase(start, entry.word.size());
    // When no word occurs, `value` is left alone, so the defaults of ParsedFontName, width class 5
    // and weight 400, stand.
    value = entry.value;
    return;
  }
}

uint32_t TakeStyleWords(String& text) {
  uint32_t style = 0;
  for (const Keyword& entry : kStyleWords) {
    // Searches the text as the earlier cuts have left it, unlike TakeKeyword, which stops after
    // one cut and so can use a copy.
    const size_t start = text.find(entry.word);
    if (start == kNowhere) continue;
    text.erase(start, entry.word.size());
    style |= static_cast<uint32_t>(entry.value);
  }
  return style;
}

// Puts a space before the first and the last character of each run of a kind: "ABC Def".
String SeparateWords(const String& text, bool (*of_kind)(char)) {
  // The first character never gets a space before it, and the loop can look back from index 1. An
  // empty text stays empty.
  String spaced = text.substr(0, 1);
  for (size_t i = 1; i < text.size(); ++i) {
    const bool run_goes_on = i + 1 == text.size() || of_kind(text[i + 1]);
    if (of_kind(text[i]) && (!of_kind(text[i - 1]) || !run_goes_on)) {
      spaced += ' ';
      // The character after the space is copied here and the one behind it below, without a test.
      // That keeps a run of two together: "fooABc" becomes "foo ABc", not "foo A Bc".
      if (i + 1 < text.size()) spaced += text[i++];
    }
    spaced += text[i];
  }
  return spaced;
}

bool IsListed(std::span<const Abbreviation> table, std::string_view word) {
  return std::any_of(table.begin(), table.end(), [&](const Abbreviation& entry) {
    // The short form must match exactly, the long one in any case: "BT" and "bitstream" are both
    // listed, "bt" is not.
    return word == entry.brief || LowerCase(word) == LowerCase(entry.word);
  });
}

String FamilyOf(std::string_view name) {
  String family = Expand(name.substr(0, name.find_first_of(",-_")));
  // Capitals are separated first, then digits: "ITCGaramond" becomes "ITC Garamond" and
  // "Univers55" becomes "Univers 55".
  family = SeparateWords(SeparateWords(family, IsCapital), IsDigit);
  const String first_word = family.substr(0, family.find(' '));
  for (const Abbreviation& foundry : kFoundries) {
    // A foundry's short form is written out only as the first word, so "BT Futura" becomes
    // "Bitstream Futura" while "Futura BT" is kept.
    if (first_word == foundry.brief) return family.replace(0, first_word.size(), foundry.word);
  }
  return family;
}

String BaseNameOf(std::string_view name) {
  const std::string_view first_word = name.substr(0, name.find(' '));
  if (IsListed(kFoundries, first_word)) {
    // A name that is nothing but a foundry has no space to skip, hence the limit; the base name is
    // then empty.
    name.remove_prefix(std::min(first_word.size() + 1, name.size()));
  }
  // Drops the last word only if a space stands before it, so a single word is never removed and
  // the loop below must end.
  const auto drop_last_word_if = [&](auto unwanted) {
    const size_t space = name.rfind(' ');
    if (space == kNowhere || !unwanted(name.substr(space + 1))) return false;
    name = name.substr(0, space);
    return true;
  };
  const auto is_qualifier = [](std::string_view word) {
    return IsListed(kQualifiers, word) || std::all_of(word.begin(), word.end(), IsDigit);
  };
  // A closing foundry is looked for once, before the qualifiers: "Futura 2 BT" ends as "Futura",
  // but "Futura BT 2" as "Futura BT".
  drop_last_word_if([](std::string_view word) { return IsListed(kFoundries, word); });
  while (drop_last_word_if(is_qualifier)) continue;
  return String(name);
}

}  // namespace

ParsedFontName ParseFontName(std::string_view name) {
  name = WithoutSubsetTag(name);
  ParsedFontName parsed;
  String words = Expand(name);
  // Width has to come before weight: from "UltraCondensed" it takes the whole word as class 1,
  // where the weight table would find "ultra" and give 800. For "Futura-CnBd" the words are
  // "FuturaCondensedBold", which give class 3 and weight 700.
  TakeKeyword(kWidthWords, words, parsed.width_class);
  TakeKeyword(kWeightWords, words, parsed.weight);
  parsed.style = TakeStyleWords(words);
  // Uses the name and not the cut-down words, so "FuturaBold" has the family "Futura Bold" while
  // "Futura-Bold" has "Futura".
  parsed.family = FamilyOf(name);
  parsed.base_name = BaseNameOf(parsed.family);
  return parsed;
}

bool HasSubsetTag(std::string_view name) { return HasTag(name, "+"); }

std::string_view WithoutSubsetTag(std::string_view name) {
  // The result is a view into the caller's text and lives no longer than that.
  return HasSubsetTag(name) ? name.substr(kSubsetTagLength) : name;
}

std::string_view StripSubsetPrefix(std::string_view name) {
  // "ABCDEF-Times" gives "Times" here, while WithoutSubsetTag leaves it whole.
  return HasTag(name, "+-") ? name.substr(kSubsetTagLength) : name;
}

}  // namespace zolf
