// The objects that a PDF file is made of (ISO 32000-1, 7.3).
//
// A CosObj is a handle, passed by value and valid on the thread that made it. Null, and direct
// numbers, booleans and names, live in the handle; everything else lives in a document. The handle
// of a destroyed object is stale: its type is kCosNull, and a function that needs a dictionary,
// array, string or stream of it raises kErrInvalidObjectClass2. A function given an object of the
// wrong type raises the error that names the type it expected.
#ifndef ZOLF_COS_H_
#define ZOLF_COS_H_

#include "zolf/base.h"
#include "zolf/geometry.h"
#include "zolf/stream.h"

ZOLF_BEGIN_DECLS

typedef uint64_t CosObj;
typedef struct _t_CosDoc* CosDoc;

typedef int32_t CosType;
enum {
  kCosNull = 0,
  kCosInteger = 1,
  kCosReal = 2,
  kCosBoolean = 3,
  kCosName = 4,
  kCosString = 5,
  kCosDict = 6,
  kCosArray = 7,
  kCosStream = 8
};

// Receives a dictionary's key and value, or any other member and null. False ends the enumeration.
typedef KSBool (*CosObjEnumProc)(CosObj obj, CosObj value, void* client_data);

// --- Any object ---

// Reads an indirect object from the file on first use, and raises if it is damaged.
ZOLF_API CosType CosObjGetType(CosObj obj);
// Whether the object has a number, so that several containers can refer to it.
ZOLF_API KSBool CosObjIsIndirect(CosObj obj);
// Null once the document is closed. Raises for an object that lives in its handle.
ZOLF_API CosDoc CosObjGetDoc(CosObj obj);
// Identity, not equality of value; but names of one text are equal, and so are all nulls.
ZOLF_API KSBool CosObjEqual(CosObj a, CosObj b);
// -1, 0 or 1, in an arbitrary order that agrees with CosObjEqual.
ZOLF_API int32_t CosObjCmp(CosObj a, CosObj b);
// A hash of the handle.
ZOLF_API uint32_t CosObjHash(CosObj obj);
// Calls `proc` for each entry of a dictionary, each element of an array, or a stream's dictionary.
// `proc` may change the container. Returns false if `proc` did.
ZOLF_API KSBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* client_data);
// Copies an object and its direct contents into `target`. With `copy_indirect`, all that it refers
// to is copied too; without, references are kept within one document and dropped between two.
ZOLF_API CosObj CosObjCopy(CosObj obj, CosDoc target, KSBool copy_indirect);

// An acquired object cannot be destroyed, and outlives its container. The calls nest.
ZOLF_API void CosObjAcquire(CosObj obj);
// Undoes one CosObjAcquire, if there was one.
ZOLF_API void CosObjRelease(CosObj obj);
// Destroys an object and its direct contents. Raises if it is acquired or being enumerated.
ZOLF_API void CosObjDestroy(CosObj obj);

// --- Indirect objects ---

// The object's number in the file. An object made in memory is given one by the first call.
ZOLF_API uint32_t CosObjGetID(CosObj obj);
// The generation that goes with the number. Raises for a direct object.
ZOLF_API uint16_t CosObjGetGeneration(CosObj obj);
// Whether a save may put the object into an object stream.
ZOLF_API KSBool CosObjGetCompressibility(CosObj obj);
// Does nothing to streams and direct objects. False takes the object out of its collection.
ZOLF_API void CosObjSetCompressibility(CosObj obj, KSBool compressible);
// Whether the object belongs to an object collection.
ZOLF_API KSBool CosObjIsCompressed(CosObj obj);
// Whether the object is unchanged and starts strictly inside one of the (start, end) pairs of file
// offsets. `count` is the number of offsets.
ZOLF_API KSBool CosDocObjIsWithinRange(CosObj obj, const int32_t* ranges, int32_t count);
// The same with 64-bit offsets.
ZOLF_API KSBool CosDocObjIsWithinRange64(CosObj obj, const int64_t* ranges, int32_t count);

// --- Scalars and strings. The document may be null for a direct scalar. ---

// The null object, which is all zero bits.
ZOLF_API CosObj CosNewNull(void);
// An integer.
ZOLF_API CosObj CosNewInteger(CosDoc doc, KSBool indirect, int32_t value);
// Needs a document even for a direct integer.
ZOLF_API CosObj CosNewInteger64(CosDoc doc, KSBool indirect, int64_t value);
// A real, saved with six significant digits. A direct one keeps 44 bits of its mantissa.
ZOLF_API CosObj CosNewDouble(CosDoc doc, KSBool indirect, double value);
// A real, saved with 6 to 13 significant digits, or up to 16 if it is indirect.
ZOLF_API CosObj CosNewDoubleDigits(CosDoc doc, KSBool indirect, double value, uint8_t digits);
// As CosNewDouble.
ZOLF_API CosObj CosNewFloat(CosDoc doc, KSBool indirect, float value);
// As CosNewDouble.
ZOLF_API CosObj CosNewFixed(CosDoc doc, KSBool indirect, KSFixed value);
// A boolean.
ZOLF_API CosObj CosNewBoolean(CosDoc doc, KSBool indirect, KSBool value);
// A name.
ZOLF_API CosObj CosNewName(CosDoc doc, KSBool indirect, KSAtom name);
// A name. Given a document it makes no atom, and is valid while a document that uses it is open.
ZOLF_API CosObj CosNewNameFromString(CosDoc doc, KSBool indirect, const char* text);
// A string with a copy of the bytes.
ZOLF_API CosObj CosNewString(CosDoc doc, KSBool indirect, const char* bytes, uint32_t length);

