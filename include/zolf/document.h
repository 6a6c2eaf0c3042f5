// Documents: opening, creating and closing them, and what they say about themselves.
//
// A document belongs to the thread that opened it. A handle that is not open on the calling thread
// raises kErrBadParameter. Setters raise kErrNotPermitted when security forbids editing.
#ifndef ZOLF_DOCUMENT_H_
#define ZOLF_DOCUMENT_H_

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/file.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_PDDoc* PDDoc;
typedef struct _t_PDPage* PDPage;

// --- Opening and closing ---

// Asked when a document needs a password. It calls PDDocPermRequest with one, and returns whether
// that granted opening.
typedef KSBool (*PDAuthProc)(PDDoc doc);
typedef KSBool (*PDAuthProcEx)(PDDoc doc, void* client_data);

typedef struct PDDocOpenParams {
  uint32_t size;  // sizeof(PDDocOpenParams)
  KSFile file;    // used instead of the path unless it is null
  KSPathName path;
  KSFileSys fileSys;
  PDAuthProcEx authProc;
  void* authProcData;
  KSBool repair;
  uint32_t restrictions;  // permission flags that the opener gives up
  // Unless null, the update file that saves with kPDSaveUpdateFileOnly wrote for this file: its
  // objects are laid over the file's. One that is no update file raises kErrCannotRecoverDoc.
  KSFile updateFile;
} PDDocOpenParams;

// Opens a file; a null file system is the default one, and `auth` may be null. A file that this
// thread has open already gives the same document with one more reference. The caller closes it.
// A missing file raises kErrFileNotFound, one that is not PDF kErrNoHeader, and without `repair` a
// damaged one kErrDamagedFile.
ZOLF_API PDDoc PDDocOpen(KSPathName path, KSFileSys file_sys, PDAuthProc auth, KSBool repair);
// The same, with client data for the procedure.
ZOLF_API PDDoc PDDocOpenEx(KSPathName path, KSFileSys file_sys, PDAuthProcEx auth, void* auth_data,
                           KSBool repair);
// The same for an open file, which the caller closes after the document.
ZOLF_API PDDoc PDDocOpenFromKSFile(KSFile file, PDAuthProc auth, KSBool repair);
// The same, with client data for the procedure.
ZOLF_API PDDoc PDDocOpenFromKSFileEx(KSFile file, PDAuthProcEx auth, void* auth_data,
                                     KSBool repair);
// Opens the record's file or path.
ZOLF_API PDDoc PDDocOpenWithParams(const PDDocOpenParams* params);
// Forgets all that was derived from the document's objects, after the caller changed them
// directly. The document must have just one reference. Returns its new handle.
ZOLF_API PDDoc PDDocSync(PDDoc doc);

enum {
  kPDDocCreateWithoutInfo = 0x1,  // PDDocSetInfo does nothing
  kPDDocCreateUnannounced = 0x2   // no notifications of opening, saving and closing
};

typedef struct PDDocCreateParams {
  size_t size;  // sizeof(PDDocCreateParams)
  uint32_t flags;
} PDDocCreateParams;

// A document without pages, backed by a temporary file until it is saved. The caller closes it.
ZOLF_API PDDoc PDDocCreate(void);
// The same, with the flags above.
ZOLF_API PDDoc PDDocCreateWithParams(const PDDocCreateParams* params);

// Adds a reference.
ZOLF_API void PDDocAcquire(PDDoc doc);
// Gives a reference back; the last one closes the document without saving. Never raises, and
// ignores a handle that is not open.
ZOLF_API void PDDocRelease(PDDoc doc);
// The same as PDDocRelease.
ZOLF_API void PDDocClose(PDDoc doc);

// Returns whether to go on. It may close the document.
typedef KSBool (*PDDocEnumProc)(PDDoc doc, void* client_data);
// Calls `proc` with this thread's open documents, the oldest first.
ZOLF_API void PDEnumDocs(PDDocEnumProc proc, void* client_data);
// As KSPurgeMemory.
ZOLF_API uint64_t PDFreeMemory(uint64_t bytes);

// --- What lies beneath ---

// Null for a null document.
ZOLF_API CosDoc PDDocGetCosDoc(PDDoc doc);
// Adds no reference. Raises kErrNoPDDoc if the objects belong to no document.
ZOLF_API PDDoc PDDocFromCosDoc(CosDoc cos_doc);
// The file stays the document's.
ZOLF_API KSFile PDDocGetFile(PDDoc doc);
// Sets `text` to the path of that file, as it is shown to users.
ZOLF_API void PDDocGetFilePathText(PDDoc doc, KSText text);

// --- State ---

enum {
  kPDDocNeedsSave = 0x1,
  kPDDocRequiresFullSave = 0x2,
  kPDDocIsModified = 0x4,
  kPDDocDeleteOnClose = 0x8,  // only a file that the document opened itself
  kPDDocWasRepaired = 0x10,
  kPDDocNewMajorVersion = 0x20,
  kPDDocNewMinorVersion = 0x40,
  kPDDocOldVersion = 0x80,  // older than PDF 2.0
  kPDDocClientFlag1 = 0x100,
  kPDDocClientFlag2 = 0x200,
  kPDDocIsLinearized = 0x400,
  kPDDocIsOptimized = 0x800,  // saves make no further optimisations
  kPDDocCameFromOpenHook = 0x1000,
  kPDDocWasOpenedFromFile = 0x2000
};

