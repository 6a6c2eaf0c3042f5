// Making cabinets, and putting values into them and taking them out.

#include "runtime/limits.h"
#include "values/c_strings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/cabinet/cabinet_record.h"
#include "values/numbers/checked.h"

using namespace zolf;
using namespace zolf::cabinet;

namespace {

Place PlaceForStoring(KSCab cab, const char* key) {
  CheckKeyForStoring(key);
  return FindOrMake(Checked(cab), key);
}

// Before the key's old value goes, so that a string refused stays the caller's and the cabinet as
// it was.
void CheckStringLength(std::string_view string) {
  Require(string.size() <= limits::kCabinetStringBytes);
}

void PutPlain(KSCab cab, const char* key, Value value) {
  if (const Place place = PlaceForStoring(cab, key); place.value) Replace(place, std::move(value));
}

// Gives up the value's object if it is the one at `address`, which is being stored again.
void Disown(Value& value, const void* address) {
  const auto disown = [address](auto* owner) {
    if (owner && owner->get() == address) static_cast<void>(owner->release());
  };
  disown(std::get_if<StringValue>(&value));
  disown(std::get_if<TextPtr>(&value));
  if (auto* binary = std::get_if<BinaryValue>(&value)) disown(&binary->block);
}

// The object changes owner only once nothing can fail any more. False when it is not stored.
bool Adopt(KSCab cab, const char* key, const void* object, FunctionRef<Value()> own) {
  if (!object) {
    CheckKeyForStoring(key);
    KSCabRemove(cab, key);
    return false;
  }
  const Place place = PlaceForStoring(cab, key);
  if (!place.value) return false;
  Value old = Replace(place, own());
  Disown(old, object);
  return true;
}

// Whether a top-level cabinet is `cab` or holds it. The walk goes up from `cab` and down through
// what `value` holds by turns, so it costs what the shorter way does: a chain that a host builds
// from the top or from the bottom costs each put a step or two, however deep it is.
bool HoldsOrIs(KSCab value, KSCab cab) {
  Vector<KSCab> below{value};
  for (KSCab above = cab; above != value; above = above->parent) {
    // The top was reached without meeting `value`, or all that `value` holds was seen.
    if (!above->parent || below.empty()) return false;
    const KSCab next = below.back();
    below.pop_back();
    if (next == cab) return true;
    for (const auto& [name, entry] : next->entries) {
      if (const auto* nested = std::get_if<CabValue>(&entry); nested && *nested) {
        below.push_back(nested->get());
      }
    }
  }
  return true;  // `value` is one of the cabinets above `cab`
}

bool AdoptCab(KSCab cab, const char* key, KSCab value) {
  Require(!value || (!value->parent && !value->destroyed));
  Require(!value || !HoldsOrIs(value, &Checked(cab)));
  return Adopt(cab, key, value, [&] { return CabValue(value); });
}

// The value under the key, taken out of the cabinet; an empty one when it holds no T.
template <class T>
T Detach(KSCab cab, const char* key) {
  Require(cab && key);
  const Place place = Find(cab, key);
  if (!std::get_if<T>(place.value)) return T();
  return std::get<T>(Extract(*place.holder, place.key));
}

}  // namespace

namespace zolf {

bool KSCabHasParent(KSCab cab) { return cabinet::Checked(cab).parent != nullptr; }

void CabPutString(KSCab cab, const char* key, std::string_view string) {
  CheckStringLength(string);
  PutPlain(cab, key, KSstrdup(string));
}

void CabPutBinary(KSCab cab, const char* key, std::string_view bytes) {
  PutPlain(cab, key, BinaryValue{KSstrdup(bytes), CheckedCast<uint32_t>(bytes.size())});
}

void CabPutTextCopy(KSCab cab, const char* key, KSText text) {
  PutPlain(cab, key, TextPtr(KSTextDup(text)));
}

void CabPutCab(KSCab cab, const char* key, CabPtr value) {
  if (AdoptCab(cab, key, value.get())) static_cast<void>(value.release());
}

}  // namespace zolf

KSCab KSCabNew() {
  return Guard([] { return new _t_KSCabinet; });
}

void KSCabDestroy(KSCab cab) {
  Guard([&] {
    Require(!KSCabHasParent(cab) && !cab->destroyed);
    Dispose(cab);
  });
}

void KSCabPutBool(KSCab cab, const char* key, KSBool value) {
  Guard([&] { PutPlain(cab, key, value != 0); });
}

void KSCabPutInt(KSCab cab, const char* key, int32_t value) {
  Guard([&] { PutPlain(cab, key, value); });
}

