// Reading the values of a cabinet.

#include <cmath>
#include <concepts>
#include <limits>

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/c_strings.h"
#include "values/cabinet/cab_ptr.h"
#include "values/cabinet/cabinet_record.h"
#include "values/numbers/checked.h"

using namespace zolf;
using namespace zolf::cabinet;

namespace {

// Leaves bool out, so a stored true is not read as the number 1.
template <class T>
concept Number = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// The number as a To, if that represents it exactly.
template <class To, class From>
std::optional<To> Exactly(From number) {
  if constexpr (std::same_as<To, From>) {
    return number;
  } else if constexpr (std::same_as<To, double>) {
    // Goes to double and back: 9007199254740993 (2^53 + 1) returns as 9007199254740992 and is
    // refused. INT64_MAX rounds up to 2^63, which the way back finds out of range, and the empty
    // optional also differs from the number.
    if (Exactly<From>(static_cast<double>(number)) != number) return std::nullopt;
  } else if constexpr (std::same_as<From, double>) {
    using Limits = std::numeric_limits<To>;
    // The upper bound is 2^digits, so 2^31 for int32_t, because the largest 64-bit integers have
    // no exact double. NaN fails both comparisons, so the cast at the end is reached only by
    // values that fit.
    const bool fits = number >= Limits::min() && number < std::ldexp(1, Limits::digits);
    if (!fits || number != std::trunc(number)) return std::nullopt;
  } else if (!std::in_range<To>(number)) {
    return std::nullopt;
  }
  return static_cast<To>(number);
}

// Reads a stored number of another type only when nothing is lost: for int32_t, a double 3.0 gives
// 3, while 3.5, a uint32_t 4294967295 and a missing key all give the fallback. Nothing is
// reported.
template <class To>
To GetNumber(KSCab cab, const char* key, To fallback) {
  const Value* value = Find(cab, key).value;
  if (!value) return fallback;
  return std::visit(
      [fallback]<class From>(const From& stored) {
        if constexpr (Number<From>) return Exactly<To>(stored).value_or(fallback);
        return fallback;
      },
      *value);
}

// The object that the key's value owns, if that value is an Owner.
template <class Owner>
auto* Borrow(KSCab cab, const char* key) {
  // The cabinet stays the owner, so callers must not free the result, and replacing or removing
  // the value can end its life.
  const Owner* owner = FindAs<Owner>(cab, key);
  return owner ? owner->get() : nullptr;
}

}  // namespace

namespace zolf {

// A value of a type that no tolerant reading takes is a caller's mistake, which the assertion
// hook hears of; the reading then gives the default.
KSAtom KSCabGetAtomTolerant(KSCab cab, const char* key, KSAtom fallback) {
  switch (KSCabGetType(cab, key)) {
    case kKSCabValueUnknown:
      return fallback;
    case kKSCabValueAtom:
      return KSCabGetAtom(cab, key, fallback);
    case kKSCabValueText:
      return Intern(Utf8Of(KSCabGetText(cab, key)));
    case kKSCabValueString:
      return Intern(KSCabGetString(cab, key));
    default:
      KSAssertFailed(__FILE__, __LINE__, "false");
      return fallback;
  }
}

// Unlike KSCabGetInt, this takes a double 2.9 as 2 and a uint32_t 4294967295 as -1. A stored
// 64-bit integer goes to the hook and gives the fallback even when it would fit, though
// KSCabGetInt accepts it.
int32_t KSCabGetIntTolerant(KSCab cab, const char* key, int32_t fallback) {
  const Value* value = Find(cab, key).value;
  if (!value) return fallback;
  if (const auto* number = std::get_if<int32_t>(value)) return *number;
  if (const auto* number = std::get_if<uint32_t>(value)) return static_cast<int32_t>(*number);
  if (const auto* number = std::get_if<double>(value)) return TruncateOrMin(*number);
  KSAssertFailed(__FILE__, __LINE__, "false");
  return fallback;
}

}  // namespace zolf

int32_t KSCabNumEntries(KSCab cab) {
  return Guard([&] { return static_cast<int32_t>(Checked(cab).entries.size()); });
}

KSBool KSCabKnown(KSCab cab, const char* key) {
  return KSCabGetType(cab, key) != kKSCabValueUnknown;
}

