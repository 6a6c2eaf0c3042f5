// Cos documents and their files: opening, saving, revisions, and the collections of objects that
// are saved together in object streams.
#ifndef ZOLF_COS_FILE_H_
#define ZOLF_COS_FILE_H_

#include "zolf/cos_doc.h"
#include "zolf/file.h"
#include "zolf/progress.h"

#ifdef __cplusplus
extern "C" {
#endif

// --- Opening ---

enum { kCosDocOpenDoRepair = 0x1 };

typedef struct CosDocOpenParams {
  size_t size;  // sizeof(CosDocOpenParams) to give `file`; offsetof(..., file) to give a path
  uint32_t flags;
  KSFileSys fileSys;
  KSPathName pathName;
  const char* headerString;  // NULL for "%PDF-"; files of any other kind are read by scanning
  KSFile file;               // stays the caller's, and must stay open as long as the document
} CosDocOpenParams;

// Reads a file's structure; objects are read when they are first used. The caller closes the
// document. Raises if the file needs repair and the flags do not allow it, or if it is beyond it.
ZOLF_API CosDoc CosDocOpenWithParams(const CosDocOpenParams* params);

// Whether the newest cross-reference section of the document's file is a stream.
ZOLF_API KSBool CosDocHasFullCompression(CosDoc doc);
// Whether the file is a hybrid: its tables leave some objects to a cross-reference stream.
ZOLF_API KSBool CosDocHasPartialCompression(CosDoc doc);

// Receives the offset just past a revision's "%%EOF" line. False ends the enumeration.
typedef KSBool (*CosDocEnumEOFsProc)(CosDoc doc, int32_t offset, void* client_data);
typedef KSBool (*CosDocEnumEOFsProc64)(CosDoc doc, uint64_t offset, void* client_data);

// Calls `proc` for each revision of the file, newest first. Returns false if `proc` did. Raises for
// a document without a file, and for a file of 2 GiB or more.
ZOLF_API KSBool CosDocEnumEOFs(CosDoc doc, CosDocEnumEOFsProc proc, void* client_data);
// The same for a file of any size.
ZOLF_API KSBool CosDocEnumEOFs64(CosDoc doc, CosDocEnumEOFsProc64 proc, void* client_data);

// --- Saving ---

typedef uint32_t CosDocSaveFlags;
enum {
  // Afterwards, destroy the objects that were not saved and that no acquired object leads to.
  kCosSaveGarbageCollect = 0x1,
  // Write a whole file. Otherwise an update is appended to the file's bytes.
  kCosSaveFullSave = 0x2,
  // The document stays on its old file. An update needs kCosSaveUpdateVersion for this too.
  kCosSaveCopy = 0x4,
  // With object streams, also write a table for readers that do not know them.
  kCosSaveHybrid = 0x10,
  // Keeps CosDocSaveToFile from adding kCosSaveNoXref.
  kCosSaveWriteXref = 0x20,
  // Write only the objects and the trailer, as an FDF file may.
  kCosSaveNoXref = 0x40,
  // An update may change the version, through the catalog's /Version; without this, an update of
  // a document whose version changed raises kErrNeedsFullSave.
  kCosSaveUpdateVersion = 0x80,
  // Without this, a leading ASCII85 layer is removed from streams.
  kCosSaveKeepASCII85 = 0x200,
  // Compress streams that have no filter, except metadata.
  kCosSaveAddFlate = 0x400,
  // Without this, Flate replaces LZW.
  kCosSaveKeepLZW = 0x800,
  // Append what changed since the last such save to a separate update file.
  kCosSaveAutomatic = 0x1000
};

// Fields beyond `size` read as zero.
typedef struct CosDocSaveParams {
  size_t size;
  const char* header;     // the first line; NULL or empty for "%PDF-" and the version
  const char* cryptData;  // the file key of the encryption to be written
  int32_t cryptDataLen;
  KSProgressMonitor mon;
  void* monClientData;
  int32_t cryptVersion;  // 0 reads as 1
} CosDocSaveParams;

// Saves into `file`, which stays the caller's. Unless the save is a copy, the document reads from
// that file from then on. With NULL, saves into the document's own file, and puts its bytes back if
// that fails. Raises if an update is asked for where only a full save will do.
ZOLF_API void CosDocSaveWithParams(CosDoc doc, KSFile file, CosDocSaveFlags flags,
                                   const CosDocSaveParams* params);
// The same for a file that must be given, and without cross-reference data unless the flags have
// kCosSaveWriteXref.
ZOLF_API void CosDocSaveToFile(CosDoc doc, KSFile file, CosDocSaveFlags flags,
                               const CosDocSaveParams* params);

// --- Object collections ---

// A full save writes the members of a collection into object streams. Reading an object stream puts
// its objects into one. Collections live as long as their document.
typedef uint64_t CosObjCollection;

// An empty collection; the null collection for a null document.
ZOLF_API CosObjCollection CosNewObjCollection(CosDoc doc);
// Whether it is the null collection.
ZOLF_API KSBool CosObjCollectionIsNull(CosObjCollection collection);
// Whether both are the same collection.
ZOLF_API KSBool CosObjCollectionEqual(CosObjCollection a, CosObjCollection b);
// The number of members.
ZOLF_API uint32_t CosObjCollectionSize(CosObjCollection collection);
// Calls `proc` with each member and null. Returns false if `proc` did.
ZOLF_API KSBool CosObjCollectionEnum(CosObjCollection collection, CosObjEnumProc proc,
                                     void* client_data);
// False unless the object is indirect, compressible, of generation 0 and in no other collection.
// Raises for an object of another document.
ZOLF_API KSBool CosObjAddToCollection(CosObjCollection collection, CosObj obj);
// Raises if the object is in no collection.
ZOLF_API void CosObjRemoveFromCollection(CosObj obj);
// Raises if the object is in no collection.
ZOLF_API CosObjCollection CosObjGetCollection(CosObj obj);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_COS_FILE_H_
