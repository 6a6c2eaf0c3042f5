/*
 * Turns a handle into its record or a plain value, having the backing read an object when it is
 * first needed. The header's lookups call LoadRecord for an unread record and ReadBackContents for
 * contents in the cache file. ExpectResident and ReadScalar build on them: one raises on another
 * type, the other reports the type it found.
 */
#include "cos/objects/body_access.h"

#include "cos/objects/body_cache.h"
#include "cos/objects/lifetime.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

int64_t InlineInteger(CosObj obj) {
  if (!cos_handle::IsBigInteger(obj)) return cos_handle::SignExtend(cos_handle::Payload(obj));
  const int64_t* value = CosGetGlobals().big_integers.At(cos_handle::Index(obj));
  Require(value != nullptr, kErrInvalidObject);
  return *value;
}

CosScalar ReadInlineScalar(CosObj obj) {
  CosScalar scalar;
  scalar.type = cos_handle::InlineType(obj);
  if (scalar.type == kCosReal) {
    scalar.real = cos_handle::RealValue(obj);
    scalar.digits = cos_handle::RealDigits(obj);
  } else {
    // Booleans and names have their value in the handle's index.
    scalar.integer = scalar.type == kCosInteger ? InlineInteger(obj) : cos_handle::Index(obj);
  }
  return scalar;
}

}  // namespace

Stored LoadRecord(Stored unread) {
  CosGlobals& globals = unread.doc->globals;
  // Reading one object can need another, such as its object stream, and a file can make that loop
  // back to the object itself, or go on too deep.
  Require(!unread->Has(CosBody::kLoading) && globals.load_depth < limits::kCosLoadDepth,
          kErrTooComplex);
  {
    const ScopedValue nested(globals.load_depth, globals.load_depth + 1);
    unread->Set(CosBody::kLoading, true);
    // Also runs when Load raises: a mark left behind would make every later read fail with
    // kErrTooComplex.
    ScopeExit done([&] { unread->Set(CosBody::kLoading, false); });
    unread.doc->Backing().Load(unread.obj);
  }
  // Looked up afresh, since the load may have freed the record.
  const Stored loaded = FindRecord(unread.obj);
  if (!loaded || loaded->type != CosBody::kUnread) return loaded;
  // Still unread means that the load filled nothing in. The record is freed only if nobody holds
  // or acquired it and the backing does not provide it; otherwise it becomes null.
  if (!unread.doc->Backing().Provides(unread.obj) && loaded->holds == 0 &&
      !unread.doc->acquired.contains(loaded.obj)) {
    FreeObject(loaded);
    return {};
  }
  loaded->type = kCosNull;
  return loaded;
}

void ReadBackContents(Stored cached) {
  // Trimming comes first, as afterwards it could send these same contents out again.
  cached.doc->globals.TrimIfOverLimit();
  cached.doc->cache->ReadBack(*cached.body);
}

void RaiseExpected(CosType type) {
  switch (type) {
    case kCosInteger:
    case kCosReal:
      Raise(kErrExpectedNumber);
    case kCosBoolean:
      Raise(kErrExpectedBoolean);
    case kCosName:
      Raise(kErrExpectedName);
    case kCosString:
      Raise(kErrExpectedString);
    case kCosDict:
      Raise(kErrExpectedDict);
    case kCosArray:
      Raise(kErrExpectedArray);
    case kCosStream:
      Raise(kErrExpectedStream);
    default:
      Raise(kErrExpectedNull);
  }
}

void RaiseExpectedOf(CosObj obj, CosType type) {
  // A handle whose object was destroyed is not of another type: it names nothing at all.
  Require(!cos_handle::IsStored(obj) || FindRecord(obj).body != nullptr, kErrInvalidObjectClass2);
  RaiseExpected(type);
}

Stored ExpectResident(CosObj obj, CosType type) {
  const Stored found = FindResident(obj);
  // An inline handle has no record either, so a direct integer given for a dictionary raises
  // kErrExpectedDict.
  if (!found || found->type != type) RaiseExpectedOf(obj, type);
  return found;
}

CosScalar ReadScalar(CosObj obj) {
  if (!cos_handle::IsStored(obj)) return ReadInlineScalar(obj);
  CosScalar scalar;
  const Stored found = FindLoaded(obj);
  // A stale handle reads as null.
  if (!found) return scalar;
  scalar.type = found->type;
  if (scalar.type == kCosReal) {
    scalar.real = found->real;
    scalar.digits = found->digits;
  } else if (scalar.type <= kCosName) {
    scalar.integer = found->integer;
  }
  return scalar;
}

}  // namespace zolf
