// Rich text: one paragraph of flow text, whose character data is the plain text.
#include "attachments/rich_text.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "attachments/collection.h"
#include "document/document.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/text/text_ptr.h"
#include "values/text/xml_entities.h"
#include "zolf/memory.h"
#include "zolf/text.h"

using namespace zolf;
using namespace zolf::attachments;

namespace zolf::attachments {
namespace {

// Converts between plain text and XML flow text, and moves text format settings between a cabinet
// and the collection's /InitialTextFormat dictionary. GetRichText ties the text half together: it
// extracts the character data of the stored rich text, compares it with the stored plain text, and
// builds new flow text when the two differ. The paragraph attributes of new flow text come from
// /InitialTextFormat, which the exported functions at the end set, read and remove with the help
// of the two cabinet converters.
TextPtr TextFromPdfString(std::string_view bytes) {
  TextPtr text(KSTextNew());
  KSTextSetSizedPDText(text.get(), bytes.data(), static_cast<int32_t>(bytes.size()));
  return text;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const std::string_view entity = XmlEntityOf(c);
    if (entity.empty()) {
      out += c;
    } else {
      out += entity;
    }
  }
}

// A key may become an attribute name only when it is an XML name without a colon, and not one
// that declares a namespace: anything else would make the XML ill formed or change its meaning.
bool IsAttributeName(std::string_view key) {
  // The UTF-8 check comes first because the byte tests below accept whatever is 0x80 or above. So
  // font-size passes, 2x fails on its first byte, and a:b fails on the colon.
  if (key.empty() || key == "xmlns" || !KSIsValidUTF8(key.data(), key.size())) return false;
  const auto is_start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  };
  if (!is_start(static_cast<unsigned char>(key[0]))) return false;
  for (const char c : key.substr(1)) {
    const auto u = static_cast<unsigned char>(c);
    if (!is_start(u) && !(u >= '0' && u <= '9') && u != '-' && u != '.') return false;
  }
  return true;
}

// to_chars ignores the locale, so the decimal sign is a point in every locale: 12.5 gives 12.50. A
// value too long for the buffer, such as 1e70 with its 71 digits, gives 0.00.
std::string FormatReal(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}

// Expat may deliver one run of text in several pieces, none of them null-terminated, so each piece
// is appended by its length.
void XMLCALL CollectText(void* data, const XML_Char* chars, int length) {
  static_cast<std::string*>(data)->append(chars, static_cast<size_t>(length));
}

}  // namespace

TextPtr RichTextToPlain(KSText rich) {
  // The text's own UTF-8, not its PDF form: a PDFDocEncoding byte above 0x7F is no UTF-8, and the
  // parse would stop at the first accent.
  const String bytes = Utf8Of(rich);
  std::string plain;
  // When no parser can be created, plain stays empty and the result is an empty text.
  if (const XML_Parser parser = XML_ParserCreate(nullptr)) {
    XML_SetUserData(parser, &plain);
    XML_SetCharacterDataHandler(parser, CollectText);
    XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
  }
  return TextFromUtf8(plain);
}

// An /InitialTextFormat with /weight 700 and /size 12.5 gives the paragraph the attributes
// weight="700" and size="12.50". Entries that are neither numbers nor names, and keys that cannot
// be attribute names, are passed over.
TextPtr PlainToRichText(CosDict collection, KSText plain) {
  std::string rich = "<flow:TextFlow xmlns:flow=\"";
  rich += format_names::kTextFlowNamespace;
  rich += "\"><flow:p";
  if (const CosDict format = collection.FindDict(Intern("InitialTextFormat"))) {
    for (const CosEntry& entry : format.Entries()) {
      const std::string_view key = entry.key.Text();
      if (!IsAttributeName(key)) continue;
      std::string value;
      if (entry.value.IsInteger()) {
        value = std::to_string(*entry.value.AsInt64());
      } else if (entry.value.Type() == kCosReal) {
        value = FormatReal(*entry.value.AsNumber());
      } else if (entry.value.IsName()) {
        value = entry.value.AsCosName()->Text();
      } else {
        continue;
      }
      rich += ' ';
      rich += key;
      rich += "=\"";
      AppendEscaped(rich, value);
      rich += '"';
    }
  }
  rich += "><flow:span>";
  AppendEscaped(rich, Utf8Of(plain));
  rich += "</flow:span></flow:p></flow:TextFlow>";
  return TextFromUtf8(rich);
}