// The flags above.
ZOLF_API int32_t PDDocGetFlags(PDDoc doc);
// Can set NeedsSave, RequiresFullSave, DeleteOnClose, IsOptimized and the client flags.
ZOLF_API void PDDocSetFlags(PDDoc doc, int32_t flags);
// Can clear NeedsSave, DeleteOnClose and the client flags.
ZOLF_API void PDDocClearFlags(PDDoc doc, int32_t flags);
// The PDF version. Either output may be null.
ZOLF_API void PDDocGetVersion(PDDoc doc, int16_t* major, int16_t* minor);
// Copies as much as fits of the permanent (0) or the instance (1) identifier, without a
// terminator, and returns its full length. `buffer` may be null.
ZOLF_API int32_t PDDocGetID(PDDoc doc, int32_t index, uint8_t* buffer, int32_t buffer_size);
// The number of pages.
ZOLF_API int32_t PDDocGetNumPages(PDDoc doc);

// --- The information dictionary (ISO 32000-1, 14.3.3) ---

// Copies an entry, a PDF text string: the Info dictionary's bytes, at most buffer_size of them and
// with no terminating zero; a value the metadata holds instead is cut to buffer_size - 1 bytes and
// terminated. Returns the length copied, or the full length if `buffer` is null.
ZOLF_API int32_t PDDocGetInfo(PDDoc doc, const char* key, char* buffer, int32_t buffer_size);
// Sets `value` to an entry, or empties it.
ZOLF_API void PDDocGetInfoKSText(PDDoc doc, KSText key, KSText value);
// Sets an entry to a PDF text string.
ZOLF_API void PDDocSetInfo(PDDoc doc, const char* key, const char* value, int32_t length);
// Sets an entry to a text.
ZOLF_API void PDDocSetInfoAsKSText(PDDoc doc, KSText key, KSText value);
// The name in /Trapped, or the null atom.
ZOLF_API KSAtom PDDocGetTrapped(PDDoc doc);
// Sets /Trapped to the name, making the Info dictionary if there is none.
ZOLF_API void PDDocSetTrapped(PDDoc doc, KSAtom trapped);

// --- How a viewer presents the document (ISO 32000-1, 7.7.2 and 12.2) ---

typedef int16_t PDPageMode;
enum {
  kPDModeUnspecified = 0,
  kPDModeUseNone = 1,
  kPDModeUseThumbs = 2,
  kPDModeUseBookmarks = 3,
  kPDModeFullScreen = 4,
  kPDModeUseOC = 6,
  kPDModeUseAttachments = 7
};

typedef int16_t PDPageLayout;
enum {
  kPDLayoutUnspecified = 0,
  kPDLayoutSinglePage = 1,
  kPDLayoutOneColumn = 2,
  kPDLayoutTwoColumnLeft = 3,
  kPDLayoutTwoColumnRight = 4,
  kPDLayoutTwoPageLeft = 5,
  kPDLayoutTwoPageRight = 6
};

// For a document that opens full screen, this is the mode that it has on leaving full screen.
ZOLF_API PDPageMode PDDocGetPageMode(PDDoc doc);
// Sets the mode. kPDModeFullScreen sets full screen; for a document that opens full screen, any
// other mode is the one that it has on leaving full screen.
ZOLF_API void PDDocSetPageMode(PDDoc doc, PDPageMode mode);
// Whether the document opens full screen. Setting it keeps the page mode.
ZOLF_API KSBool PDDocGetFullScreen(PDDoc doc);
// Makes the document open full screen, or not.
ZOLF_API void PDDocSetFullScreen(PDDoc doc, KSBool full_screen);
// An action, a destination, or null. Setting null removes it.
ZOLF_API CosObj PDDocGetOpenAction(PDDoc doc);
// Sets the action or destination that the document opens with; null removes it.
ZOLF_API void PDDocSetOpenAction(PDDoc doc, CosObj action);
// Removes the open action, as setting null does.
ZOLF_API void PDDocRemoveOpenAction(PDDoc doc);
// The reading order of the pages.
ZOLF_API KSBool PDDocIsLeftToRight(PDDoc doc);
// Copies the document's language cut to buffer_size - 1 bytes and terminated. Returns the length
// copied, or the full length if `buffer` is null.
ZOLF_API int32_t PDDocGetLang(PDDoc doc, char* buffer, int32_t buffer_size);

// Whether the form's flags say that there are signatures which a full save would break.
ZOLF_API KSBool PDDocIsSigned(PDDoc doc);
// Removes every signature field, with its widgets.
ZOLF_API void PDDocRemoveAllSignatures(PDDoc doc);

// --- Problems that did not stop an operation ---

// The number of entries in the log.
ZOLF_API int32_t PDDocErrLogCount(PDDoc doc);
// Gives an entry's code and its text, in the host encoding, and returns the length of the text.
ZOLF_API int32_t PDDocErrLogGet(PDDoc doc, int32_t index, KSErrorCode* code, char* buffer,
                                int32_t buffer_size);
// Empties the log. Problems that are logged once per document may then be logged again.
ZOLF_API void PDDocErrLogClear(PDDoc doc);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_DOCUMENT_H_
