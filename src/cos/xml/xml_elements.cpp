/*
 * Spells single Cos objects as XML elements and writes them to a stream. OpenTag builds the common
 * beginning, leaving the tag unclosed so that each writer can add attributes before it ends the
 * tag. Strings and stream data take the most readable encoding that can be read back without loss,
 * and fall back to hexadecimal digits. All output passes through Write, which raises on a short
 * write.
 */
#include "cos/xml/xml_elements.h"

#include <algorithm>
#include <string>

#include "cos/objects/body_access.h"
#include "cos/objects/object_services.h"
#include "cos/streams/stream_access.h"
#include "cos/xml/xml_escapes.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/number_text.h"

namespace zolf::cos_xml {
namespace {

// By Cos type.
constexpr std::string_view kElementNames[] = {"NULL",   "INT",  "FIXED", "BOOL",  "NAME",
                                              "STRING", "DICT", "ARRAY", "STREAM"};
constexpr uint32_t kDecimals = 6;
constexpr int64_t kLongestReadableStream = 4096;
constexpr size_t kLineLength = 80;

// The value goes in unchanged, so text that may hold quotes or markup must be escaped by the
// caller.
void AppendAttribute(String& tag, std::string_view name, std::string_view value) {
  tag.append(" ").append(name).append("=\"").append(value).append("\"");
}

// All of a start tag but its end.
String OpenTag(const Occurrence& object) {
  String tag("<");
  tag += kElementNames[object.value.Type()];
  if (object.key) AppendAttribute(tag, "KEY", EscapeName(object.key->Text()));
  if (object.value.IsIndirect()) {
    const FileObjNumAndGen place = CosObjGetIDAndGeneration(object.value);
    AppendAttribute(tag, object.is_reference ? "REF" : "DEFINE",
                    std::to_string(place.number) + "/" + std::to_string(place.generation));
  }
  return tag;
}

// Nulls, strings and references never get here, as WriteScalar handles them first; what is left
// for the default case is a real number.
String ValueText(CosValue value) {
  switch (value.Type()) {
    case kCosInteger:
      return String(std::to_string(*value.AsInt64()));
    case kCosBoolean:
      return *value.AsBool() ? "true" : "false";
    case kCosName:
      return EscapeName(value.AsCosName()->Text());
    default: {
      char text[256];
      KSDoubleToCString(*value.AsNumber(), text, sizeof text, kDecimals);
      return text;
    }
  }
}

void AppendStringContent(String& element, std::string_view bytes) {
  std::optional<String> text = EscapeUnicode(bytes);
  // The test is for a result, not for text: a string of nothing but a byte order mark gives an
  // empty result and is still marked Unicode. A string without any bytes gets no ENCODING at all.
  if (text) {
    AppendAttribute(element, "ENCODING", "Unicode");
  } else if (!bytes.empty()) {
    const bool safe = AreSafe(bytes);
    AppendAttribute(element, "ENCODING", safe ? "ASCII" : "HEX");
    text = safe ? EscapeText(bytes) : ToHex(bytes);
  }
  element.append(">").append(text.value_or("")).append("</STRING>\n");
}

// Decoded data is encoded again when it is read, which must then give the same back.
bool SurvivesDecoding(CosStream stream) {
  const auto is_plain = [](CosValue filter) {
    return filter.IsNull() || filter.IsName(atoms::FlateDecode) ||
           filter.IsName(atoms::LZWDecode) || filter.IsName(atoms::ASCII85Decode) ||
           filter.IsName(atoms::ASCIIHexDecode) || filter.IsName(atoms::RunLengthDecode);
  };
  // Parameters would have to match the data when it is encoded again, so their mere presence rules
  // out the decoded form.
  if (stream.Has(atoms::DecodeParms) || stream.Has(atoms::DP)) return false;
  const CosArray filters = stream.Get(atoms::Filter);
  return filters ? std::all_of(filters.begin(), filters.end(), is_plain) : is_plain(filters);
}

std::optional<String> ReadableData(CosStream stream) {
  if (CosStreamLength64(stream) > kLongestReadableStream || !SurvivesDecoding(stream)) return {};
  bool damaged = false;
  Bytes data;
  // An error while decoding is not passed on; it only means that the caller writes the raw bytes
  // instead.
  if (Try([&] { data = stream.ReadAll(kCosOpenOwnFiltered, &damaged); }) || damaged) return {};
  if (!AreSafe(AsChars(data))) return {};
  return EscapeText(AsChars(data));
}

void WriteHexData(KSStm out, CosStream stream) {
  const StmPtr in = CosStreamOpenInternal(stream, kCosOpenOwnUnfiltered);
  String line = "<DATA MODE=\"RAW\" ENCODING=\"HEX\">";
  char bytes[kLineLength / 2];
  while (true) {
    // Two digits stand for each byte, and the opening tag counts towards the first line. That tag
    // has 32 characters, so the first read takes (80 - 32) / 2 = 24 bytes and later ones 40.
    const auto wanted = static_cast<int32_t>((kLineLength - line.size()) / 2);
    const int32_t count = KSStmRead(bytes, 1, wanted, in.get());
    line += ToHex({bytes, static_cast<size_t>(count)});
    if (count < wanted) break;
    Write(out, line += '\n');
    line.clear();
  }
  // A short read ends the loop both at the end of the data and on an error; this tells the two
  // apart before the element is closed.
  in->RaiseIfFailed();
  Write(out, line += "</DATA>\n");
}

}  // namespace

void Write(KSStm out, std::string_view text) {
  Require(out != nullptr && text.size() <= INT32_MAX);
  const auto size = static_cast<int32_t>(text.size());
  // With items of one byte, the returned count is the number of bytes taken.
  Require(KSStmWrite(text.data(), 1, size, out) == size, kErrFileIO);
}

void WriteScalar(KSStm out, const Occurrence& scalar) {
  String element = OpenTag(scalar);
  if (scalar.is_reference || scalar.value.IsNull()) {
    element += "/>\n";
  } else if (scalar.value.IsString()) {
    AppendStringContent(element, HeldBody(scalar.value)->bytes());
  } else {
    AppendAttribute(element, "VAL", ValueText(scalar.value));
    element += "/>\n";
  }
  Write(out, element);
}

void WriteStartTag(KSStm out, const Occurrence& container) {
  // A reference is closed at once and has no content, so no end tag may follow it.
  Write(out, OpenTag(container) + (container.is_reference ? "/>\n" : ">\n"));
}

void WriteEndTag(KSStm out, CosValue container) {
  Write(out, String("</").append(kElementNames[container.Type()]).append(">\n"));
}

void WriteStreamData(KSStm out, CosStream stream) {
  // The text is complete before anything is written, so falling back to raw data leaves no
  // half-written element behind.
  const std::optional<String> text = ReadableData(stream);
  if (!text) return WriteHexData(out, stream);
  Write(out, "<DATA MODE=\"FILTERED\" ENCODING=\"ASCII\">" + *text + "</DATA>\n");
}

}  // namespace zolf::cos_xml