// The readers of numbers take integers and reals alike, round halves away from zero, and raise
// kErrNumberOutOfRange when the value does not fit. This gives a 32-bit integer.
ZOLF_API int32_t CosIntegerValue(CosObj obj);
// The number as a 64-bit integer.
ZOLF_API int64_t CosInteger64Value(CosObj obj);
// The number as a fixed-point value.
ZOLF_API KSFixed CosFixedValue(CosObj obj);
// The number as a double.
ZOLF_API double CosDoubleValue(CosObj obj);
// The number as a float.
ZOLF_API float CosFloatValue(CosObj obj);
// Whether a number lies within -32768 and 32768.
ZOLF_API KSBool CosNumberIsWithinKSFixedRange(CosObj obj);
// Whether a number lies within the range of int32_t.
ZOLF_API KSBool CosNumberIsWithinKSInt32Range(CosObj obj);
// A boolean's value.
ZOLF_API KSBool CosBooleanValue(CosObj obj);
// A name's atom, which is made if there is none.
ZOLF_API KSAtom CosNameValue(CosObj obj);
// A terminated copy of a name's text, to be freed with KSfree. `length` may be null.
ZOLF_API char* CosCopyNameStringValue(CosObj obj, int32_t* length);
// A string's own bytes, not terminated, and valid for as long as the string exists.
ZOLF_API const char* CosStringValue(CosObj obj, int32_t* length);
// A copy of the bytes followed by three zeros, to be freed with KSfree. `length` may be null.
ZOLF_API char* CosCopyStringValue(CosObj obj, int32_t* length);
// Copies as many bytes as fit, pads with 0x88, and stores the full length. Returns `buffer`.
ZOLF_API char* CosStringValueSafe(CosObj obj, char* buffer, int32_t buffer_size, int32_t* length);
// Whether the string is saved in hexadecimal form.
ZOLF_API KSBool CosStringGetHexFlag(CosObj obj);
// Returns `hex`.
ZOLF_API KSBool CosStringSetHexFlag(CosObj obj, KSBool hex);

// --- Containers. A direct string, array or dictionary lies in at most one of them, and no
// container holds an object of another document. ---

// An empty array with room for `capacity` elements.
ZOLF_API CosObj CosNewArray(CosDoc doc, KSBool indirect, int32_t capacity);
// The number of elements.
ZOLF_API int32_t CosArrayLength(CosObj array);
// Null for an index outside the array.
ZOLF_API CosObj CosArrayGet(CosObj array, int32_t index);
// Replaces an element; beyond the end, the array first grows with nulls.
ZOLF_API void CosArrayPut(CosObj array, int32_t index, CosObj obj);
// Inserts before an element; beyond the end, appends.
ZOLF_API void CosArrayInsert(CosObj array, int32_t index, CosObj obj);
// Removes the first element that CosObjEqual finds equal to `obj`, if any.
ZOLF_API void CosArrayRemove(CosObj array, CosObj obj);
// Removes an element, if it exists.
ZOLF_API void CosArrayRemoveNth(CosObj array, int32_t index);
// A weak reference does not keep its target in a saved file.
ZOLF_API void CosArraySetWeakReference(CosObj array, int32_t index, KSBool weak);
// Whether an element is marked weak.
ZOLF_API KSBool CosArrayIsWeakReference(CosObj array, int32_t index);
// The index of the first element that CosObjEqual finds equal to `obj`, or -1.
ZOLF_API int32_t CosArrayFind(CosObj array, CosObj obj);
// Keeps the first `length` elements; beyond the end, the array grows with nulls.
ZOLF_API void CosArrayTruncate(CosObj array, int32_t length);
// Stores CosFixedValue of each of the first `count` elements, or of all the array has.
ZOLF_API void CosArrayGetFixeds(CosObj array, KSFixed* numbers, int32_t count);

