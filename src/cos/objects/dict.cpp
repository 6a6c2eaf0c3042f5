// Dictionaries: the CosDict view, and the exported functions over it.
#include <algorithm>

#include "cos/objects/contents.h"
#include "cos/objects/lifetime.h"
#include "cos/objects/names.h"
#include "cos/objects/utilities.h"
#include "cos/objects/views.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// The record that has the entries of a dictionary or stream; none for another object.
Stored FindEntries(CosObj obj) {
  Stored found = FindResident(obj);
  if (found && found->type == kCosStream) found = FindResident(found->stream->dict);
  return found && found->type == kCosDict ? found : Stored();
}

Stored ExpectEntries(CosObj obj) {
  const Stored dict = FindEntries(obj);
  if (!dict) RaiseExpectedOf(obj, kCosDict);
  return dict;
}

CosDict ExpectDict(CosObj obj) { return ExpectEntries(obj).obj; }

DictEntry* FindEntry(Stored dict, CosKey key) {
  if (!dict) return nullptr;
  const std::optional<uint32_t> word = FindKeyWord(key);
  return word ? FindEntry(*dict.body, *word) : nullptr;
}

CosKey TextKey(const char* text) {
  Require(text != nullptr);
  return text;
}

}  // namespace

CosDict CosDict::New(CosDoc doc, CosKind kind) {
  return NewObject(doc, kind == CosKind::kIndirect, kCosDict).obj;
}

CosDict CosDict::New(CosDoc doc, std::initializer_list<CosEntry> entries, CosKind kind) {
  const auto size = static_cast<uint32_t>(entries.size());
  const CosDict dict = NewObject(doc, kind == CosKind::kIndirect, kCosDict, size).obj;
  for (const CosEntry& entry : entries) dict.Put(entry.key, entry.value);
  return dict;
}

CosValue CosDict::Get(CosKey key) const {
  const DictEntry* entry = FindEntry(FindEntries(obj_), key);
  return entry ? CosObj{entry->value} : kCosNullObj;
}

int32_t CosDict::Count() const {
  int32_t count = 0;
  for (const CosEntry entry : *this) count += !entry.value.IsNull();
  return count;
}

Vector<CosEntry> CosDict::Entries() const {
  Vector<CosEntry> entries;
  if (const Stored dict = FindEntries(obj_)) entries.reserve(dict->size);
  for (const CosEntry entry : *this) {
    if (!entry.value.IsNull()) entries.push_back(entry);
  }
  return entries;
}

void CosDict::AppendEntries(Vector<CosEntry>& out) const {
  const Stored dict = FindEntries(obj_);
  if (!dict) return;
  for (const DictEntry& entry : dict->entries()) {
    if (entry.value != kCosNullObj) out.push_back({entry.key(), CosObj{entry.value}});
  }
}

CosDict::Iterator& CosDict::Iterator::operator++() {
  entry_.value = {};
  const Stored dict = FindEntries(dict_);
  while (dict && next_ < dict->size && entry_.value == kCosNullObj) {
    const DictEntry& entry = dict->entries()[next_++];
    entry_ = {entry.key(), CosObj{entry.value}};
  }
  return *this;
}

void CosDict::Put(CosKey key, CosValue value) const {
  CosGetGlobals().TrimIfOverLimit();
  const Stored dict = ExpectEntries(obj_);
  const std::optional<uint32_t> word = FindKeyWord(key);
  DictEntry* entry = word ? FindEntry(*dict.body, *word) : nullptr;
  if (value == (entry ? CosObj{entry->value} : kCosNullObj)) return;
  CheckBindable(value, dict);
  if (!entry) entry = &AddEntry(dict.doc, *dict.body, KeepKeyWord(dict.doc, key, word));
  SetContainer(dict.doc, entry->value, kCosNullObj);
  SetContainer(dict.doc, value, dict.obj);
  entry->value = value;
  MarkChanged(dict);
}

void CosDict::PutInt(CosKey key, int64_t value) const {
  Put(key, NewInt64(ExpectEntries(obj_).doc, value));
}

void CosDict::PutString(CosKey key, std::string_view bytes) const {
  Put(key, NewString(ExpectEntries(obj_).doc, bytes));
}

CosDict CosDict::EnsureDict(CosKey key, CosKind kind) const {
  if (const CosDict present = FindDict(key)) return present;
  const CosDict made = New(ExpectEntries(obj_).doc, kind);
  Put(key, made);
  return made;
}

CosArray CosDict::EnsureArray(CosKey key, CosKind kind) const {
  if (const CosArray present = FindArray(key)) return present;
  const CosArray made = CosArray::New(ExpectEntries(obj_).doc, kind);
  Put(key, made);
  return made;
}

bool CosDict::IsWeak(CosKey key) const {
  const DictEntry* entry = FindEntry(FindEntries(obj_), key);
  return entry != nullptr && entry->weak();
}

