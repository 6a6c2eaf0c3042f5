// Making texts and setting their content.

#include <cstring>

#include "crypto/wipe.h"
#include "values/c_strings.h"
#include "values/encoding/unicode.h"
#include "values/numbers/print.h"
#include "values/text/text_ptr.h"
#include "values/text/text_record.h"

using namespace zolf;

namespace {

size_t UnitSize(KSUnicodeForm form) {
  return form == kKSUTF8 ? 1 : form == kKSUTF32BigEndian || form == kKSUTF32HostEndian ? 4 : 2;
}

// The bytes before the first zero unit. The data need not be aligned.
std::string_view Terminated(const void* data, size_t unit_size) {
  if (!data) return {};
  const auto* const start = static_cast<const char*>(data);
  const char* end = start;
  while (std::any_of(end, end + unit_size, [](char byte) { return byte != 0; })) end += unit_size;
  return {start, end};
}

std::string_view Sized(const void* data, int32_t length) {
  Require(length == 0 || (length > 0 && data));
  return {static_cast<const char*>(data), static_cast<size_t>(length)};
}

template <class Unit>
BasicString<Unit> HostUnits(std::string_view bytes) {
  BasicString<Unit> units(bytes.size() / sizeof(Unit), 0);
  bytes.copy(reinterpret_cast<char*>(units.data()), units.size() * sizeof(Unit));
  return units;
}

U16String Utf32ToUtf16(std::string_view bytes, bool big_endian) {
  U16String units;
  for (char32_t c : HostUnits<char32_t>(bytes)) {
    if (big_endian) c = __builtin_bswap32(c);
    if (IsScalarValue(c)) AppendUtf16(units, c);
  }
  return units;
}

TextPtr FromUnicode(std::string_view bytes, KSUnicodeForm form) {
  switch (form) {
    case kKSUTF16BigEndian:
      return TextFromUtf16(FromBigEndian(bytes));
    case kKSUTF16HostEndian:
      return TextFromUtf16(HostUnits<char16_t>(bytes));
    case kKSUTF8:
      return TextFromUtf8(bytes);
    case kKSUTF32BigEndian:
    case kKSUTF32HostEndian:
      return TextFromUtf16(Utf32ToUtf16(bytes, form == kKSUTF32BigEndian));
    default:
      return TextPtr(KSTextNew());
  }
}

KSText FromEncoded(std::string_view bytes, KSHostEncoding encoding) {
  TextPtr text(KSTextNew());
  text->SetEncoded(bytes, encoding);
  return text.release();
}

// Moves the content of a new text into `text`.
void Become(KSText text, KSText made) {
  const TextPtr owner(made);
  Checked(text) = std::move(*made);
}

}  // namespace

KSText KSTextNew() {
  return Guard([] { return new _t_KSTextRec; });
}

void KSTextDestroy(KSText text) { delete text; }

KSText KSTextDup(KSText text) {
  return Guard([&] { return new _t_KSTextRec(Checked(text)); });
}

KSText KSTextFromUnicode(const void* data, KSUnicodeForm form) {
  if (form < kKSUTF16BigEndian || form > kKSUTF32HostEndian) return KSTextNew();
  return Guard([&] { return FromUnicode(Terminated(data, UnitSize(form)), form).release(); });
}

KSText KSTextFromSizedUnicode(const void* data, KSUnicodeForm form, int32_t length) {
  return Guard([&] { return FromUnicode(Sized(data, length), form).release(); });
}

KSText KSTextFromEncoded(const char* bytes, KSHostEncoding encoding) {
  return Guard([&] { return FromEncoded(ViewOf(bytes), encoding); });
}

KSText KSTextFromSizedEncoded(const char* bytes, int32_t length, KSHostEncoding encoding) {
  return Guard([&] { return FromEncoded(Sized(bytes, length), encoding); });
}

KSText KSTextFromScriptText(const char* bytes, KSScript script) {
  return KSTextFromEncoded(bytes, KSScriptToHostEncoding(script));
}

KSText KSTextFromSizedScriptText(const char* bytes, int32_t length, KSScript script) {
  return KSTextFromSizedEncoded(bytes, length, KSScriptToHostEncoding(script));
}

KSText KSTextFromPDText(const char* bytes) {
  const size_t unit_size = ViewOf(bytes).starts_with("\xFE\xFF") ? 2 : 1;
  return Guard([&] { return TextFromPdfString(Terminated(bytes, unit_size)).release(); });
}

KSText KSTextFromSizedPDText(const char* bytes, int32_t length) {
  if (!bytes || length < 0) return KSTextNew();
  return Guard([&] { return TextFromPdfString(Sized(bytes, length)).release(); });
}

KSText KSTextFromInt32(int32_t number) {
  return Guard([&] { return TextFromUtf8(PrintToString("%d", number)).release(); });
}

KSText KSTextFromUns32(uint32_t number) {
  return Guard([&] { return TextFromUtf8(PrintToString("%u", number)).release(); });
}

void KSTextSetUnicode(KSText text, const void* data, KSUnicodeForm form) {
  Guard([&] { Become(text, KSTextFromUnicode(data, form)); });
}

void KSTextSetSizedUnicode(KSText text, const void* data, KSUnicodeForm form, int32_t length) {
  Guard([&] { Become(text, KSTextFromSizedUnicode(data, form, length)); });
}

void KSTextSetPDText(KSText text, const char* bytes) {
  Guard([&] { Become(text, KSTextFromPDText(bytes)); });
}

void KSTextSetSizedPDText(KSText text, const char* bytes, int32_t length) {
  Guard([&] { Become(text, KSTextFromSizedPDText(bytes, length)); });
}

void KSTextSetEncoded(KSText text, const char* bytes, KSHostEncoding encoding) {
  Guard([&] {
    Require(bytes);
    Checked(text).SetEncoded(bytes, encoding);
  });
}

void KSTextSetSizedEncoded(KSText text, const char* bytes, int32_t length,
                           KSHostEncoding encoding) {
  Guard([&] {
    Require(bytes);
    Checked(text).SetEncoded(Sized(bytes, std::max(length, 0)), encoding);
  });
}

void KSTextSetScriptText(KSText text, const char* bytes, KSScript script) {
  KSTextSetEncoded(text, bytes, KSScriptToHostEncoding(script));
}

void KSTextSetSizedScriptText(KSText text, const char* bytes, int32_t length, KSScript script) {
  KSTextSetSizedEncoded(text, bytes, length, KSScriptToHostEncoding(script));
}

void KSTextSetLanguage(KSText text, uint16_t language) {
  Guard([&] { Checked(text).tag.language = language; });
}

void KSTextSetCountry(KSText text, uint16_t country) {
  Guard([&] { Checked(text).tag.country = country; });
}

void KSTextMakeEmpty(KSText text) {
  if (!text) return;
  text->unicode.reset();
  text->encoded.reset();
}

void KSTextMakeEmptyAndWipe(KSText text) {
  if (!text) return;
  if (text->unicode) WipeBytes(text->unicode->data(), text->unicode->capacity() * sizeof(char16_t));
  if (text->encoded) WipeBytes(text->encoded->data(), text->encoded->capacity());
  KSTextMakeEmpty(text);
}

void KSTextCopy(KSText to, KSText from) {
  Guard([&] {
    // Copying first leaves `to` as it was when memory runs out.
    if (&Checked(to) != &Checked(from)) *to = _t_KSTextRec(*from);
  });
}
