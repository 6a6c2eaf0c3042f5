// Walking, copying, comparing and combining whole cabinets.

#include <cmath>

#include "values/c_strings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/cabinet/cabinet_record.h"
#include "values/numbers/checked.h"

using namespace zolf;
using namespace zolf::cabinet;

namespace {

// Doubles that differ by less than this count as equal: 1.0 and 1.0000005 do.
constexpr double kDoubleTolerance = 1e-6;

std::string_view BytesOf(const BinaryValue& binary) { return {binary.block.get(), binary.length}; }

CabPtr Duplicate(const _t_KSCabinet& cab);

// Makes the value that a copied entry will hold. Strings, texts and binaries get storage of their
// own. A pointer falls to the last overload, where its copied Ref shares the SharedPointer record,
// so the destroy procedure waits for the last entry that holds it.
struct Copier {
  Value operator()(const StringValue& string) const { return KSstrdup(string.get()); }
  Value operator()(const TextPtr& text) const { return TextPtr(KSTextDup(text.get())); }
  Value operator()(const BinaryValue& binary) const {
    return BinaryValue{KSstrdup(BytesOf(binary)), binary.length};
  }
  // Reached from Munge alone, since Duplicate queues nested cabinets itself instead of visiting
  // them.
  Value operator()(const CabValue& cab) const {
    return CabValue(Duplicate(Checked(cab.get())).release());
  }
  Value operator()(const auto& plain) const { return plain; }
};

// Cabinets nest deeper than the stack goes, so the walks below keep what is left to do on the
// heap. A duplicate is made whole before it is stored anywhere, as nothing that it copies calls
// out.
CabPtr Duplicate(const _t_KSCabinet& cab) {
  CabPtr copy(KSCabNew());
  // Each pair is a source cabinet and the copy to fill from it. For {a: 1, b: {c: 2}} the first
  // round copies a, stores an empty b and queues it; the second puts c into that b.
  Vector<std::pair<const _t_KSCabinet*, KSCab>> pending{{&cab, copy.get()}};
  while (!pending.empty()) {
    const auto [from, into] = pending.back();
    pending.pop_back();
    for (const auto& [key, value] : from->entries) {
      if (std::holds_alternative<SpentValue>(value)) continue;
      const auto* nested = std::get_if<CabValue>(&value);
      Value& copied = into->entries[key];
      if (nested) {
        const KSCab level = copied.emplace<CabValue>(new _t_KSCabinet).get();
        level->parent = into;
        pending.emplace_back(&Checked(nested->get()), level);
      } else {
        copied = std::visit(Copier(), value);
      }
    }
  }
  return copy;
}

bool Equal(AtomValue a, AtomValue b) { return a.atom == b.atom; }
// The first test is needed for equal infinities, whose difference is NaN and so below no
// tolerance.
bool Equal(double a, double b) { return a == b || std::fabs(a - b) < kDoubleTolerance; }
bool Equal(const StringValue& a, const StringValue& b) { return ViewOf(a.get()) == b.get(); }
bool Equal(const TextPtr& a, const TextPtr& b) { return KSTextCmp(a.get(), b.get()) == 0; }
bool Equal(const BinaryValue& a, const BinaryValue& b) { return BytesOf(a) == BytesOf(b); }
bool Equal(const PointerValue& a, const PointerValue& b) { return a->pointer == b->pointer; }
bool CabinetsEqual(KSCab a, KSCab b);
bool Equal(const CabValue& a, const CabValue& b) { return CabinetsEqual(a.get(), b.get()); }
template <class Plain>
bool Equal(const Plain& a, const Plain& b) {
  return a == b;
}

// A missing value equals nothing, not even another missing one. The index test has to come before
// std::get, which throws on another type; it also makes an int32_t 1 differ from a double 1.0.
bool ValuesEqual(const Value* a, const Value* b) {
  return a && b && a->index() == b->index() &&
         std::visit([b]<class T>(const T& value) { return Equal(value, std::get<T>(*b)); }, *a);
}

// Nested cabinets are compared after the level that holds them.
bool CabinetsEqual(KSCab a, KSCab b) {
  Vector<std::pair<KSCab, KSCab>> pending{{a, b}};
  const auto entries_equal = [&pending](const auto& x, const auto& y) {
    if (x.first != y.first) return false;
    const auto* nested_x = std::get_if<CabValue>(&x.second);
    const auto* nested_y = std::get_if<CabValue>(&y.second);
    if (!nested_x || !nested_y) return ValuesEqual(&x.second, &y.second);
    // True only for now: the pair is still to be compared, and a difference found there makes the
    // whole result false.
    pending.emplace_back(nested_x->get(), nested_y->get());
    return true;
  };
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    // A cabinet needs no walk against itself. The same test makes two nulls equal, while a single
    // null fails in Checked.
    if (x != y && !std::ranges::equal(Checked(x).entries, Checked(y).entries, entries_equal)) {
      return false;
    }
  }
  return true;
}

