// Cabinets inside the library: their owner, and operations that are not exported.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/function_ref.h"
#include "zolf/cabinet.h"

namespace zolf {

struct CabDeleter {
  void operator()(KSCab cab) const { KSCabDestroy(cab); }
};
// Owns a cabinet that is not nested in another.
using CabPtr = std::unique_ptr<_t_KSCabinet, CabDeleter>;

bool KSCabHasParent(KSCab cab);

// As KSCabEnum.
void ForEachEntry(KSCab cab, FunctionRef<bool(const char* key, KSCabValueType type)> visit);

// These never leak their value, whether they store it, raise or store nothing.
void CabPutString(KSCab cab, const char* key, std::string_view string);
void CabPutBinary(KSCab cab, const char* key, std::string_view bytes);
void CabPutTextCopy(KSCab cab, const char* key, KSText text);
void CabPutCab(KSCab cab, const char* key, CabPtr value);

// Also accepts a text or a string, as the atom of that name.
KSAtom KSCabGetAtomTolerant(KSCab cab, const char* key, KSAtom fallback);
// Also accepts a double, truncated, and the bits of an unsigned value.
int32_t KSCabGetIntTolerant(KSCab cab, const char* key, int32_t fallback);

}  // namespace zolf