// An empty dictionary; `capacity` is only a hint. The functions below also take a stream, and then
// work on its dictionary. Each takes its key as an atom, as a name object, or as text.
ZOLF_API CosObj CosNewDict(CosDoc doc, KSBool indirect, int32_t capacity);
// Null for a key that is absent.
ZOLF_API CosObj CosDictGet(CosObj dict, KSAtom key);
// The same, with a name object as the key.
ZOLF_API CosObj CosDictGetKey(CosObj dict, CosObj key);
// The same, with the key's name as a string.
ZOLF_API CosObj CosDictGetKeyString(CosObj dict, const char* key);
// Whether the key has a value other than null.
ZOLF_API KSBool CosDictKnown(CosObj dict, KSAtom key);
// The same, with a name object as the key.
ZOLF_API KSBool CosDictKnownKey(CosObj dict, CosObj key);
// The same, with the key's name as a string.
ZOLF_API KSBool CosDictKnownKeyString(CosObj dict, const char* key);
// Putting null removes the key.
ZOLF_API void CosDictPut(CosObj dict, KSAtom key, CosObj value);
// The same, with a name object as the key.
ZOLF_API void CosDictPutKey(CosObj dict, CosObj key, CosObj value);
// The same, with the key's name as a string.
ZOLF_API void CosDictPutKeyString(CosObj dict, const char* key, CosObj value);
// A direct value that is removed can be put elsewhere until the next full save.
ZOLF_API void CosDictRemove(CosObj dict, KSAtom key);
// The same, with a name object as the key.
ZOLF_API void CosDictRemoveKey(CosObj dict, CosObj key);
// The same, with the key's name as a string.
ZOLF_API void CosDictRemoveKeyString(CosObj dict, const char* key);
// A weak reference does not keep its target in a saved file. The mark stays with the key.
ZOLF_API void CosDictSetWeakReference(CosObj dict, const char* key, KSBool weak);
// Whether a key is marked weak.
ZOLF_API KSBool CosDictIsWeakReference(CosObj dict, const char* key);
// The same, with a name object as the key.
ZOLF_API KSBool CosDictIsWeakReferenceKey(CosObj dict, CosObj key);
// The number of keys.
ZOLF_API int32_t CosDictCountEntries(CosObj dict);
// Stores the value (null for an absent key) and tells whether it is other than null.
ZOLF_API KSBool CosDictGetValue(CosObj dict, KSAtom key, CosObj* value);
// The same, with the key's name as a string.
ZOLF_API KSBool CosDictGetValueByString(CosObj dict, const char* key, CosObj* value);
// The bytes of the string under the key, and their number; null and 0 when `obj` is no dictionary
// or stream, or the key holds no string.
ZOLF_API const char* CosDictGetStringByName(CosObj obj, const char* key, int32_t* length);
// Puts a new direct string of the dictionary's document under the key.
ZOLF_API void CosDictPutNewString(CosObj dict, const char* key, const char* bytes, uint32_t length);

// --- Streams ---

typedef int16_t CosStreamOpenMode;
enum {
  kCosOpenRaw = 0,         // as stored
  kCosOpenUnfiltered = 1,  // decrypted
  kCosOpenFiltered = 2,    // decrypted and decoded
  kCosOpenOwnRaw = 3,      // the same three, ignoring an external file that /F names
  kCosOpenOwnUnfiltered = 4,
  kCosOpenOwnFiltered = 5
};

// A stream, which must be indirect, with a copy of the bytes of `source` (which may be null) from
// `start`, or from where it stands if `start` is negative. With `decoded`, `length` bytes are
// taken (all if it is negative) and encoded through the dictionary's /Filter with `encode_params`;
// without, all are taken as they are. `attributes` is a direct dictionary or null; /Length is set.
ZOLF_API CosObj CosNewStream(CosDoc doc, KSBool indirect, KSStm source, int32_t start,
                             KSBool decoded, CosObj attributes, CosObj encode_params,
                             int32_t length);
// With `allow_reference`, a source that can seek is not copied: the caller keeps its bytes
// unchanged for as long as the stream may be read or saved.
ZOLF_API CosObj CosNewStream64(CosDoc doc, KSBool indirect, KSStm source, int64_t start,
                               KSBool decoded, CosObj attributes, CosObj encode_params,
                               int64_t length, KSBool allow_reference);
// Replaces a stream's data and dictionary; the arguments are those of CosNewStream.
ZOLF_API void CosStreamSetData(CosObj stream, KSStm source, int32_t start, KSBool decoded,
                               CosObj attributes, CosObj encode_params, int32_t length);
// The stream's own dictionary.
ZOLF_API CosObj CosStreamDict(CosObj stream);
// The stream's /Length; raises if it exceeds 31 bits.
ZOLF_API int32_t CosStreamLength(CosObj stream);
// The stream's /Length, at any size.
ZOLF_API int64_t CosStreamLength64(CosObj stream);
// Where the data starts in the file; raises if that exceeds 31 bits.
ZOLF_API int32_t CosStreamPos(CosObj stream);
// Where the data starts in the file, at any offset.
ZOLF_API int64_t CosStreamPos64(CosObj stream);
// Opens the data for reading. The caller closes it with KSStmClose, before closing the document.
ZOLF_API KSStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode);

ZOLF_END_DECLS

#endif  // ZOLF_COS_H_