void KSCabPutUns(KSCab cab, const char* key, uint32_t value) {
  Guard([&] { PutPlain(cab, key, value); });
}

void KSCabPutInt64(KSCab cab, const char* key, int64_t value) {
  Guard([&] { PutPlain(cab, key, value); });
}

void KSCabPutUns64(KSCab cab, const char* key, uint64_t value) {
  Guard([&] { PutPlain(cab, key, value); });
}

void KSCabPutDouble(KSCab cab, const char* key, double value) {
  Guard([&] { PutPlain(cab, key, value); });
}

void KSCabPutAtom(KSCab cab, const char* key, KSAtom value) {
  Guard([&] { PutPlain(cab, key, AtomValue{value}); });
}

void KSCabPutNull(KSCab cab, const char* key) {
  Guard([&] { PutPlain(cab, key, NullValue()); });
}

void KSCabPutString(KSCab cab, const char* key, char* string) {
  Guard([&] {
    if (string) {
      CheckKeyForStoring(key);
      // Such a string stays the caller's without being measured.
      if (LeadsThroughValue(Checked(cab), key)) return;
      CheckStringLength(string);
    }
    Adopt(cab, key, string, [&] { return StringValue(string); });
  });
}

void KSCabPutText(KSCab cab, const char* key, KSText text) {
  Guard([&] { Adopt(cab, key, text, [&] { return TextPtr(text); }); });
}

void KSCabPutBinary(KSCab cab, const char* key, void* block, int32_t length) {
  Guard([&] {
    Require(!block || length >= 0);
    Adopt(cab, key, block, [&] {
      return BinaryValue{Block<char>(static_cast<char*>(block)), static_cast<uint32_t>(length)};
    });
  });
}

void KSCabPutCab(KSCab cab, const char* key, KSCab value) {
  Guard([&] {
    CheckKeyForStoring(key);
    if (!value || KSCabGetCab(cab, key) != value) AdoptCab(cab, key, value);
  });
}

void KSCabPutPointerRaw(KSCab cab, const char* key, const char* type, void* pointer,
                        KSCabPointerDestroyProc destroy) {
  Guard([&] {
    // A refused key leaves the type key unknown to the thread.
    CheckKeyForStoring(key);
    PointerValue shared = SharedPointer::For(pointer, ViewOf(type), destroy);
    const Place place = PlaceForStoring(cab, key);
    if (!place.value) return;
    if (shared->ref_count() == 1) shared->destroy = destroy;
    Replace(place, std::move(shared));
  });
}

void KSCabRemove(KSCab cab, const char* key) {
  Guard([&] {
    Require(cab && key);
    if (const Place place = Find(cab, key); place.value) RemoveEntry(*place.holder, place.key);
  });
}

void KSCabRename(KSCab cab, const char* old_key, const char* new_key) {
  Guard([&] {
    const auto is_component = [](std::string_view key) {
      return key.find(':') == std::string_view::npos;
    };
    Require(cab && old_key && is_component(old_key) && IsInternedKey(old_key));
    Require(!ViewOf(new_key).empty() && is_component(ViewOf(new_key)));
    const std::string_view interned = InternKey(new_key);
    if (interned == old_key || !cab->entries.contains(old_key)) return;
    const Place place = FindOrMake(*cab, new_key);
    Replace(place, Extract(*cab, old_key));
  });
}

char* KSCabDetachString(KSCab cab, const char* key) {
  return Guard([&] { return Detach<StringValue>(cab, key).release(); });
}

KSText KSCabDetachText(KSCab cab, const char* key) {
  return Guard([&] { return Detach<TextPtr>(cab, key).release(); });
}

void* KSCabDetachBinary(KSCab cab, const char* key, uint32_t* length) {
  return Guard([&] {
    BinaryValue binary = Detach<BinaryValue>(cab, key);
    if (binary.block && length) *length = binary.length;
    return binary.block.release();
  });
}

KSCab KSCabDetachCab(KSCab cab, const char* key) {
  return Guard([&] { return Detach<CabValue>(cab, key).release(); });
}

void* KSCabDetachPointerRaw(KSCab cab, const char* key, const char* type, KSBool* was_last) {
  return Guard([&]() -> void* {
    if (was_last) *was_last = false;
    Require(cab && key);
    const std::string_view wanted = InternKey(ViewOf(type));
    const auto* stored = FindAs<PointerValue>(cab, key);
    if (!stored || (*stored)->type != wanted) return nullptr;
    const PointerValue shared = Detach<PointerValue>(cab, key);
    if (shared->ref_count() == 1) {
      shared->destroy = nullptr;
      if (was_last) *was_last = true;
    }
    return shared->pointer;
  });
}