const Value* EntryOf(const _t_KSCabinet& cab, std::string_view key) {
  const auto entry = cab.entries.find(key);
  if (entry == cab.entries.end() || std::holds_alternative<SpentValue>(entry->second)) {
    return nullptr;
  }
  return &entry->second;
}

// Whether the action applies to an entry of the cabinet that is walked, given the value that the
// other cabinet has under its key.
bool Applies(KSCabMungeAction action, const Value& walked, const Value* other) {
  // The walked value comes from Munge's `other`, except for kKSMungeRemoveUnknown. So
  // kKSMungeRemoveNulls goes by the nulls of `other`, and kKSMungeRemoveUnequal also picks keys
  // that the changed cabinet lacks, as a missing value is unequal. An unknown action picks
  // nothing.
  switch (action) {
    case kKSMungeRemove:
    case kKSMungeCopy:
      return true;
    case kKSMungeRemoveUnknown:
    case kKSMungeCopyNew:
      return !other;
    case kKSMungeReplace:
      return other;
    case kKSMungeRemoveEqual:
      return ValuesEqual(&walked, other);
    case kKSMungeRemoveUnequal:
      return !ValuesEqual(&walked, other);
    case kKSMungeRemoveNulls:
      return TypeOf(walked) == kKSCabValueNull;
    default:
      return false;
  }
}

// Decides on all changes before it makes one, since a change may destroy a nested `other`.
void Munge(_t_KSCabinet& cab, const _t_KSCabinet& other, KSCabMungeAction action) {
  Require(!cab.closed);
  // A range test, so the actions that copy must stay together in the enumeration, from
  // kKSMungeCopy to kKSMungeCopyNew.
  const bool copies = action >= kKSMungeCopy && action <= kKSMungeCopyNew;
  // Keys that `other` lacks can be found only by walking the cabinet itself.
  const bool walks_own = action == kKSMungeRemoveUnknown;
  Vector<std::pair<std::string_view, Value>> changes;
  for (const auto& [key, value] : (walks_own ? cab : other).entries) {
    if (std::holds_alternative<SpentValue>(value)) continue;
    if (!Applies(action, value, EntryOf(walks_own ? other : cab, key))) continue;
    changes.emplace_back(key, copies ? std::visit(Copier(), value) : NullValue());
  }
  for (auto& [key, value] : changes) {
    if (copies) {
      // The entry is looked up or made anew for each change, as releasing an earlier value may
      // have altered the map.
      Replace({&cab, key, &cab.entries[key]}, std::move(value));
    } else {
      RemoveEntry(cab, key);
    }
  }
}

void PutListed(KSCab cab, const KSCabEntryRec& entry) {
  const char* const key = entry.key;
  const auto* const bytes = static_cast<const char*>(entry.pointerValue);
  switch (entry.type) {
    case kKSCabValueBool:
      return KSCabPutBool(cab, key, static_cast<KSBool>(entry.intValue));
    case kKSCabValueInt:
      return KSCabPutInt(cab, key, entry.intValue);
    case kKSCabValueAtom:
      return KSCabPutAtom(cab, key, entry.intValue);
    case kKSCabValueDouble:
      return KSCabPutDouble(cab, key, entry.doubleValue);
    case kKSCabValueString:
      return CabPutString(cab, key, ViewOf(bytes));
    case kKSCabValueText:
      return CabPutTextCopy(cab, key, TextPtr(KSTextFromScriptText(bytes, entry.intValue)).get());
    case kKSCabValueBinary:
      // Checked before it becomes a size, where -1 would turn into a huge count. Without bytes, a
      // count of 3 stores three zero bytes.
      Require(entry.intValue >= 0);
      return CabPutBinary(cab, key,
                          bytes ? String(bytes, entry.intValue) : String(entry.intValue, '\0'));
    case kKSCabValueNull:
      return KSCabPutNull(cab, key);
    case kKSCabValueUns:
      return KSCabPutUns(cab, key, static_cast<uint32_t>(TruncateOrMin64(entry.doubleValue)));
    case kKSCabValueInt64:
      return KSCabPutInt64(cab, key, KSDoubleToInt64Trunc(entry.doubleValue));
    case kKSCabValueUns64:
      return KSCabPutUns64(cab, key, KSDoubleToUns64Trunc(entry.doubleValue));
    default:
      Raise(kErrBadParameter);
  }
}

