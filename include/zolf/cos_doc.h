// Documents at the level of objects. A document belongs to the thread that made it. Every function
// raises kErrBadParameter for a null document.
#ifndef ZOLF_COS_DOC_H_
#define ZOLF_COS_DOC_H_

#include "zolf/cos.h"
#include "zolf/file_sys.h"

ZOLF_BEGIN_DECLS

enum { kCosDocCreateInfoDict = 0x1 };

// A document with nothing but a catalog, and an empty Info dictionary if the flags ask for one.
// The caller closes it.
ZOLF_API CosDoc CosDocCreate(uint32_t flags);
// Destroys the document with all its objects, without saving.
ZOLF_API void CosDocClose(CosDoc doc);

// The catalog.
ZOLF_API CosObj CosDocGetRoot(CosDoc doc);
// The information dictionary, or null.
ZOLF_API CosObj CosDocGetInfoDict(CosDoc doc);
// Changes which dictionary the trailer names as /Info.
ZOLF_API void CosDocSetInfoDict(CosDoc doc, CosObj info);
// The two file identifiers, owned by the document; false if it has none. Any output may be null.
ZOLF_API KSBool CosDocGetID(CosDoc doc, const char** instance, const char** permanent,
                            int32_t* instance_length, int32_t* permanent_length);
// Declares the document changed, or unchanged, since it was last saved.
ZOLF_API void CosDocSetDirty(CosDoc doc, KSBool dirty);

// The indirect object with a number, or null.
ZOLF_API CosObj CosDocGetObjByID(CosDoc doc, uint32_t number);
// Calls `proc` with every indirect object and null. Returns false if `proc` did.
ZOLF_API KSBool CosDocEnumIndirect(CosDoc doc, CosObjEnumProc proc, void* client_data);

// Whether the catalog has /Extensions.
ZOLF_API KSBool CosDocHasExtensions(CosDoc doc);
// For PDF 1.7 with an extension level: the name 1.7 and the level. Otherwise false, null and 0.
ZOLF_API KSBool CosDocGetExtensionLevel(CosDoc doc, CosObj* base_version, int32_t* level);
// Makes a document older than PDF 2.0 one of PDF 1.7 with that level, and says so in its catalog.
ZOLF_API void CosDocSetExtensionLevel(CosDoc doc, CosObj base_version, int16_t level);

// The bytes of strings, arrays and dictionaries that each of this thread's documents may keep in
// memory, at least 1 MiB and at first 30 MiB. The rest waits in a temporary file.
ZOLF_API void CosSetMaxDocStorage(int32_t bytes);

// Decides whether a stream's data may be read from the external file that the stream names.
typedef KSBool (*CosExternalFilePermissionProc)(CosDoc doc, KSFileSys* file_sys, KSPathName* path);
// Sets this thread's procedure. Until one is set, external files are refused.
ZOLF_API void CosSetExternalFilePermissionProc(CosExternalFilePermissionProc proc);

ZOLF_END_DECLS

#endif  // ZOLF_COS_DOC_H_
