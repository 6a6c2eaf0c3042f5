// Joining texts and replacing parts of them.

#include <cstdarg>

#include "values/c_strings.h"
#include "values/text/text_argument.h"
#include "values/text/text_ptr.h"
#include "values/text/text_record.h"

using namespace zolf;

namespace {

U16String Replaced(std::u16string_view units, std::u16string_view pattern,
                   std::u16string_view replacement) {
  U16String result;
  for (size_t at; (at = units.find(pattern)) != units.npos;) {
    result.append(units.substr(0, at)).append(replacement);
    units.remove_prefix(at + pattern.size());
  }
  result += units;
  return result;
}

// The list is in ascending order of signed bytes, so a scan can stop early. Entries above 127 are
// negative and never meet a Unicode unit.
bool IsListed(int value, std::string_view list) {
  const auto entry_value = [](char entry) {
    return static_cast<int>(static_cast<signed char>(entry));
  };
  if (list.empty() || value > entry_value(list.back())) return false;
  for (const char entry : list) {
    if (entry_value(entry) >= value) return entry_value(entry) == value;
  }
  return false;
}

// A list out of order still serves, as far as its order goes; each pair out of order is told.
void ReportDisorder(std::string_view list) {
  for (size_t at = 1; at < list.size(); ++at) {
    if (static_cast<signed char>(list[at - 1]) >= static_cast<signed char>(list[at])) {
      KSAssertFailed(__FILE__, __LINE__, "pszBadCharList[i - 1] < pszBadCharList[i]");
    }
  }
}

template <class Char>
void ReplaceListed(BasicString<Char>& text, std::string_view list, char replacement) {
  for (Char& c : text) {
    const int value = sizeof(Char) == 1 ? static_cast<signed char>(c) : static_cast<int>(c);
    if (IsListed(value, list)) c = static_cast<Char>(replacement);
  }
}

}  // namespace

void KSTextCat(KSText to, KSText from) {
  Guard([&] {
    if (!to || !from) return;
    if (to->HasNoForm()) return KSTextCopy(to, from);
    const U16String& tail = from->Unicode();
    to->EditUnicode() += tail;
    if (!to->tag.language) to->tag = from->tag;
  });
}

void KSTextCatMany(KSText to, ...) {
  va_list texts;
  va_start(texts, to);
  Guard([&] {
    const ScopeExit end([&] { va_end(texts); });
    Asserted(to, "toStr");
    while (const KSText next = va_arg(texts, KSText)) KSTextCat(to, next);
  });
}

void KSTextReplace(KSText text, KSText to_replace, KSText replacement) {
  Guard([&] {
    const std::u16string_view units = Asserted(text, "src").Unicode();
    const std::u16string_view pattern = Asserted(to_replace, "toReplace").Unicode();
    if (pattern.empty()) return;
    const std::u16string_view with = replacement ? Utf16Of(replacement) : u"";
    if (with.size() > pattern.size() && units.find(pattern) == units.npos) return;
    text->EditUnicode() = Replaced(units, pattern, with);
  });
}

void KSTextReplaceASCII(KSText text, const char* to_replace, KSText replacement) {
  Guard([&] {
    const TextPtr pattern(KSTextFromScriptText(to_replace, kKSScriptRoman));
    KSTextReplace(text, pattern.get(), replacement);
  });
}

void KSTextReplaceBadChars(KSText text, const char* bad_chars, char replacement) {
  Guard([&] {
    Asserted(text, "str");
    Asserted(bad_chars, "pszBadCharList");
    ReportDisorder(bad_chars);
    if (text->encoded) ReplaceListed(*text->encoded, bad_chars, replacement);
    if (text->unicode) ReplaceListed(*text->unicode, bad_chars, replacement);
  });
}