int32_t KSCabGetType(KSCab cab, const char* key) {
  return Guard([&]() -> int32_t {
    // Find would take a null cabinet or key for a missing entry; here it is an error instead.
    Require(cab && key);
    const Value* value = Find(cab, key).value;
    return value ? TypeOf(*value) : KSCabValueType{kKSCabValueUnknown};
  });
}

KSBool KSCabGetBool(KSCab cab, const char* key, KSBool fallback) {
  return Guard([&] {
    const bool* value = FindAs<bool>(cab, key);
    return value ? KSBool{*value} : fallback;
  });
}

int32_t KSCabGetInt(KSCab cab, const char* key, int32_t fallback) {
  // The type of the fallback picks the type that GetNumber reads, here and in the four readers
  // that follow.
  return Guard([&] { return GetNumber(cab, key, fallback); });
}

uint32_t KSCabGetUns(KSCab cab, const char* key, uint32_t fallback) {
  return Guard([&] { return GetNumber(cab, key, fallback); });
}

int64_t KSCabGetInt64(KSCab cab, const char* key, int64_t fallback) {
  return Guard([&] { return GetNumber(cab, key, fallback); });
}

uint64_t KSCabGetUns64(KSCab cab, const char* key, uint64_t fallback) {
  return Guard([&] { return GetNumber(cab, key, fallback); });
}

double KSCabGetDouble(KSCab cab, const char* key, double fallback) {
  return Guard([&] { return GetNumber(cab, key, fallback); });
}

KSAtom KSCabGetAtom(KSCab cab, const char* key, KSAtom fallback) {
  return Guard([&] {
    const auto* value = FindAs<AtomValue>(cab, key);
    return value ? value->atom : fallback;
  });
}

const char* KSCabGetString(KSCab cab, const char* key) {
  return Guard([&] { return Borrow<StringValue>(cab, key); });
}

char* KSCabGetStringCopy(KSCab cab, const char* key) {
  return Guard([&] {
    const char* string = KSCabGetString(cab, key);
    return string ? KSstrdup(string).release() : nullptr;
  });
}

KSText KSCabGetText(KSCab cab, const char* key) {
  return Guard([&] { return Borrow<TextPtr>(cab, key); });
}

const void* KSCabGetBinary(KSCab cab, const char* key, uint32_t* length) {
  return Guard([&]() -> const void* {
    const auto* binary = FindAs<BinaryValue>(cab, key);
    if (!binary) return nullptr;
    // Written only when a binary value was found; otherwise the caller's variable keeps what it
    // held.
    if (length) *length = binary->length;
    return binary->block.get();
  });
}

void* KSCabGetBinaryCopy(KSCab cab, const char* key, uint32_t* length) {
  return Guard([&]() -> void* {
    const auto* binary = FindAs<BinaryValue>(cab, key);
    if (!binary) return nullptr;
    if (length) *length = binary->length;
    // KSstrdup adds a zero byte that the length leaves out: 3 stored bytes take a block of 4, with
    // *length at 3.
    return KSstrdup({binary->block.get(), binary->length}).release();
  });
}

// The nested cabinet still belongs to its parent, and KSCabDestroy refuses one that has a parent;
// KSCabDetachCab is the way to take it over.
KSCab KSCabGetCab(KSCab cab, const char* key) {
  return Guard([&] { return Borrow<CabValue>(cab, key); });
}

void* KSCabGetPointerRaw(KSCab cab, const char* key, const char* type) {
  return Guard([&] {
    // The type name joins the thread's keys even when nothing is found, as a store would have it.
    const std::string_view wanted = InternKey(ViewOf(type));
    const SharedPointer* shared = Borrow<PointerValue>(cab, key);
    return shared && shared->type == wanted ? shared->pointer : nullptr;
  });
}

const char* KSCabGetPointerType(KSCab cab, const char* key) {
  return Guard([&] {
    const SharedPointer* shared = Borrow<PointerValue>(cab, key);
    // The characters belong to the thread's interned keys, not to the entry, so removing the entry
    // leaves them in place.
    return shared ? shared->type.data() : nullptr;
  });
}

// Null both when the key holds no pointer and when its pointer has no destroy procedure.
KSCabPointerDestroyProc KSCabGetPointerDestroyProc(KSCab cab, const char* key) {
  return Guard([&] {
    const SharedPointer* shared = Borrow<PointerValue>(cab, key);
    return shared ? shared->destroy : nullptr;
  });
}