// A snapshot that stays good while entries are removed, since the views are of interned keys.
Vector<std::string_view> KeysOf(KSCab cab) {
  Vector<std::string_view> keys;
  for (const auto& entry : Checked(cab).entries) keys.push_back(entry.first);
  return keys;
}

void RemoveIfEmpty(KSCab cab, const char* key, KSCab nested) {
  if (nested && nested->entries.empty()) KSCabRemove(cab, key);
}

// Depth first, each cabinet after the ones nested in it.
void DestroyEmpties(KSCab cab, bool recurse) {
  struct Level {
    KSCab cab;
    Vector<std::string_view> keys;
    size_t next = 0;
    KSCab nested = nullptr;  // under the next key, once it is pruned
  };
  // For {a: {b: {}}} with recurse, the stack grows to the root, a and b. b has no keys and is
  // popped, a removes it, and the root then removes a, which is now empty too. Without recurse a
  // stays, as it holds b. The root itself is kept.
  Vector<Level> levels;
  levels.push_back({cab, KeysOf(cab)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.keys.size()) {
      levels.pop_back();
      continue;
    }
    const char* const key = level.keys[level.next++].data();
    // The second visit to this key, after its cabinet was pruned and popped. Clearing the field
    // readies it for the next key.
    if (const KSCab pruned = std::exchange(level.nested, nullptr)) {
      RemoveIfEmpty(level.cab, key, pruned);
      continue;
    }
    const KSCab nested = KSCabGetCab(level.cab, key);
    if (nested && recurse) {
      // Steps back so that the key comes up again once its cabinet is pruned. Both fields are set
      // before push_back, which may move the levels and leave `level` dangling.
      --level.next;
      level.nested = nested;
      levels.push_back({nested, KeysOf(nested)});
      continue;
    }
    RemoveIfEmpty(level.cab, key, nested);
  }
}

}  // namespace

void zolf::ForEachEntry(KSCab cab, FunctionRef<bool(const char* key, KSCabValueType type)> visit) {
  // The visitor may change the cabinet.
  const Vector<std::string_view> keys = KeysOf(cab);
  for (const std::string_view key : keys) {
    // Looked up again each time: an entry that the visitor removed is passed over, and one under a
    // new key is not visited. The cabinet itself must outlast the walk.
    const Value* value = EntryOf(*cab, key);
    if (value && !visit(key.data(), TypeOf(*value))) return;
  }
}

void KSCabEnum(KSCab cab, KSCabEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    ForEachEntry(cab, [&](const char* key, KSCabValueType type) {
      return proc(cab, key, type, client_data) != 0;
    });
  });
}

void KSConstCabEnum(KSCab cab, KSConstCabEnumProc proc, void* client_data) {
  KSCabEnum(cab, proc, client_data);
}

// Can name the cabinet twice because Munge lists the keys before it removes any.
void KSCabMakeEmpty(KSCab cab) { KSCabMunge(cab, cab, kKSMungeRemove); }

void KSCabDestroyEmpties(KSCab cab, KSBool recurse) {
  Guard([&] { DestroyEmpties(cab, recurse != 0); });
}

void KSCabMunge(KSCab cab, KSCab other, KSCabMungeAction action) {
  Guard([&] { Munge(Checked(cab), Checked(other), action); });
}

void KSCabCopy(KSCab source, KSCab destination) { KSCabMunge(destination, source, kKSMungeCopy); }

KSCab KSCabDup(KSCab cab) {
  return Guard([&] { return Duplicate(Checked(cab)).release(); });
}

KSBool KSCabEqual(KSCab a, KSCab b) {
  return Guard([&] { return CabinetsEqual(a, b); });
}

KSBool KSCabValueEqual(KSCab a, const char* key_a, KSCab b, const char* key_b) {
  return Guard([&] { return ValuesEqual(Find(a, key_a).value, Find(b, key_b).value); });
}

// The list ends at a null key, so no entry can ask for the next free number that way. A null list
// gives an empty cabinet.
KSCab KSCabFromEntryList(const KSCabEntryRec* entries) {
  return Guard([&] {
    CabPtr cab(KSCabNew());
    for (; entries && entries->key; ++entries) PutListed(cab.get(), *entries);
    return cab.release();
  });
}