void CosDict::SetWeak(CosKey key, bool weak) const {
  const Stored dict = ExpectEntries(obj_);
  if (IsWeak(key) == weak) return;
  DictEntry& entry = FindOrAddEntry(dict.doc, *dict.body, InternKeyWord(dict.doc, key));
  entry.marked_key ^= DictEntry::kWeakBit;
  dict->Set(CosBody::kHasWeak, true);
  dict.doc->has_weak_references = true;
}

bool CosDictGetValue(CosObj dict, CosKey key, CosObj* value) {
  *value = ExpectDict(dict).Get(key);
  return !CosValue(*value).IsNull();
}

}  // namespace zolf

using namespace zolf;

CosObj CosNewDict(CosDoc doc, KSBool indirect, int32_t capacity) {
  // Room for the entries a caller expects saves growing the block as they come. The hint is only
  // taken for a small dictionary, so that no capacity can make the call fail.
  constexpr int32_t kLargestHint = kLeastIndexedCapacity - 1;
  const auto room = static_cast<uint32_t>(std::clamp(capacity, 0, kLargestHint));
  return Guard([&] { return NewObject(doc, indirect, kCosDict, room).obj; });
}

CosObj CosDictGet(CosObj dict, KSAtom key) {
  return Guard([&] { return ExpectDict(dict).Get(key).handle(); });
}

CosObj CosDictGetKey(CosObj dict, CosObj key) {
  return Guard([&] { return ExpectDict(dict).Get(ExpectName(key)).handle(); });
}

CosObj CosDictGetKeyString(CosObj dict, const char* key) {
  return Guard([&] { return ExpectDict(dict).Get(TextKey(key)).handle(); });
}

KSBool CosDictKnown(CosObj dict, KSAtom key) {
  return Guard([&] { return ExpectDict(dict).Has(key); });
}

KSBool CosDictKnownKey(CosObj dict, CosObj key) {
  return Guard([&] { return ExpectDict(dict).Has(ExpectName(key)); });
}

KSBool CosDictKnownKeyString(CosObj dict, const char* key) {
  return Guard([&] { return ExpectDict(dict).Has(TextKey(key)); });
}

void CosDictPut(CosObj dict, KSAtom key, CosObj value) {
  return Guard([&] { CosDict(dict).Put(key, value); });
}

void CosDictPutKey(CosObj dict, CosObj key, CosObj value) {
  return Guard([&] { ExpectDict(dict).Put(ExpectName(key), value); });
}

void CosDictPutKeyString(CosObj dict, const char* key, CosObj value) {
  return Guard([&] { CosDict(dict).Put(TextKey(key), value); });
}

void CosDictRemove(CosObj dict, KSAtom key) { CosDictPut(dict, key, kCosNullObj); }

void CosDictRemoveKey(CosObj dict, CosObj key) { CosDictPutKey(dict, key, kCosNullObj); }

void CosDictRemoveKeyString(CosObj dict, const char* key) {
  CosDictPutKeyString(dict, key, kCosNullObj);
}

void CosDictSetWeakReference(CosObj dict, const char* key, KSBool weak) {
  return Guard([&] { CosDict(dict).SetWeak(TextKey(key), weak); });
}

KSBool CosDictIsWeakReference(CosObj dict, const char* key) {
  return Guard([&] { return ExpectDict(dict).IsWeak(TextKey(key)); });
}

KSBool CosDictIsWeakReferenceKey(CosObj dict, CosObj key) {
  return Guard([&] { return ExpectDict(dict).IsWeak(ExpectName(key)); });
}

int32_t CosDictCountEntries(CosObj dict) {
  return Guard([&] { return ExpectDict(dict).Count(); });
}

KSBool CosDictGetValue(CosObj dict, KSAtom key, CosObj* value) {
  return Guard([&] {
    CosObj found{};
    return zolf::CosDictGetValue(dict, CosKey(key), value ? value : &found);
  });
}

KSBool CosDictGetValueByString(CosObj dict, const char* key, CosObj* value) {
  return Guard([&] {
    CosObj found{};
    return zolf::CosDictGetValue(dict, TextKey(key), value ? value : &found);
  });
}

const char* CosDictGetStringByName(CosObj obj, const char* key, int32_t* length) {
  int32_t ignored = 0;
  if (!length) length = &ignored;
  *length = 0;
  return Guard([&]() -> const char* {
    const CosType type = CosObjGetType(obj);
    if (type != kCosDict && type != kCosStream) return nullptr;
    const CosObj value = ExpectDict(obj).Get(TextKey(key)).handle();
    return CosObjGetType(value) == kCosString ? CosStringValue(value, length) : nullptr;
  });
}

void CosDictPutNewString(CosObj dict, const char* key, const char* bytes, uint32_t length) {
  return Guard([&] {
    const CosKey text = TextKey(key);
    const CosDict target = ExpectDict(dict);
    target.Put(text, CosNewString(CosObjGetDoc(dict), false, bytes, length));
  });
}
