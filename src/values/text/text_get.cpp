// Reading and comparing texts.

#include "values/c_strings.h"
#include "values/encoding/best_encoding.h"
#include "values/encoding/icu.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"
#include "values/text/text_ptr.h"
#include "values/text/text_record.h"

using namespace zolf;

namespace {

// A copy for the host, followed by a zero unit.
char* TerminatedCopy(std::string_view bytes, size_t unit_size) {
  return KSstrdup(bytes, unit_size).release();
}

template <class Unit>
char* TerminatedCopy(std::basic_string_view<Unit> units) {
  return TerminatedCopy({reinterpret_cast<const char*>(units.data()), units.size() * sizeof(Unit)},
                        sizeof(Unit));
}

U32String ToUtf32(std::u16string_view units, bool big_endian) {
  U32String characters;
  while (!units.empty()) {
    if (const auto c = TakeCharacter(units)) characters += big_endian ? __builtin_bswap32(*c) : *c;
  }
  return characters;
}

// Whether the encoded form means the same in another encoding. Other scripts put characters of
// their own in the places of the dollar sign, the backslash and the tilde.
bool StandsUnchangedIn(const _t_KSTextRec& text, KSHostEncoding wanted) {
  const bool is_roman = KSScriptFromHostEncoding(text.encoding) == kKSScriptRoman;
  return wanted == text.encoding || std::ranges::all_of(AsBytes(*text.encoded), [&](uint8_t byte) {
           return byte >= ' ' && byte < 0x80 &&
                  (is_roman || (byte != '$' && byte != '\\' && byte != '~'));
         });
}

int32_t CompareUnits(_t_KSTextRec& a, _t_KSTextRec& b) {
  if (!a.unicode && !b.unicode && a.encoded && a.encoded == b.encoded &&
      StandsUnchangedIn(a, b.encoding) && StandsUnchangedIn(b, a.encoding)) {
    return 0;
  }
  const char16_t* x = a.Unicode().c_str();
  const char16_t* y = b.Unicode().c_str();
  while (*x && *x == *y) ++x, ++y;
  return *x - *y;
}

}  // namespace

const char16_t* KSTextGetUnicode(KSText text) {
  return Guard([&] { return Utf16Of(text).data(); });
}

int32_t KSTextGetUnicodeByteLength(KSText text) {
  return Guard([&] { return CheckedCast<int32_t>(Utf16Of(text).size() * sizeof(char16_t)); });
}

void* KSTextGetUnicodeCopy(KSText text, KSUnicodeForm form) {
  return Guard([&]() -> void* {
    const std::u16string_view units = Utf16Of(text);
    switch (form) {
      case kKSUTF16BigEndian:
        return TerminatedCopy(ToBigEndian(units), sizeof(char16_t));
      case kKSUTF16HostEndian:
        return TerminatedCopy(units);
      case kKSUTF8:
        return TerminatedCopy<char>(Utf16ToUtf8(units));
      case kKSUTF32BigEndian:
      case kKSUTF32HostEndian:
        return TerminatedCopy<char32_t>(ToUtf32(units, form == kKSUTF32BigEndian));
      default:
        return nullptr;
    }
  });
}

const char* KSTextGetEncoded(KSText text, KSHostEncoding encoding) {
  return Guard([&] { return Checked(text).Encoded(encoding).c_str(); });
}

char* KSTextGetEncodedCopy(KSText text, KSHostEncoding encoding) {
  return Guard([&] { return KSstrdup(Checked(text).Encoded(encoding)).release(); });
}

const char* KSTextGetScriptText(KSText text, KSScript script) {
  return KSTextGetEncoded(text, KSScriptToHostEncoding(script));
}

char* KSTextGetScriptTextCopy(KSText text, KSScript script) {
  return KSTextGetEncodedCopy(text, KSScriptToHostEncoding(script));
}

void KSTextGetHostEncodedInto(KSText text, KSHostEncoding encoding, char* buffer, size_t size) {
  Guard([&] {
    // Working on a copy keeps a form that the host has borrowed alive.
    _t_KSTextRec copy = Checked(text);
    KSstrcpy_safe(buffer, size, copy.Encoded(encoding));
  });
}

char* KSTextGetPDTextCopy(KSText text, int32_t* length) {
  return Guard([&] {
    const String bytes = PdfStringOf(text);
    if (length) *length = CheckedCast<int32_t>(bytes.size());
    return TerminatedCopy(bytes, sizeof(char16_t));
  });
}

uint16_t KSTextGetLanguage(KSText text) {
  return Guard([&] { return Checked(text).tag.language; });
}

uint16_t KSTextGetCountry(KSText text) {
  return Guard([&] { return Checked(text).tag.country; });
}

KSBool KSTextIsEmpty(KSText text) {
  return Guard([&] {
    return Checked(text).unicode ? text->unicode->empty()
                                 : !text->encoded || text->encoded->empty();
  });
}

KSHostEncoding KSTextGetBestEncoding(KSText text, KSHostEncoding preferred) {
  return Guard([&] {
    if (Checked(text).encoded)
      return StandsUnchangedIn(*text, preferred) ? preferred : text->encoding;
    const std::u16string_view units = text->Unicode();
    // When the choice fails, the answer is Western.
    KSHostEncoding best = kKSEncodingWestern;
    Try([&] { best = EncBestCharsetPreferring(units, preferred); });
    return best;
  });
}

KSScript KSTextGetBestScript(KSText text, KSScript preferred) {
  return KSScriptFromHostEncoding(KSTextGetBestEncoding(text, KSScriptToHostEncoding(preferred)));
}

int32_t KSTextCmp(KSText text1, KSText text2) {
  return Guard([&] {
    const int32_t difference = CompareUnits(Checked(text1), Checked(text2));
    if (difference == 0) return 0;
    return icu_calls::Collate(text1->Unicode(), text2->Unicode()).value_or(difference < 0 ? -1 : 1);
  });
}

int32_t KSTextCaseSensitiveCmp(KSText text1, KSText text2) {
  return Guard([&] { return CompareUnits(Checked(text1), Checked(text2)); });
}
