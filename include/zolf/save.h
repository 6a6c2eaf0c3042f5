/* Saving documents.
 *
 * A file is written beside its target, flushed to the disk and renamed into place, so the path
 * always holds the old file or the whole new one. An update in place is cut off again if it fails.
 * After a failure the document still counts as modified, and the save can be tried again. */
#ifndef ZOLF_SAVE_H_
#define ZOLF_SAVE_H_

#include "zolf/document.h"
#include "zolf/progress.h"

typedef uint16_t PDSaveFlags;
enum {
  kPDSaveIncremental = 0, /* append an update to the document's own file */
  kPDSaveFull = 1,
  kPDSaveCopy = 2, /* the document stays on its present file */
  kPDSaveLinearized = 4,
  kPDSaveCollectGarbage = 32,   /* a full save always does */
  kPDSaveForceIncremental = 64, /* into a target: the present file's bytes, then an update */
  kPDSaveKeepModDate = 128,
  kPDSaveLeaveOpen = 256 /* leave a copy's file open */
};

typedef uint32_t PDSaveFlags2;
enum {
  /* With none of the first three, the file keeps the form that it has. */
  kPDSaveUncompressed = 1,
  kPDSaveCompressed = 2, /* object streams; needs PDF 1.5 */
  kPDSaveCompressStructureOnly = 4,
  kPDSaveKeepASCII85 = 8,
  kPDSaveAddFlate = 16,
  kPDSaveKeepLZW = 32,
  kPDSaveMergeDuplicates = 64,
  kPDSaveConsolidateContents = 128,
  kPDSaveMergeFontSubsets = 256,
  kPDSaveOptimizeMarkedJbig2 = 512,
  kPDSaveUpdateFileOnly = 2048, /* append the changes to a separate file at the target */
  kPDSaveRegroupObjects = 4096,
  kPDSaveThroughTempFile = 8192, /* done whenever the file system allows it */
  kPDSaveVerify = 16384          /* open the new file once before it takes the target's place */
};

typedef struct PDDocSaveMarker {
  size_t size;
  void (*mark)(CosObj object); /* asks for the object's offset to be reported */
} PDDocSaveMarker;

/* Zero the record and set `size`; fields beyond it read as zero. */
typedef struct PDDocSaveParams {
  size_t size;
  PDSaveFlags flags;
  KSPathName targetPath; /* NULL for the document's own file */
  KSFileSys targetFileSys;
  KSProgressMonitor progress;
  void* progressData;
  KSCancelProc cancel;
  void* cancelData;
  void (*markObjects)(PDDoc doc, const PDDocSaveMarker* marker, void* clientData);
  void* markObjectsData;
  void (*offsetReport)(CosObj object, uint32_t offset, uint32_t length, void* clientData);
  void* offsetReportData;
  int16_t versionMajor; /* 0 for the document's own, which a modified one raises to 1.6 */
  int16_t versionMinor;
  KSBool xmpNoPadding;
  int32_t xmpPadding;
  void (*beforeWrite)(PDDoc doc, void* clientData);
  void* beforeWriteData;
  PDSaveFlags2 flags2;
  uint32_t dropRevisions; /* the newest ones to leave out of a forced update into a target */
  void (*offsetReport64)(CosObj object, uint64_t offset, uint64_t length, void* clientData);
} PDDocSaveParams;

/* Saves; unless it is a copy, the document is on the written file afterwards. A document that is
 * still signed as it was opened, or whose embedded files have a key that is not known, is always
 * saved as an update. So is a copy (kPDSaveCopy) of a file with object streams: the target gets
 * the file's bytes and then the changes, without linearizing and in the form the file has. A
 * repaired document, or one whose encryption changes, is saved in full. Raises kErrNeedsFullSave
 * when an update is required and a full save is needed, kErrAlreadyOpenClass4 for a target that
 * this thread has open, and kErrCannotOpenForSave for one that cannot be opened for writing, a
 * missing folder included. */
ZOLF_API void PDDocSave(PDDoc doc, PDSaveFlags flags, KSPathName path, KSFileSys fileSys,
                        KSProgressMonitor monitor, void* monitorData);
// The same, with the options of the record, which the call only reads.
ZOLF_API void PDDocSaveWithParams(PDDoc doc, const PDDocSaveParams* params);

typedef struct PDDocCopyParams {
  size_t size;
  KSPathName targetPath; /* required, as is its file system */
  KSFileSys targetFileSys;
  KSProgressMonitor progress;
  void* progressData;
  KSCancelProc cancel;
  void* cancelData;
  KSBool saveChanges;
} PDDocCopyParams;

/* Copies the document's file byte for byte, or saves a copy if `saveChanges` is set and there are
 * any. Raises kErrAlreadyOpen for a target that is open. */
ZOLF_API void PDDocCopyToFile(PDDoc doc, const PDDocCopyParams* params);

#endif /* ZOLF_SAVE_H_ */
