// Engine strings: UTF-16 text behind a handle, made from and written as ASCII, the host encoding
// or UTF-16.

#include <algorithm>

#include "color_conversion/handles.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"

using namespace zolf;
using namespace zolf::color_interface;

namespace {

// Both directions, KCMakeString and KCStringLocalized, use this one fixed code page, so host text
// converts the same way in and out.
KSHostEncoding HostEncoding() { return EncCodePageToCharset(kCodePageWestern); }

// Copies what fits with the ending 0 and tells the whole length.
template <class Unit, class Text>
KCResult WriteOut(const Text& text, Unit* buffer, uint32_t* length, uint32_t size) {
  // A null buffer is valid only with size 0, the form that asks for the length.
  if (!buffer && size != 0) return kKCErrParameter;
  if (length) *length = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  if (size == 0) return kKCNoError;  // a question of length
  // Sizes count units, not bytes, and one unit is kept for the ending 0. Five units with size 4
  // give three units, a 0 and kKCErrBufferSmall. `*length` is 5 and leaves out the 0, so a full
  // copy needs size 6.
  const size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
  return count == text.size() ? kKCNoError : kKCErrBufferSmall;
}

const U16String* TextOf(KCEString string) {
  const auto* object = Object<const EngineString>(string);
  return object ? &object->text : nullptr;
}

}  // namespace

KCEString zolf::color_interface::NewString(std::string_view utf8) {
  auto made = MakeRef<EngineString>();
  made->text = Utf8ToUtf16(utf8);
  return GiveOut<KCEString>(std::move(made));
}

// A foreign handle and an empty text look alike in the result; callers that must tell them apart
// test the handle first.
String zolf::color_interface::Utf8Of(KCEString string) {
  const auto* object = Object<const EngineString>(string);
  return object ? Utf16ToUtf8(object->text) : String();
}

KCResult KCMakeString(KCEString* string, const char* text, const uint16_t* units) {
  return Run([&]() -> KCResult {
    if (!string || (!text && !units)) return kKCErrParameter;
    auto made = MakeRef<EngineString>();
    // `text` wins when both sources are given, and `units` is then ignored.
    if (text) {
      auto converted = HostToUtf16(HostEncoding(), text);
      if (!converted) return kKCErrParameter;
      made->text = std::move(*converted);
    } else {
      for (const uint16_t* unit = units; *unit; ++unit) made->text += char16_t{*unit};
    }
    *string = GiveOut<KCEString>(std::move(made));
    return kKCNoError;
  });
}

KCResult KCStringASCII(KCEString string, char* buffer, uint32_t* length, uint32_t size) {
  return Run([&]() -> KCResult {
    const U16String* text = TextOf(string);
    if (!text) return kKCErrParameter;
    String ascii;
    ascii.reserve(text->size());
    for (const char16_t unit : *text) ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
    return WriteOut(ascii, buffer, length, size);
  });
}

KCResult KCStringLocalized(KCEString string, char* buffer, uint32_t* length, uint32_t size) {
  return Run([&]() -> KCResult {
    const U16String* text = TextOf(string);
    if (!text) return kKCErrParameter;
    return WriteOut(Utf16ToHost(HostEncoding(), *text), buffer, length, size);
  });
}

KCResult KCStringUnicode(KCEString string, uint16_t* buffer, uint32_t* length, uint32_t size) {
  return Run([&]() -> KCResult {
    const U16String* text = TextOf(string);
    if (!text) return kKCErrParameter;
    return WriteOut(*text, buffer, length, size);
  });
}

KCResult KCUnReferenceString(KCEString string) {
  return Run([&] { return UnReference<EngineString>(string); });
}
