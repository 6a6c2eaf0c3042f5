#include "values/cabinet/cabinet_record.h"

#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/c_strings.h"
#include "values/numbers/print.h"

namespace zolf::cabinet {
namespace {

constexpr char kSeparator = ':';

struct CabinetState {
  static constexpr Layer kLayer = Layer::kValues;
  HashSet<String> keys;
  Vector<SharedPointer*> pointers;  // the oldest first
};

bool IsNumber(std::string_view key) { return std::ranges::all_of(key, KSisdigit); }

void CheckComponents(std::string_view path) {
  for (;;) {
    const size_t length = std::min(path.find(kSeparator), path.size());
    Require(length > 0 && length <= limits::kCabinetKeyBytes, kErrInternal);
    // Such a component is a caller's slip, but it is used as it stands.
    if (path.front() == ' ') KSAssertFailed(__FILE__, __LINE__, "thisBit[0] != ' '");
    if (path[length - 1] == ' ') {
      KSAssertFailed(__FILE__, __LINE__, "thisBit[numCharsInThisBit - 1] != ' '");
    }
    if (length == path.size()) return;
    path.remove_prefix(length + 1);
  }
}

Value& MakeEntry(_t_KSCabinet& cab, std::string_view key, bool holds_cabinet) {
  Value value = NullValue();
  if (holds_cabinet) value.emplace<CabValue>(new _t_KSCabinet)->parent = &cab;
  return cab.entries.emplace(InternKey(key), std::move(value)).first->second;
}

Place Walk(KSCab cab, std::string_view path, bool make) {
  CheckComponents(path);
  for (;;) {
    Require(!make || !cab->closed);
    const std::string_view key = path.substr(0, path.find(kSeparator));
    const bool is_last = key.size() == path.size();
    const auto entry = cab->entries.find(key);
    if (entry == cab->entries.end() && !make) return {};
    Value& value = entry != cab->entries.end() ? entry->second : MakeEntry(*cab, key, !is_last);
    if (is_last) return {cab, key, &value};

    const auto* nested = std::get_if<CabValue>(&value);
    if (!nested) return {};
    cab = nested->get();
    path.remove_prefix(key.size() + 1);
  }
}

}  // namespace

Ref<SharedPointer> SharedPointer::For(void* pointer, std::string_view type,
                                      KSCabPointerDestroyProc destroy) {
  Vector<SharedPointer*>& known = ThreadSlot<CabinetState>().pointers;
  const std::string_view interned = InternKey(type);
  SharedPointer* taken = nullptr;
  for (SharedPointer* record : known) {
    if (!pointer || record->pointer != pointer) continue;
    // An object that gets destroyed has one record, whatever types it is stored under.
    if (destroy) {
      if (record->destroy != destroy) {
        KSAssertFailed(__FILE__, __LINE__, "pointerRef->destroyProc == destroyProc");
      }
      if (record->type != interned) {
        KSAssertFailed(__FILE__, __LINE__, "pointerRef->itsType == typeKey");
      }
      return Ref(record);
    }
    if (record->destroy) KSAssertFailed(__FILE__, __LINE__, "pointerRef->destroyProc == NULL");
    if (!taken && record->type == interned) taken = record;
  }
  if (taken) return Ref(taken);
  auto record = MakeRef<SharedPointer>(pointer, interned);
  known.push_back(record.get());
  return record;
}

void SharedPointer::Release() {
  if (std::exchange(released_, true)) return;
  if (auto* state = FindThreadSlot<CabinetState>()) std::erase(state->pointers, this);
  if (pointer && destroy) Try([&] { destroy(pointer); });
}

bool KeyOrder::operator()(std::string_view a, std::string_view b) const {
  const auto rank = [](std::string_view key) { return IsNumber(key) ? key.size() : SIZE_MAX; };
  return std::pair(rank(a), a) < std::pair(rank(b), b);
}

std::string_view InternKey(std::string_view key) {
  HashSet<String>& keys = ThreadSlot<CabinetState>().keys;
  const auto known = keys.find(key);
  return known != keys.end() ? *known : *keys.emplace(key).first;
}

bool IsInternedKey(std::string_view key) { return ThreadSlot<CabinetState>().keys.contains(key); }

void CheckKeyForStoring(const char* key) {
  if (!key) return;
  const std::string_view path = key;
  const std::string_view first = path.substr(0, path.find(kSeparator));
  Require(!first.empty() && first.size() < limits::kCabinetKeyBytes);
  Require(first.front() != ' ' && first.back() != ' ');
  Require(std::ranges::all_of(first, [](char c) { return KSisalnum(c) || c == ' ' || c == '_'; }));
}

Place Find(KSCab cab, const char* key) { return cab && key ? Walk(cab, key, false) : Place(); }

Place FindOrMake(_t_KSCabinet& cab, const char* key) {
  if (key) return Walk(&cab, key, true);
  for (auto number = static_cast<uint32_t>(cab.entries.size());; ++number) {
    const String fresh = PrintToString("%u", number);
    if (!cab.entries.contains(fresh)) return Walk(&cab, InternKey(fresh), true);
  }
}

bool LeadsThroughValue(const _t_KSCabinet& cab, const char* key) {
  if (!key) return false;
  std::string_view path = key;
  CheckComponents(path);
  for (const _t_KSCabinet* holder = &cab;;) {
    const size_t end = path.find(kSeparator);
    if (end == std::string_view::npos) return false;
    const auto entry = holder->entries.find(path.substr(0, end));
    if (entry == holder->entries.end()) return false;
    const auto* nested = std::get_if<CabValue>(&entry->second);
    if (!nested) return true;
    holder = nested->get();
    path.remove_prefix(end + 1);
  }
}

Value Replace(const Place& place, Value value) {
  if (auto* nested = std::get_if<CabValue>(&value)) (*nested)->parent = place.holder;
  return std::exchange(*place.value, std::move(value));
}

Value Extract(_t_KSCabinet& cab, std::string_view key) {
  auto entry = cab.entries.extract(key);
  if (!entry) return NullValue();
  if (auto* nested = std::get_if<CabValue>(&entry.mapped())) (*nested)->parent = nullptr;
  return std::move(entry.mapped());
}

namespace {

void Free(KSCab cab);

void Unpin(KSCab cab) {
  if (--cab->pins == 0 && cab->destroyed) Free(cab);
}

// Keeps a cabinet's record while an operation in it calls out; a cabinet destroyed meanwhile is
// freed when its last pin goes.
class Pin {
 public:
  explicit Pin(KSCab cab) : cab_(cab) { ++cab_->pins; }
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  ~Pin() { Unpin(cab_); }

