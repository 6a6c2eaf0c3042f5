// The record behind a KSCab, its values, and the keys that lead to them.
#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet.h"

namespace zolf::cabinet {

struct AtomValue {
  KSAtom atom;
};

struct BinaryValue {
  Block<char> block;
  uint32_t length;
};

// Shared by all the entries of a thread that hold one pointer.
class SharedPointer : public RefCounted {
 public:
  // The record for this pointer. A new one has no destroy procedure yet. A record that is shared
  // under another type or destroy procedure is reported to the assert hook, and taken all the same.
  static Ref<SharedPointer> For(void* pointer, std::string_view type,
                                KSCabPointerDestroyProc destroy);

  SharedPointer(void* object, std::string_view type_name) : pointer(object), type(type_name) {}
  ~SharedPointer() override { Release(); }

  // Leaves the thread's records and calls the destroy procedure, once: an entry that is the last
  // to hold the record calls it while it still holds the record.
  void Release();

  void* const pointer;
  const std::string_view type;  // interned
  KSCabPointerDestroyProc destroy = nullptr;

 private:
  bool released_ = false;
};

// A nested cabinet goes as a cabinet that is destroyed does.
struct Disposer {
  void operator()(_t_KSCabinet* cab) const;
};

// What an entry holds once its value has been released while its cabinet is destroyed: nothing,
// of no type, until the cabinet goes.
struct SpentValue {
  bool operator==(const SpentValue&) const = default;
};

using StringValue = Block<char>;
using PointerValue = Ref<SharedPointer>;
using CabValue = std::unique_ptr<_t_KSCabinet, Disposer>;
using NullValue = std::monostate;

// A value's index is its KSCabValueType; a spent entry has none.
using Value =
    std::variant<bool, int32_t, AtomValue, double, StringValue, TextPtr, BinaryValue, PointerValue,
                 CabValue, NullValue, uint32_t, int64_t, uint64_t, SpentValue>;

inline KSCabValueType TypeOf(const Value& value) {
  if (std::holds_alternative<SpentValue>(value)) return kKSCabValueUnknown;
  return static_cast<KSCabValueType>(value.index());
}

// Numbers first, in numeric order; then the rest, in byte order.
struct KeyOrder {
  bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace zolf::cabinet

struct _t_KSCabinet : zolf::KSAlloc {
  _t_KSCabinet() = default;
  _t_KSCabinet(const _t_KSCabinet&) = delete;
  _t_KSCabinet& operator=(const _t_KSCabinet&) = delete;
  // Frees the values one at a time, each while the rest of the cabinet still stands.
  ~_t_KSCabinet();

  KSCab parent = nullptr;
  zolf::Map<std::string_view, zolf::cabinet::Value, zolf::cabinet::KeyOrder> entries;
  // A destroy procedure may change or destroy the cabinet that is releasing its value. The record
  // stays until the last operation that calls out from it is done.
  int32_t pins = 0;
  bool destroyed = false;
  bool releasing = false;  // its values, as it is destroyed
  // How far releasing its values has come. A nested cabinet that is released links back to the
  // one whose release reached it, so that no walk of the stack goes as deep as cabinets nest.
  struct {
    KSCab outer = nullptr;
    std::string_view key;  // the last one visited in this pass; empty at its start
    size_t count = 0;      // values released
    size_t bound = 0;
    bool released = false;  // in this pass
  } release;
  // Takes no new value: its destroy procedures kept putting values back while it was destroyed.
  bool closed = false;
};

namespace zolf::cabinet {

inline _t_KSCabinet& Checked(KSCab cab) {
  Require(cab);
  return *cab;
}

// The thread's own terminated copy of a key, which lasts until the thread stops the library.
std::string_view InternKey(std::string_view key);
bool IsInternedKey(std::string_view key);

// Raises kErrBadParameter unless the key's first component may be stored under.
void CheckKeyForStoring(const char* key);

// Where the value of a key is.
struct Place {
  KSCab holder = nullptr;
  std::string_view key;  // the last component
  Value* value = nullptr;
};

// Both give no value for a path that leads through anything but cabinets, and raise kErrInternal
// for a component that is empty or too long. A null cabinet or key finds nothing.
Place Find(KSCab cab, const char* key);
// Makes what is missing; a new entry holds null. A null key stands for the next free number.
Place FindOrMake(_t_KSCabinet& cab, const char* key);
// Whether the key leads through a value that is no cabinet, so that nothing can be stored under
// it. Raises as Find does.
bool LeadsThroughValue(const _t_KSCabinet& cab, const char* key);

template <class T>
T* FindAs(KSCab cab, const char* key) {
  return std::get_if<T>(Find(cab, key).value);
}

// Both leave the cabinet whole before the old value goes, since a destroy procedure may use it.
Value Replace(const Place& place, Value value);
Value Extract(_t_KSCabinet& cab, std::string_view key);

// Releases the entry's value while the entry still holds it, then deletes the entry, unless what
// the release called put another value there.
void RemoveEntry(_t_KSCabinet& holder, std::string_view key);
// Releases every value while its entry stays, then frees the cabinet: at once, or when the last
// operation still at work in it is done. A cabinet destroyed already is left alone.
void Dispose(KSCab cab);

}  // namespace zolf::cabinet
