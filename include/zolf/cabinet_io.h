// Cabinets with streams and file systems: the text form, path names and item properties.
#ifndef ZOLF_CABINET_IO_H_
#define ZOLF_CABINET_IO_H_

#include "zolf/cabinet.h"
#include "zolf/file_sys.h"
#include "zolf/stream.h"

// Writes the cabinet as text, leaving out pointers and 64-bit integers. Raises kErrFileWrite, or
// kErrInternal for a double that is not finite.
ZOLF_API void KSCabWriteToStream(KSCab cab, KSStm stm);
// Reads that text into a new cabinet, which the caller destroys. Any error gives NULL.
ZOLF_API KSCab KSCabReadFromStream(KSStm stm);

// The cabinet adopts the path name, also when this raises; NULL removes the key.
ZOLF_API void KSCabPutPathName(KSCab cab, const char* key, KSFileSys fs, KSPathName path);
// Gives a copy of a path name, which the caller releases, or two NULLs.
ZOLF_API void KSCabGetPathNameCopy(KSCab cab, const char* key, KSFileSys* fs, KSPathName* path);
// Gives the path name, which the caller releases, or two NULLs, and removes the key.
ZOLF_API void KSCabDetachPathName(KSCab cab, const char* key, KSFileSys* fs, KSPathName* path);

// The keys are the names of the record's fields; dates are PDF date strings. A record of a bad size
// or a malformed date gives kErrBadParameter.
ZOLF_API KSErrorCode KSFileSysConvertCabToItemProps(KSFileSysItemProps props, KSCab cab);
// An empty cabinet receives every property; any other keeps only the properties that it names.
ZOLF_API KSErrorCode KSFileSysConvertItemPropsToCab(KSCab cab, const KSFileSysItemPropsRec* props);
// Puts the properties of the item at `path` into the cabinet, as the conversion above does.
ZOLF_API KSErrorCode KSFileSysGetItemPropsAsCab(KSFileSys fs, KSPathName path, KSCab cab);

// Operations that a file system defines for itself. This asks whether one can be performed on the
// item, and gives 9 when the file system has no such operations.
ZOLF_API KSErrorCode KSFileSysCanPerformOpOnItem(KSFileSys fs, KSPathName path,
                                                 const char* operation);
// Performs one; results come back in `parameters`. Gives 9 when the file system has no such
// operations.
ZOLF_API KSErrorCode KSFileSysPerformOpOnItem(KSFileSys fs, KSPathName path, const char* operation,
                                              KSCab parameters);

#endif  // ZOLF_CABINET_IO_H_