 private:
  KSCab cab_;
};

Value* EntryValue(_t_KSCabinet& cab, std::string_view key) {
  const auto entry = cab.entries.find(key);
  return entry != cab.entries.end() ? &entry->second : nullptr;
}

// Whether the entry still holds the pointer record or the cabinet.
bool Holds(_t_KSCabinet& cab, std::string_view key, const void* object) {
  Value* value = EntryValue(cab, key);
  if (const auto* pointer = std::get_if<PointerValue>(value)) return pointer->get() == object;
  if (const auto* nested = std::get_if<CabValue>(value)) return nested->get() == object;
  return false;
}

void ReleaseAll(_t_KSCabinet& cab);

// Runs what releasing the entry's value calls out to while the entry holds the value; what is
// only freed goes with the entry. False when the entry holds the value no more.
bool ReleaseInPlace(_t_KSCabinet& cab, std::string_view key) {
  Value* value = EntryValue(cab, key);
  if (const auto* pointer = std::get_if<PointerValue>(value)) {
    // The record outlives whatever its procedure does to the entry.
    const PointerValue held = *pointer;
    if (held->ref_count() == 2) held->Release();
    return Holds(cab, key, held.get());
  }
  if (const auto* nested = std::get_if<CabValue>(value); nested && *nested) {
    _t_KSCabinet* const inner = nested->get();
    const Pin pin(inner);
    ReleaseAll(*inner);
    return Holds(cab, key, inner);
  }
  return value != nullptr;
}

// Goes once the entry is spent: its record and cabinet were released already.
void Spend(_t_KSCabinet& cab, std::string_view key) {
  const Value gone = std::exchange(*EntryValue(cab, key), SpentValue());
}

// How many of the values that destroy procedures put while their cabinet is destroyed are
// released as well, before the cabinet takes no more: a procedure that puts a value back every
// time it runs would never let it go.
constexpr size_t kLateValues = 64;

void BeginRelease(_t_KSCabinet& cab, KSCab outer) {
  cab.releasing = true;
  cab.release = {.outer = outer, .bound = cab.entries.size() + kLateValues};
}

// After the values of a nested cabinet were released, as the entry of `outer` under its key
// still holds it or not.
void EndNested(_t_KSCabinet& outer, KSCab inner) {
  const std::string_view key = outer.release.key;
  const bool held = Holds(outer, key, inner);
  Unpin(inner);
  if (held) Spend(outer, key);
}

// Releases the cabinet's next value, or begins another pass, or ends; gives the cabinet whose
// release goes on: this one, a nested one, the outer one, or none when all are done.
KSCab ReleaseNext(_t_KSCabinet& cab) {
  auto entry =
      cab.release.key.empty() ? cab.entries.begin() : cab.entries.upper_bound(cab.release.key);
  while (entry != cab.entries.end() && std::holds_alternative<SpentValue>(entry->second)) ++entry;
  if (entry == cab.entries.end()) {
    if (std::exchange(cab.release.released, false)) {
      cab.release.key = {};
      return &cab;
    }
    cab.releasing = false;
    const KSCab outer = std::exchange(cab.release.outer, nullptr);
    if (outer) EndNested(*outer, &cab);
    return outer;
  }
  const std::string_view key = entry->first;
  cab.release.key = key;
  cab.release.released = true;
  if (++cab.release.count > cab.release.bound) cab.closed = true;
  if (const auto* nested = std::get_if<CabValue>(&entry->second); nested && *nested) {
    _t_KSCabinet* const inner = nested->get();
    ++inner->pins;
    if (inner->releasing) {
      // The call at work on it goes on.
      EndNested(cab, inner);
      return &cab;
    }
    BeginRelease(*inner, &cab);
    return inner;
  }
  if (ReleaseInPlace(cab, key)) Spend(cab, key);
  return &cab;
}

// In key order, each value while every entry still stands, and the values of a nested cabinet
// before the entry that holds it is spent. What a destroy procedure puts in the meantime is
// released too, up to the bound; past it, the cabinet refuses every put, and what it still holds
// is released once. Where each cabinet has come to is kept in it, not on the stack.
void ReleaseAll(_t_KSCabinet& cab) {
  if (cab.releasing) return;  // the call at work on it goes on
  BeginRelease(cab, nullptr);
  for (KSCab current = &cab; current;) current = ReleaseNext(*current);
}

void Free(KSCab cab) {
  // What was put after the values were released.
  ++cab->pins;
  ReleaseAll(*cab);
  --cab->pins;
  delete cab;
}

}  // namespace

void RemoveEntry(_t_KSCabinet& holder, std::string_view key) {
  const Pin pin(&holder);
  if (ReleaseInPlace(holder, key)) Extract(holder, key);
}

void Dispose(KSCab cab) {
  if (!cab || std::exchange(cab->destroyed, true)) return;
  cab->parent = nullptr;
  const Pin pin(cab);
  ReleaseAll(*cab);
}

void Disposer::operator()(_t_KSCabinet* cab) const { Dispose(cab); }

}  // namespace zolf::cabinet

_t_KSCabinet::~_t_KSCabinet() {
  while (!entries.empty()) zolf::cabinet::Extract(*this, entries.begin()->first);
}
