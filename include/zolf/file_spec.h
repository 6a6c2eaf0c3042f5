// File specifications: how a document names another file (ISO 32000-1, 7.11). A specification is
// its string or dictionary.
#ifndef ZOLF_FILE_SPEC_H_
#define ZOLF_FILE_SPEC_H_

#include "zolf/document.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDFileSpec;

// Lets a file system translate specifications itself. Any member but the size may be null.
typedef struct PDFileSpecHandlerProcs {
  size_t size;  // sizeof(PDFileSpecHandlerProcs)
  PDFileSpec (*newFromPathProc)(void* client_data, PDDoc doc, KSPathName path,
                                KSPathName relative_to);
  KSPathName (*acquirePathProc)(void* client_data, PDFileSpec spec, KSPathName relative_to);
  void (*reserved)(void);
  KSFileSys fileSys;  // the file system of the paths, if it is not the document's
} PDFileSpecHandlerProcs;

// Registers, on this thread, the handler of specifications that name the file system `name` in
// documents of `file_sys`. The caller keeps the record.
ZOLF_API void PDRegisterFileSpecHandlerByName(KSAtom name, KSFileSys file_sys,
                                              const PDFileSpecHandlerProcs* handler,
                                              void* client_data);
// The same under the file system's own name.
ZOLF_API void PDRegisterFileSpecHandler(KSFileSys file_sys, const PDFileSpecHandlerProcs* handler,
                                        void* client_data);

// A specification of `path`, relative to `relative_to` unless that is null; or null if the path
// cannot be expressed.
ZOLF_API PDFileSpec PDFileSpecNewFromKSPath(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                            KSPathName relative_to);
// The same with a Unicode file name too, and a base that has a file system of its own.
ZOLF_API PDFileSpec PDFileSpecNewFromKSPathEx(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                              KSFileSys base_file_sys, KSPathName base);
// Whether it is a string or a dictionary.
ZOLF_API KSBool PDFileSpecIsValid(PDFileSpec spec);
// Raises kErrBadFileSpec unless the object is a valid specification.
ZOLF_API PDFileSpec PDFileSpecFromCosObj(CosObj obj);
// Returns its argument.
ZOLF_API CosObj PDFileSpecGetCosObj(PDFileSpec spec);
// Adds no reference.
ZOLF_API PDDoc PDFileSpecGetDoc(PDFileSpec spec);
// The file system that the file is in.
ZOLF_API KSFileSys PDFileSpecGetFileSys(PDFileSpec spec);
// The /FS name that `spec` gives, or else the name of that file system.
ZOLF_API KSAtom PDFileSpecGetFileSysName(PDFileSpec spec);
// Copies the device-independent path, cut and terminated, and returns its full length.
ZOLF_API int32_t PDFileSpecGetDIPath(PDFileSpec spec, char* buffer, int32_t buffer_size);
// Sets `text` to the file name, preferring the Unicode one.
ZOLF_API void PDFileSpecGetFileNameStr(PDFileSpec spec, KSText text);
// The file's path, which the caller releases through PDFileSpecGetFileSys, or null.
ZOLF_API KSPathName PDFileSpecAcquireKSPath(PDFileSpec spec, KSPathName relative_to);
// The same, preferring the Unicode file name. `file_sys` receives the path's file system.
ZOLF_API KSPathName PDFileSpecAcquireKSPathEx(PDFileSpec spec, KSFileSys base_file_sys,
                                              KSPathName base, KSFileSys* file_sys,
                                              KSBool from_di_path);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_FILE_SPEC_H_
