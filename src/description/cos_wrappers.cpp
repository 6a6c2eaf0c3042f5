#include "description/cos_wrappers.h"

#include <algorithm>
#include <cstdio>

#include "description/cos_text.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/object_kind.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/page.h"

namespace zolf::description {

namespace {

constexpr const char* kTypeNames[] = {"Null",   "Integer", "Fixed", "Boolean", "Name",
                                      "String", "Dict",    "Array", "Stream"};
// What ReadText reads when asked for no particular amount, and the dump's bound then.
constexpr uint32_t kDefaultTextBytes = 0x10000;
constexpr uint32_t kLeastTextBytes = 16;
constexpr int32_t kDumpLimit = 10240;
constexpr size_t kClassifiedBytes = 16;

// The document of an object that is stored in one; null, not a raise, for any other.
std::optional<CosDoc> StoredDocOf(CosObj obj) {
  std::optional<CosDoc> doc;
  Try([&] {
    if (const CosDoc found = CosValue(obj).Doc()) doc = found;
  });
  return doc;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

CCosObj::CCosObj(CosObj obj) : object_(obj) {
  if (obj != kCosNullObj) document_ = StoredDocOf(obj).value_or(nullptr);
}

void CCosObj::SetCosObj(CosObj obj) {
  object_ = obj;
  if (obj == kCosNullObj) return;
  if (const auto doc = StoredDocOf(obj)) document_ = *doc;
}

CosDoc CCosObj::GetCosDoc() const { return document_ ? document_ : CosObjGetDoc(object_); }

uint16_t CCosObj::GetGeneration() const {
  return document_ ? static_cast<uint16_t>(CosObjGetGenerationReported(object_)) : 0;
}

uint32_t CCosObj::GetID() const { return document_ ? CosObjGetIDReported(object_) : 0; }

uint32_t CCosObj::GetHandleHigh() const {
  // A handle keeps an indirect object's place in its store, which is not its number once
  // objects have come and gone; a handle whose document is gone has only that place.
  uint32_t number = static_cast<uint32_t>(object_ >> 32);
  if (CosValue(object_).IsIndirect()) Try([&] { number = CosObjGetID(object_); });
  return number;
}

std::string& CCosObj::GetTypeName(std::string& out) const {
  const CosType type = GetType();
  out = type >= 0 && type <= kCosStream ? kTypeNames[type] : "";
  return out;
}

int32_t CCosObj::GetKind(std::string_view key) const { return CosObjKind(GetCosObj(), key); }

std::string& CCosObj::GetKindName(std::string& out) const {
  out = KindName(GetKind());
  return out;
}

int32_t CCosObj::GetPageNumber() const { return PDPageNumFromCosObj(object_); }

bool CCosObj::IsValid() const { return CosObjIsValidType(object_); }

bool CCosObj::IsCompressed() const { return CosObjIsCompressed(object_); }

bool CCosObj::IsEqual(CosObj other) const {
  bool equal = false;
  Try([&] { equal = CosObjEqual(object_, other); });
  return equal;
}

int32_t CCosObj::GetInt() const {
  const CosValue value(object_);
  if (value.Type() == kCosInteger) {
    // An unsigned 32-bit word, such as a set of flags written with its top bit, keeps its bits;
    // beyond 32 bits the nearest end of the range, as for reals: wrapping would make up a value.
    const int64_t number = value.AsInt64().value_or(0);
    if (number > INT32_MAX && number <= UINT32_MAX) return static_cast<int32_t>(number);
    return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
  }
  if (value.Type() != kCosReal) return 0;
  // Halves round up, as 16.16 numbers do when shifted.
  return static_cast<int32_t>((int64_t{CosSaturatedFixed(object_)} + 0x8000) >> 16);
}

int64_t CCosObj::GetInt64() const {
  const CosValue value(object_);
  return value.Type() == kCosInteger ? value.AsInt64().value_or(0) : 0;
}

float CCosObj::GetFloat() const {
  const CosValue value(object_);
  if (value.Type() == kCosInteger) return static_cast<float>(value.AsInt64().value_or(0));
  if (value.Type() == kCosReal) return KSFixedToFloat(CosSaturatedFixed(object_));
  return 0.0f;
}

std::string& CCosObj::GetValueText(std::string& out, bool stream_as_text) const {
  out.clear();
  const CosValue value(object_);
  switch (value.Type()) {
    case kCosName:
      out = CosNameText(object_);
      break;
    case kCosString:
      out = CosStringToUTF8(object_);
      break;
    case kCosStream:
      if (stream_as_text) {
        CCosStream(object_).ReadText(out);
      } else {
        CosStreamReadAll(object_, out);
      }
      break;
    default:
      CosObjToText(object_, out, 6, false, true, false, false);
      break;
  }
  const auto first = std::find_if_not(out.begin(), out.end(), IsSpace);
  const auto last = std::find_if_not(out.rbegin(), out.rend(), IsSpace).base();
  out = first < last ? std::string(first, last) : std::string();
  return out;
}

CCosObj CCosDict::Get(const char* key) const {
  if (!CosDictKnownKeyString(object_, key)) {
    CCosObj absent;
    absent.SetCosDoc(GetDocument());
    return absent;
  }
  // A value that lives in its handle (a number, a boolean, a name) has no document of its own.
  return CCosObj(CosDict(object_).Get(key));
}

CCosObj CCosDict::GetByAtom(KSAtom key) const {
  const CosValue value = CosDict(object_).Get(key);
  return value.handle() == kCosNullObj ? CCosObj() : CCosObj(value);
}

bool CCosDict::GetInto(const char* key, CCosObj& into) const {
  if (!CosDictKnownKeyString(object_, key)) return false;
  into.SetCosObj(CosDict(object_).Get(key));
  return true;
}

bool CCosDict::GetBool(KSAtom key, bool& value) const {
  const auto found = CosDict(object_).Get(key).AsBool();
  if (found) value = *found;
  return found.has_value();
}

bool CCosDict::GetName(const char* key, KSAtom& value) const {
  value = KSAtomNull;
  const CosValue found = CosDict(object_).Get(key);
  if (!found.IsName()) return false;
  value = found.AsCosName()->Atom();
  return true;
}

bool CCosDict::GetFixed(KSAtom key, KSFixed& value) const {
  const CosValue found = CosDict(object_).Get(key);
  if (found.Type() != kCosReal) return false;
  value = CosSaturatedFixed(found);
  return true;
}

bool CCosDict::GetText(const char* key, std::string& text) const {
  text.clear();
  if (!CosDictKnownKeyString(object_, key)) return false;
  text = CosObjTextValue(CosDict(object_).Get(key));
  return true;
}

bool CCosDict::GetTextByAtom(KSAtom key, std::string& text) const {
  text.clear();
  if (!CosDictKnown(object_, key)) return false;
  text = CosObjTextValue(CosDict(object_).Get(key));
  return true;
}

bool CCosDict::GetNameText(const char* key, std::string& text) const {
  text.clear();
  const CosValue found = CosDict(object_).Get(key);
  if (!found.IsName()) return false;
  text = found.AsCosName()->Text();
  return true;
}

void CCosDict::PutInteger(const char* key, int32_t value, bool indirect) const {
  CosDictPutInteger(object_, key, value, indirect);
}

void CCosDict::PutBoolean(const char* key, bool value, bool indirect) const {
  CosDictPutBoolean(object_, key, value, indirect);
}

void CCosDict::PutFixed(const char* key, KSFixed value, bool indirect) const {
  CosDictPutFixed(object_, key, value, indirect);
}

void CCosDict::PutFloat(const char* key, float value, bool indirect) const {
  CosDictPutFloat(object_, key, value, indirect);
}

void CCosDict::PutName(const char* key, KSAtom value, bool indirect) const {
  CosDictPutName(object_, key, value, indirect);
}

void CCosDict::PutNameFromString(const char* key, const char* value, bool indirect) const {
  CosDictPutNameFromString(object_, key, value, indirect);
}

void CCosDict::PutString(const char* key, std::string_view bytes, bool indirect) const {
  CosDictPutString(object_, key, bytes, indirect);
}

void CCosDict::Put(const char* key, CosObj value) const { CosDict(object_).Put(key, value); }

void CCosDict::PutText(const char* key, const CKSText& text, bool indirect) const {
  CosObj string = kCosNullObj;
  text.GetCosString(string, GetDocument(), indirect);
  if (string != kCosNullObj) CosDictPutKeyString(object_, key, string);
}

int32_t CCosArray::Length() const { return CosArray(object_).size(); }

CCosObj& CCosArray::Get(CCosObj& result, int32_t index) const {
  result = CCosObj(CosArray(object_).Get(index));
  result.SetCosDoc(document_);
  return result;
}

void CCosArray::Append(CosObj value) const { CosArray(object_).Append(value); }

void CCosArray::AppendFixed(KSFixed value) const { CosArrayAppendFixed(object_, value); }

void CCosArray::AppendName(KSAtom value) const { CosArrayAppendName(object_, value); }

void CCosArray::AppendString(std::string_view bytes) const { CosArrayAppendString(object_, bytes); }

CCosStream::~CCosStream() {
  if (reader_.GetStm()) Try([&] { reader_.Close(); });
}

std::string_view CCosStream::GetData() {
  if (!loaded_ || data_.empty()) {
    data_.clear();
    CosStreamReadAll(object_, data_);
    length_ = static_cast<int32_t>(std::min<size_t>(data_.size(), INT32_MAX));
    loaded_ = true;
  }
  return data_;
}

CosObj CCosStream::GetFilter() const {
  const CosValue filter = CosDict(object_).Get(atoms::Filter);
  return filter.handle() == kCosNullObj ? CosNewNull() : filter.handle();
}

bool CCosStream::HasFilter(const CKSAtom& filter) const {
  const CCosObj entry(GetFilter());
  if (!entry.IsValid()) return false;
  const std::string_view wanted = AtomName(filter.Get());
  std::string text;
  if (entry.GetType() == kCosArray) {
    for (const CosValue element : CosArray(entry.GetCosObj())) {
      if (CCosObj(element).GetValueText(text) == wanted) return true;
    }
    return false;
  }
  return entry.GetType() == kCosName && CosNameText(entry.GetCosObj()) == wanted;
}

void CCosStream::OpenReader(bool decoded) {
  const KSStm stm = CosStreamOpenStm(object_, decoded ? kCosOpenFiltered : kCosOpenUnfiltered);
  if (!stm) return;
  reader_.Attach(stm, true);
  reader_open_ = true;
}

KSStmHolder& CCosStream::GetReader() {
  if (!reader_.GetStm()) OpenReader(true);
  return reader_;
}

void CCosStream::CloseReader() {
  if (reader_.Active()) reader_.Close();
  reader_open_ = false;
}

int32_t CCosStream::ReadText(std::string& text, uint32_t max_bytes, bool no_hex, bool force_hex,
                             bool flatten_lines) {
  text.clear();
  if (CosStreamLength64(object_) == 0) {
    text = "-empty-";
    return static_cast<int32_t>(text.size());
  }
  if (max_bytes == 0) max_bytes = kDefaultTextBytes;
  max_bytes = std::max(max_bytes, kLeastTextBytes);
  std::vector<uint8_t> buffer(size_t{max_bytes} + 1);
  size_t got = 0;
  const KSErrorCode code = Try([&] {
    const KSStm stm = CosStreamOpenStm(object_, kCosOpenFiltered);
    const ScopeExit close([&] { KSStmClose(stm); });
    const int32_t read = KSStmRead(buffer.data(), 1, static_cast<int32_t>(max_bytes), stm);
    got = read > 0 ? static_cast<size_t>(read) : 0;
  });
  if (code != kNoError) {
    text = CPDFError(code, "", "", -1, -1, 1).Message();
    return static_cast<int32_t>(text.size());
  }
  if (got == 0) return 0;
  if (data_class_ == 0) {
    data_class_ = 1;
    for (size_t i = 0; i < std::min(got, kClassifiedBytes); ++i) {
      const auto c = static_cast<int8_t>(buffer[i]);
      if (!((c >= 32 && c <= 126) || c == '\n' || c == '\r')) {
        data_class_ = 2;
        break;
      }
    }
  }
  const std::span<const uint8_t> bytes(buffer.data(), got);
  if (!no_hex && (data_class_ == 2 || force_hex)) {
    HexDumpText(text, bytes, force_hex ? static_cast<int32_t>(max_bytes) : kDumpLimit);
  } else {
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (flatten_lines)
      std::replace_if(
          text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  }
  return static_cast<int32_t>(text.size());
}

std::string& HexDumpText(std::string& text, std::span<const uint8_t> bytes, int32_t limit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.clear();
  for (const uint8_t byte : bytes) {
    if (limit > 0 && text.size() + 3 > static_cast<size_t>(limit)) break;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    text += ' ';
  }
  return text;
}

}  // namespace zolf::description
