// Cabinets: dictionaries from string keys to typed values, used to pass named parameters.
//
// A key is made of letters, digits, '_' and inner spaces; "a:b" reaches the key "b" of the cabinet
// under "a". A cabinet owns what is put into it and belongs to the thread that made it. What a Get
// operation returns is borrowed until the entry changes; what a Copy or Detach operation returns
// belongs to the caller. Strings and blocks going in or out are KSmalloc memory.
#ifndef ZOLF_CABINET_H_
#define ZOLF_CABINET_H_

#include "zolf/base.h"
#include "zolf/text.h"

typedef int16_t KSCabValueType;
enum {
  kKSCabValueUnknown = -1,  // the key is absent
  kKSCabValueBool = 0,
  kKSCabValueInt = 1,
  kKSCabValueAtom = 2,
  kKSCabValueDouble = 3,
  kKSCabValueString = 4,
  kKSCabValueText = 5,
  kKSCabValueBinary = 6,
  kKSCabValuePointer = 7,
  kKSCabValueCab = 8,
  kKSCabValueNull = 9,
  kKSCabValueUns = 10,
  kKSCabValueInt64 = 11,
  kKSCabValueUns64 = 12
};

// What KSCabMunge does to its first cabinet.
typedef int16_t KSCabMungeAction;
enum {
  kKSMungeRemove = 0,         // remove the keys that the second has
  kKSMungeRemoveUnknown = 1,  // remove the keys that the second lacks
  kKSMungeRemoveEqual = 2,    // remove the second's keys whose values are equal
  kKSMungeRemoveUnequal = 3,  // remove the second's keys whose values differ
  kKSMungeCopy = 4,           // copy every entry of the second
  kKSMungeReplace = 5,        // copy the entries whose keys the first has
  kKSMungeCopyNew = 6,        // copy the entries whose keys the first lacks
  kKSMungeRemoveNulls = 7     // remove the keys that hold null in the second
};

// Called when the last entry that holds a pointer goes.
typedef void (*KSCabPointerDestroyProc)(void* pointer);

// Returns false to stop the walk. The key lasts until the thread stops the library.
typedef KSBool (*KSCabEnumProc)(KSCab cab, const char* key, KSCabValueType type, void* client_data);
typedef KSCabEnumProc KSConstCabEnumProc;

// One entry for KSCabFromEntryList.
typedef struct KSCabEntryRec {
  const char* key;  // NULL ends the list
  KSCabValueType type;
  int32_t intValue;          // a Boolean, an int, an atom, a block's length or a text's
                             // script
  const void* pointerValue;  // the bytes of a string, a text or a block; they are copied
  double doubleValue;        // a double, or an unsigned or 64-bit integer
} KSCabEntryRec;

// A new, empty cabinet.
ZOLF_API KSCab KSCabNew(void);
// A new cabinet with the listed entries. Pointers and cabinets raise kErrBadParameter.
ZOLF_API KSCab KSCabFromEntryList(const KSCabEntryRec* entries);
// A new cabinet with copies of all entries; pointer values are shared.
ZOLF_API KSCab KSCabDup(KSCab cab);
// Destroys a cabinet and its values. NULL or a nested cabinet raises kErrBadParameter.
ZOLF_API void KSCabDestroy(KSCab cab);

// In this group a null cabinet or key raises kErrBadParameter.

// The number of entries at the top level.
ZOLF_API int32_t KSCabNumEntries(KSCab cab);
// Whether the key holds a value.
ZOLF_API KSBool KSCabKnown(KSCab cab, const char* key);
// The type of the key's value, or kKSCabValueUnknown.
ZOLF_API int32_t KSCabGetType(KSCab cab, const char* key);
// Removes the entry, if there is one, and frees its value.
ZOLF_API void KSCabRemove(KSCab cab, const char* key);
// Moves a value to another key. Paths, and keys never stored on this thread, raise.
ZOLF_API void KSCabRename(KSCab cab, const char* old_key, const char* new_key);

// Storing. Each replaces the key's value, and raises kErrBadParameter for a null cabinet or a
// malformed key. A null key stores under the next free number. A path that leads through anything
// but cabinets stores nothing.

// Stores a boolean.
ZOLF_API void KSCabPutBool(KSCab cab, const char* key, KSBool value);
// Stores a 32-bit integer.
ZOLF_API void KSCabPutInt(KSCab cab, const char* key, int32_t value);
// Stores an unsigned 32-bit integer.
ZOLF_API void KSCabPutUns(KSCab cab, const char* key, uint32_t value);
// Stores a 64-bit integer.
ZOLF_API void KSCabPutInt64(KSCab cab, const char* key, int64_t value);
// Stores an unsigned 64-bit integer.
ZOLF_API void KSCabPutUns64(KSCab cab, const char* key, uint64_t value);
// Stores a double.
ZOLF_API void KSCabPutDouble(KSCab cab, const char* key, double value);
// Stores an atom.
ZOLF_API void KSCabPutAtom(KSCab cab, const char* key, KSAtom value);
// Stores a null value.
ZOLF_API void KSCabPutNull(KSCab cab, const char* key);
// Stores a string, which the cabinet adopts; a null one removes the key. So do the next three.
// A string of 0x7FFFFFFF bytes or more raises kErrBadParameter and stays the caller's.
ZOLF_API void KSCabPutString(KSCab cab, const char* key, char* string);
// Stores a text, which the cabinet adopts.
ZOLF_API void KSCabPutText(KSCab cab, const char* key, KSText text);
// Stores a block of `length` bytes, which the cabinet adopts.
ZOLF_API void KSCabPutBinary(KSCab cab, const char* key, void* block, int32_t length);
// Stores a cabinet, which the cabinet adopts. `value` must not be nested in any cabinet, nor
// contain `cab`.
ZOLF_API void KSCabPutCab(KSCab cab, const char* key, KSCab value);
// Stores a pointer under a type name. Entries that hold the same pointer share it, and `destroy`
// (which may be NULL) runs once, when the last of them goes.
ZOLF_API void KSCabPutPointerRaw(KSCab cab, const char* key, const char* type, void* pointer,
                                 KSCabPointerDestroyProc destroy);

