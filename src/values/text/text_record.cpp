#include "values/text/text_record.h"

#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"
#include "values/text/text_ptr.h"

using namespace zolf;

namespace {

template <class Char>
std::basic_string_view<Char> UpToZero(std::basic_string_view<Char> text) {
  return text.substr(0, text.find(Char{0}));
}

}  // namespace

const U16String& _t_KSTextRec::Unicode() {
  if (!unicode) {
    unicode = encoded ? HostToUtf16Replacing(encoding, *encoded) : U16String();
  }
  return *unicode;
}

const String& _t_KSTextRec::Encoded(KSHostEncoding wanted) {
  if (!encoded || encoding != wanted) {
    encoded = Utf16ToHost(wanted, Unicode());
    encoding = wanted;
  }
  return *encoded;
}

U16String& _t_KSTextRec::EditUnicode() {
  Unicode();
  encoded.reset();
  return *unicode;
}

void _t_KSTextRec::SetEncoded(std::string_view bytes, KSHostEncoding bytes_encoding) {
  bytes = UpToZero(bytes);
  if (!unicode && encoded == bytes && encoding == bytes_encoding) return;
  encoded = String(bytes);
  encoding = bytes_encoding;
  unicode.reset();
}

void _t_KSTextRec::SetUtf16(std::u16string_view units) {
  // Only the reserving can raise: the valid units are never more than the units.
  if (unicode) {
    unicode->reserve(units.size());
  } else {
    U16String made;
    made.reserve(units.size());
    unicode = std::move(made);
  }
  unicode->clear();
  AppendValidUtf16(*unicode, units);
  encoded.reset();
  encoding = kKSEncodingWestern;
  tag = {};
}

namespace zolf {

TextPtr TextFromUtf16(std::u16string_view units) {
  TextPtr text(new _t_KSTextRec);
  AppendValidUtf16(text->EditUnicode(), units);
  return text;
}

TextPtr TextFromUtf8(std::string_view bytes) {
  TextPtr text(new _t_KSTextRec);
  text->unicode = Utf8ToUtf16(UpToZero(bytes));
  return text;
}

TextPtr TextFromPdfString(std::string_view bytes) {
  LanguageTag tag;
  TextPtr text = TextFromUtf16(DecodePdfText(bytes, &tag));
  text->tag = tag;
  return text;
}

std::u16string_view Utf16Of(KSText text) { return Checked(text).Unicode(); }

String Utf8Of(KSText text) { return Utf16ToUtf8(Utf16Of(text)); }

String PdfStringOf(KSText text) { return EncodePdfText(Utf16Of(text), Checked(text).tag); }

}  // namespace zolf