TextPtr GetRichText(CosValue value, KSAtom plain_key, KSAtom rich_key) {
  const CosDict dict = value.AsDict();
  if (!dict || !dict.Has(plain_key)) return TextPtr(KSTextNew());
  const TextPtr plain = TextFromPdfString(dict.FindString(plain_key).value_or(""));
  if (const auto rich_bytes = dict.FindString(rich_key)) {
    TextPtr rich = TextFromPdfString(*rich_bytes);
    // Stored rich text counts as current only while its characters equal the plain text. After a
    // change to the plain text alone, the rich text is out of date and is rebuilt below with the
    // collection's format.
    if (Utf16Of(RichTextToPlain(rich.get()).get()) == Utf16Of(plain.get())) return rich;
  }
  return PlainToRichText(CollectionOf(PDDocFromCosDoc(dict.Doc())), plain.get());
}

CosDict DictionaryFromCab(CosDoc doc, KSCab cab) {
  // Keys and types are gathered first, so the cabinet is read by key only after the enumeration
  // has ended.
  Vector<std::pair<String, KSCabValueType>> entries;
  KSConstCabEnum(
      cab,
      [](KSCab, const char* key, KSCabValueType type, void* data) -> KSBool {
        static_cast<decltype(entries)*>(data)->emplace_back(key, type);
        return 1;
      },
      &entries);
  const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
  for (const auto& [key, type] : entries) {
    const char* name = key.c_str();
    switch (type) {
      case kKSCabValueInt:
        dict.PutInt(key, KSCabGetInt(cab, name, 0));
        break;
      case kKSCabValueDouble:
        dict.PutNumber(key, KSCabGetDouble(cab, name, 0));
        break;
      case kKSCabValueString:
        dict.PutString(key, KSCabGetString(cab, name));
        break;
      case kKSCabValueText:
        dict.Put(key, CosValue::NewString(doc, PdfStringOf(KSCabGetText(cab, name))));
        break;
      case kKSCabValueUns:
        // Stored through a 64-bit integer, so an unsigned value such as 3000000000 does not turn
        // negative.
        dict.Put(key, CosValue::NewInt64(doc, KSCabGetUns(cab, name, 0)));
        break;
      default:
        Raise(kErrBadParameter);
    }
  }
  return dict;
}

// The way back is not exact: names and strings both become cabinet strings, and other kinds, such
// as booleans and arrays, are left out. Keys already in the cabinet but not in the dictionary
// stay.
void CabFromDictionary(KSCab cab, CosDict dict) {
  for (const CosEntry& entry : dict.Entries()) {
    const String key(entry.key.Text());
    const CosValue value = entry.value;
    if (value.IsInteger()) {
      KSCabPutInt(cab, key.c_str(), value.AsInt().value_or(0));
    } else if (value.Type() == kCosReal) {
      KSCabPutDouble(cab, key.c_str(), *value.AsNumber());
    } else if (value.IsName() || value.IsString()) {
      std::string_view text = value.IsName() ? value.AsCosName()->Text() : *value.AsString();
      // A cabinet string ends at its first null byte, so the text is cut there: a\0b becomes a.
      // Without a null byte, find gives npos and substr keeps the whole text.
      text = text.substr(0, text.find('\0'));
      char* copy = static_cast<char*>(KSmalloc(text.size() + 1));
      std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = '\0';
      // The copy is handed over to the cabinet and not freed here.
      KSCabPutString(cab, key.c_str(), copy);
    }
  }
}

}  // namespace zolf::attachments

void PDCollectionSetInitialTextFormat(PDCollection collection, KSCab format) {
  Guard([&] {
    Require(CosValue(collection).IsDict() && format != nullptr);
    const CosDict dict(collection);
    // The new dictionary is complete before Put replaces the old one, so a cabinet value of an
    // unsupported kind raises while the old format is still in place.
    dict.Put(Intern("InitialTextFormat"), DictionaryFromCab(dict.Doc(), format));
  });
}

KSBool PDCollectionGetInitialTextFormat(PDCollection collection, KSCab format) {
  return Guard([&]() -> KSBool {
    Require(CosValue(collection).IsDict() && format != nullptr);
    const CosDict initial = CosDict(collection).FindDict(Intern("InitialTextFormat"));
    // With no stored format the result is 0 and the cabinet is left untouched.
    if (!initial) return 0;
    CabFromDictionary(format, initial);
    return 1;
  });
}

void PDCollectionRemoveInitialTextFormat(PDCollection collection) {
  Guard([&] {
    Require(CosValue(collection).IsDict());
    CosDict(collection).Remove(Intern("InitialTextFormat"));
  });
}