// Reading. A null cabinet or key, an absent key or another type gives the fallback or NULL. The
// numeric getters also accept any other number that they can represent exactly.

// A boolean.
ZOLF_API KSBool KSCabGetBool(KSCab cab, const char* key, KSBool fallback);
// A 32-bit integer.
ZOLF_API int32_t KSCabGetInt(KSCab cab, const char* key, int32_t fallback);
// An unsigned 32-bit integer.
ZOLF_API uint32_t KSCabGetUns(KSCab cab, const char* key, uint32_t fallback);
// A 64-bit integer.
ZOLF_API int64_t KSCabGetInt64(KSCab cab, const char* key, int64_t fallback);
// An unsigned 64-bit integer.
ZOLF_API uint64_t KSCabGetUns64(KSCab cab, const char* key, uint64_t fallback);
// A double.
ZOLF_API double KSCabGetDouble(KSCab cab, const char* key, double fallback);
// An atom.
ZOLF_API KSAtom KSCabGetAtom(KSCab cab, const char* key, KSAtom fallback);
// A string, borrowed.
ZOLF_API const char* KSCabGetString(KSCab cab, const char* key);
// A copy of a string, which the caller frees with KSfree.
ZOLF_API char* KSCabGetStringCopy(KSCab cab, const char* key);
// A text, borrowed.
ZOLF_API KSText KSCabGetText(KSCab cab, const char* key);
// A block, borrowed. `length`, if given, is written when a block is returned.
ZOLF_API const void* KSCabGetBinary(KSCab cab, const char* key, uint32_t* length);
// A copy of a block, which the caller frees with KSfree; `length` as above.
ZOLF_API void* KSCabGetBinaryCopy(KSCab cab, const char* key, uint32_t* length);
// A cabinet, borrowed.
ZOLF_API KSCab KSCabGetCab(KSCab cab, const char* key);
// The pointer, if it was stored under this type name.
ZOLF_API void* KSCabGetPointerRaw(KSCab cab, const char* key, const char* type);
// The type name that a pointer was stored under.
ZOLF_API const char* KSCabGetPointerType(KSCab cab, const char* key);
// The procedure that destroys a stored pointer, or NULL.
ZOLF_API KSCabPointerDestroyProc KSCabGetPointerDestroyProc(KSCab cab, const char* key);

// Detaching removes the entry and hands its value to the caller. An absent key or another type
// gives NULL; a null cabinet or key raises kErrBadParameter.

// A string, which the caller frees with KSfree.
ZOLF_API char* KSCabDetachString(KSCab cab, const char* key);
// A text, which the caller destroys.
ZOLF_API KSText KSCabDetachText(KSCab cab, const char* key);
// A block, which the caller frees with KSfree; `length`, if given, is written.
ZOLF_API void* KSCabDetachBinary(KSCab cab, const char* key, uint32_t* length);
// A cabinet, which the caller destroys.
ZOLF_API KSCab KSCabDetachCab(KSCab cab, const char* key);
// The caller owns the object only when `was_last` (which may be NULL) is set.
ZOLF_API void* KSCabDetachPointerRaw(KSCab cab, const char* key, const char* type,
                                     KSBool* was_last);

// Whole cabinets. A null cabinet raises kErrBadParameter.

// Walks the entries: numeric keys in numeric order, then the others in byte order. The procedure
// may change the cabinet; entries that it adds are not visited.
ZOLF_API void KSCabEnum(KSCab cab, KSCabEnumProc proc, void* client_data);
// The same walk, for a procedure that only reads.
ZOLF_API void KSConstCabEnum(KSCab cab, KSConstCabEnumProc proc, void* client_data);
// Removes every entry.
ZOLF_API void KSCabMakeEmpty(KSCab cab);
// Removes nested cabinets that are empty, or with `recurse` hold only such cabinets.
ZOLF_API void KSCabDestroyEmpties(KSCab cab, KSBool recurse);
// Copies every entry of `source` into `destination`, replacing.
ZOLF_API void KSCabCopy(KSCab source, KSCab destination);
// Whether both have the same keys with equal values.
ZOLF_API KSBool KSCabEqual(KSCab a, KSCab b);
// Whether both keys hold equal values of one type. Doubles may differ by less than 1e-6.
ZOLF_API KSBool KSCabValueEqual(KSCab a, const char* key_a, KSCab b, const char* key_b);
// Changes `cab`, key by key, according to `other`.
ZOLF_API void KSCabMunge(KSCab cab, KSCab other, KSCabMungeAction action);

#endif  // ZOLF_CABINET_H_
