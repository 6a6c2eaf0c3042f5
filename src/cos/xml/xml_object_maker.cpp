/*
 * Builds Cos objects from the start, text and end events of an XML parser. Depth ties the events
 * together: each open container is stacked with the depth of its element, and CloseFrom drops
 * whatever lies at or below a new or ended one. Containers are placed in their parent when they
 * start, but strings and stream data only when they end, once their text is complete. Defined
 * objects are remembered by their DEFINE value for later REF attributes.
 */
#include "cos/xml/xml_object_maker.h"

#include <cstdlib>
#include <memory>

#include "cos/objects/document_access.h"
#include "cos/objects/utilities.h"
#include "cos/streams/stream_access.h"
#include "cos/xml/xml_escapes.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"
#include "values/numbers/number_text.h"
#include "zolf/text.h"

namespace zolf::cos_xml {
namespace {

// The text lives as long as the call of `read`.
template <typename Read>
auto WithText(std::string_view utf8, Read read) {
  KSText text = KSTextFromSizedUnicode(utf8.data(), kKSUTF8, CheckedCast<int32_t>(utf8.size()));
  // The text is destroyed after `read` returns, so `read` has to return a copy and not a pointer
  // into it.
  ScopeExit destroy([&] { KSTextDestroy(text); });
  return read(text);
}

String ToRoman(std::string_view utf8) {
  if (AreSafe(utf8)) return String(utf8);
  return WithText(utf8,
                  [](KSText text) { return String(KSTextGetScriptText(text, kKSScriptRoman)); });
}

// A text string starts with a byte order mark (ISO 32000-1, 7.9.2.2); stream data is bare units.
String ToUtf16(std::string_view utf8, bool as_text_string) {
  const U16String units =
      WithText(utf8, [](KSText text) { return U16String(KSTextGetUnicode(text)); });
  if (!as_text_string) return {reinterpret_cast<const char*>(units.data()), units.size() * 2};
  return "\xFE\xFF" + ToBigEndian(units);
}

String DecodeText(std::string_view text, std::string_view encoding, bool is_data) {
  if (encoding == "HEX") return FromHex(text);
  if (encoding == "ASCII") return ToRoman(text);
  // A missing or unknown encoding gives no bytes, which fits the empty string that the writer puts
  // out without ENCODING.
  return encoding == "Unicode" ? ToUtf16(text, !is_data) : String();
}

}  // namespace

void ObjectMaker::StartDocument(CosDoc doc) {
  // Objects of another document would be of no use here.
  const uint32_t serial = doc ? CosDocGetSerial(doc) : 0;
  // Definitions survive another read into the same document, so a later text can refer to objects
  // of an earlier one.
  if (serial != serial_) defined_.clear();
  doc_ = doc;
  serial_ = serial;
  CloseFrom(0);
  whole_document_ = true;
}

void ObjectMaker::StartFragment(CosValue container) {
  CloseFrom(0);
  whole_document_ = false;
  // The document of the last read may have been closed since.
  CosDoc doc = container.Doc();
  doc_ = doc != nullptr && CosDocGetSerial(doc) == serial_ ? doc : nullptr;
  // At depth 0 the container stays open while elements of depth 1 and more come and go. If doc_ is
  // null, StartElement ignores them all.
  open_.push_back({container, 0});
}

ObjectMaker::Attributes ObjectMaker::Collect(const char** attributes) {
  Attributes found;
  for (; *attributes != nullptr; attributes += 2) {
    const std::string_view name = attributes[0];
    const char* value = attributes[1];
    if (name == "DEFINE") found.define = value;
    if (name == "REF") found.ref = value;
    if (name == "KEY") found.key = value;
    if (name == "VAL") found.value = value;
    if (name == "ENCODING") found.encoding = value;
    if (name == "MODE") found.mode = value;
  }
  return found;
}

void ObjectMaker::StartElement(size_t depth, std::string_view name, const char** attribute_list) {
  if (doc_ == nullptr) return;
  // A new element at this depth means that its earlier siblings are finished. With a dictionary
  // open at 1 and an array at 2, a start at depth 2 closes just the array.
  CloseFrom(depth);
  if (whole_document_ && (name == "CATALOG" || name == "INFO")) {
    next_role_ = name == "CATALOG" ? Role::kCatalog : Role::kInfo;
    return;
  }
  Attributes attributes = Collect(attribute_list);
  // An absent REF passes this test; only one that is present but empty raises.
  Require(attributes.ref != "");
  if (attributes.ref && !attributes.define) {
    const auto known = defined_.find(*attributes.ref);
    // A reference to something not yet defined is placed as null and is not filled in later.
    Place(known == defined_.end() ? CosValue() : known->second, attributes);
  } else if (name == "STRING" || name == "DATA") {
    text_ = OpenText{name == "DATA", depth, std::move(attributes), {}};
  } else if (const std::optional<CosValue> object = Make(name, attributes)) {
    Place(*object, attributes);
    // The types after string are the containers, which stay open to take the elements that follow.
    if (object->Type() > kCosString) open_.push_back({*object, depth});
  }
}

std::optional<CosValue> ObjectMaker::Make(std::string_view name, const Attributes& attributes) {
  const bool indirect = attributes.indirect();
  const char* value = attributes.value.c_str();
  if (name == "DICT") {
    if (next_role_ == Role::kMember) return CosNewDict(doc_, indirect, 0);
    // A catalog or information dictionary that exists is filled further, not replaced, so its
    // other keys remain.
    const CosValue present =
        next_role_ == Role::kCatalog ? CosDocGetRoot(doc_) : CosDocGetInfoDict(doc_);
    return present ? present : CosDict::New(doc_, CosKind::kIndirect);
  }
  if (name == "ARRAY") return CosNewArray(doc_, indirect, 0);
  if (name == "STREAM") return CosStream::New(doc_, ByteSpan());
  if (name == "NULL") return CosValue();
  // The percent escapes are undone last, since the bytes they stand for must not go through the
  // conversion from UTF-8.
  if (name == "NAME") return CosNewNameFromBytes(doc_, indirect, UnescapeName(ToRoman(value)));
  if (name == "BOOL") return CosNewBoolean(doc_, indirect, attributes.value == "true");
  if (name == "INT") return CosNewInteger64(doc_, indirect, std::strtoll(value, nullptr, 10));
  if (name == "FIXED") return CosNewDouble(doc_, indirect, KSCStringToDouble(value));
  return std::nullopt;
}

void ObjectMaker::Place(CosValue object, const Attributes& attributes) {
  if (attributes.define) defined_[*attributes.define] = object;
  // The role is used up by the first object placed, so whatever is nested in it is an ordinary
  // member.
  const Role role = std::exchange(next_role_, Role::kMember);
  if (role == Role::kInfo && object.IsDict()) CosDocSetInfoDict(doc_, object);
  if (role != Role::kMember || open_.empty()) return;
  const CosValue container = open_.back().container;
  if (container.IsArray()) {
    CosArray(container).Append(object);
  } else if (attributes.key) {
    // An object without a key never gets here and is left out of the dictionary.
    CosDict(container).Put(UnescapeName(ToRoman(*attributes.key)), object);
  }
}

void ObjectMaker::AddText(size_t depth, std::string_view text) {
  // A parser may deliver one text in several pieces, so they are joined. Text at any other depth,
  // such as line breaks between elements, is dropped.
  if (text_ && text_->depth == depth) text_->text += text;
}

void ObjectMaker::EndElement(size_t depth) {
  // Closing waits until FinishText is done, which still reads text_ and the open container.
  ScopeExit close([&] {
    CloseFrom(depth);
    next_role_ = Role::kMember;
  });
  if (text_ && text_->depth == depth) FinishText(*text_);
}

void ObjectMaker::FinishText(const OpenText& element) {
  const Attributes& attributes = element.attributes;
  const String bytes = DecodeText(element.text, attributes.encoding, element.is_data);
  if (!element.is_data) {
    Require(bytes.size() <= INT32_MAX, kErrNumberOutOfRange);
    const auto size = static_cast<uint32_t>(bytes.size());
    return Place(CosNewString(doc_, attributes.indirect(), bytes.data(), size), attributes);
  }
  // DATA belongs to the innermost open container and is ignored if that is no stream.
  const CosStream stream = open_.empty() ? CosValue() : open_.back().container;
  if (!stream) return;
  if (attributes.mode == "FILTERED") {
    stream.SetData(AsBytes(bytes));
  } else {
    // Raw data is already encoded, so it is stored together with the attributes that describe its
    // filters.
    CosStreamSetEncoded(stream, stream.Attributes(), AsBytes(bytes));
  }
}

void ObjectMaker::CloseFrom(size_t depth) {
  while (!open_.empty() && open_.back().depth >= depth) open_.pop_back();
  if (text_ && text_->depth >= depth) text_.reset();
  if (depth == 0) next_role_ = Role::kMember;
}

}  // namespace zolf::cos_xml
