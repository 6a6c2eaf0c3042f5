// The filters of KSTextFilter.

#include "values/c_strings.h"
#include "values/encoding/char_class.h"
#include "values/encoding/char_maps.h"
#include "values/text/text_argument.h"

using namespace zolf;

namespace {

using UnitMap = char16_t (*)(char16_t);

bool IsOneOf(char16_t unit, std::u16string_view list) { return list.find(unit) != list.npos; }

// The length of the %name% or printf conversion that starts here, or 0. The text is terminated.
size_t TokenLength(const char16_t* text) {
  if (*text != '%') return 0;
  size_t at = 1;
  while (KSisalpha(text[at]) || text[at] == '_') ++at;
  if (at > 1 && text[at] == '%') return at + 1;

  const auto is_new_flag = [text](size_t index) {
    return IsOneOf(text[index], u" #+-.") && !IsOneOf(text[index], {text, index});
  };
  for (at = 1; KSisdigit(text[at]) || is_new_flag(at);) ++at;
  if (IsOneOf(text[at], u"hlL")) ++at;
  return IsOneOf(text[at], u"cdefginopsuxXCEGS") ? at + 1 : 0;
}

void MapAll(U16String& units, UnitMap map) { std::ranges::transform(units, units.begin(), map); }

void MapOutsideTokens(U16String& units, UnitMap map) {
  for (size_t at = 0; at < units.size();) {
    const size_t token = TokenLength(&units[at]);
    if (token == 0) units[at] = map(units[at]);
    at += std::max<size_t>(token, 1);
  }
}

char16_t MaskLetter(char16_t unit) {
  const uint32_t flags = EncCharClass(unit);
  if (!(flags & kCharLetter)) return unit;
  return flags & kCharUpperCase ? u'X' : u'x';
}

char16_t FullWidthToAscii(char16_t unit) {
  return unit >= u'\uFF01' && unit <= u'\uFF5E' ? unit - u'\uFF01' + u'!' : unit;
}

void RemoveAccessKeys(_t_KSTextRec& text) {
  U16String& units = text.EditUnicode();
  // East Asian labels name their key in a group of its own, as in "(&S)".
  constexpr size_t kGroupLength = 4;
  for (size_t at = 0; at + kGroupLength <= units.size(); ++at) {
    if (units[at] == '(' && units[at + 1] == '&' && units[at + 3] == ')') {
      units.erase(at, kGroupLength);
      text.tag = {};
      break;
    }
  }
  size_t kept = 0;
  for (size_t at = 0; at < units.size(); ++at) {
    if (units[at] == '&' && units[at + 1] != ' ' && ++at == units.size()) break;
    units[kept++] = units[at];
  }
  units.resize(kept);
}

void ReplaceLineEnds(U16String& units, std::u16string_view replacement) {
  U16String result;
  for (size_t at = 0; at < units.size(); ++at) {
    if (units[at] == '\r' && units[at + 1] == '\n') ++at;
    result += IsOneOf(units[at], u"\r\n") ? replacement : std::u16string_view(&units[at], 1);
  }
  units = std::move(result);
}

void Filter(_t_KSTextRec& text, KSTextFilterKind kind) {
  switch (kind) {
    case kKSTextFilterIdentity:
      return;
    case kKSTextFilterLineEndings:
      return ReplaceLineEnds(text.EditUnicode(), u"\r\n");
    case kKSTextFilterUpperCase:
      return MapAll(text.EditUnicode(), ToUpperCase);
    case kKSTextFilterLowerCase:
      return MapAll(text.EditUnicode(), ToLowerCase);
    case kKSTextFilterMaskLetters:
      return MapOutsideTokens(text.EditUnicode(), MaskLetter);
    case kKSTextFilterUpperCaseKeepTokens:
      return MapOutsideTokens(text.EditUnicode(), ToUpperCase);
    case kKSTextFilterLowerCaseKeepTokens:
      return MapOutsideTokens(text.EditUnicode(), ToLowerCase);
    case kKSTextFilterRemoveAccessKeys:
      return RemoveAccessKeys(text);
    case kKSTextFilterFullWidthToASCII:
      return MapAll(text.EditUnicode(), FullWidthToAscii);
    case kKSTextFilterLineEndingsToSpaces:
      return ReplaceLineEnds(text.EditUnicode(), u" ");
    default:
      Raise(kErrBadParameter);
  }
}

}  // namespace

// A failure inside any filter, line ends included, reaches the caller: the text then keeps what it
// held, where swallowing the failure would hand back a text left as it was, or half rewritten, as
// if it were done.
void KSTextFilter(KSText text, KSTextFilterKind kind) {
  Guard([&] { Filter(Asserted(text, "text"), kind); });
}

void KSTextNormalizeEndOfLine(KSText text) { KSTextFilter(text, kKSTextFilterLineEndings); }
