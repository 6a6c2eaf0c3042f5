// Universally unique identifiers (RFC 4122). A null argument raises kErrBadParameter, except
// where a function says otherwise.
#ifndef ZOLF_UUID_H_
#define ZOLF_UUID_H_

#include "zolf/base.h"

// The first three fields are in host byte order.
typedef struct KSUUID {
  uint32_t timeLow;
  uint16_t timeMid;
  uint16_t timeHighAndVersion;
  uint8_t bytes[8];
} KSUUID;

// The room that the text form needs, with its NUL.
enum { kKSUUIDStringSize = 37 };

// A random UUID, or a constant one in the fixed-time mode. False if the system has no entropy.
ZOLF_API KSBool KSUUIDGenUnique(KSUUID* result);
// The version 3 UUID of a name in a name space.
ZOLF_API KSBool KSUUIDGenFromName(KSUUID* result, const KSUUID* name_space, const void* name,
                                  uint32_t length);
// The version 3 UUID of a 16-byte MD5 hash.
ZOLF_API KSBool KSUUIDGenFromHash(KSUUID* result, const uint8_t* hash);
// Writes the text form into kKSUUIDStringSize bytes and returns its length.
ZOLF_API int32_t KSUUIDToCString(char* buffer, const KSUUID* uuid);
// Reads the text form, in either case. False if the text is anything else or either argument
// is null; it raises nothing.
ZOLF_API KSBool KSUUIDFromCString(KSUUID* result, const char* text);

#endif  // ZOLF_UUID_H_
