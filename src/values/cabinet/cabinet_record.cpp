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

SharedPointer::~SharedPointer() {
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

}  // namespace zolf::cabinet

_t_KSCabinet::~_t_KSCabinet() {
  while (!entries.empty()) zolf::cabinet::Extract(*this, entries.begin()->first);
}
