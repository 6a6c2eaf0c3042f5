/* Notifications: how a host or plug-in hears of events in the library.
 *
 * A client is a procedure that takes the arguments listed with its selector, then its client data,
 * and returns nothing. An "error" argument is the operation's error code, 0 when it succeeded.
 * Clients are shared by all threads and are called on the thread where the event happens. */
#ifndef ZOLF_NOTIFICATIONS_H_
#define ZOLF_NOTIFICATIONS_H_

#include "zolf/base.h"

/* Any client procedure, cast to one type. */
typedef void (*KVNotificationProc)(void);

/* Adds a client; `owner` may be NULL. Raises kErrBadParameter for an unknown selector. */
ZOLF_API void KVExtensionMgrRegisterNotification(int32_t selector, KSExtension owner,
                                                 KVNotificationProc proc, void* clientData);

/* Removes the first client that matches in all three values, if there is one. */
ZOLF_API void KVExtensionMgrUnregisterNotification(int32_t selector, KSExtension owner,
                                                   KVNotificationProc proc, void* clientData);

/* The selectors of the two functions above. */
typedef enum KVNotification {
  kKVAppDidInitialize = 0,
  kKVAppWillQuit = 1,
  /* PDDoc, int32 insert after page, PDDoc source, int32 first source page, int32 last source */
  /* page */
  kPDDocWillInsertPages = 15,
  /* PDDoc, int32 insert after page, PDDoc source, int32 first source page, int32 last source */
  /* page, int32 error */
  kPDDocDidInsertPages = 16,
  /* PDDoc, int32 first page, int32 last page, PDDoc source, int32 first source page, int32 last */
  /* source page */
  kPDDocWillReplacePages = 17,
  /* PDDoc, int32 first page, int32 last page, PDDoc source, int32 first source page, int32 last */
  /* source page, int32 error */
  kPDDocDidReplacePages = 18,
  /* PDDoc, int32 move after page, int32 first page, int32 last page */
  kPDDocWillMovePages = 19,
  /* PDDoc, int32 move after page, int32 first page, int32 last page, int32 error */
  kPDDocDidMovePages = 20,
  /* PDDoc, int32 first page, int32 last page */
  kPDDocWillDeletePages = 21,
  /* PDDoc, int32 first page, int32 last page, int32 error */
  kPDDocDidDeletePages = 22,
  /* PDDoc, uint16 change code, int32 first page, int32 last page */
  kPDDocWillChangePages = 23,
  /* PDDoc, uint16 change code, int32 first page, int32 last page, int32 error */
  kPDDocDidChangePages = 24,
  /* PDDoc */
  kPDDocDidChangeThumbs = 25,
  /* PDDoc, int32 first page, int32 last page, int32, KSBool */
  kPDDocWillPrintPages = 26,
  /* PDDoc, int32 first page, int32 last page, int32 */
  kPDDocDidPrintPages = 27,
  /* PDDoc, int32 page, pointer */
  kPDDocWillPrintPage = 28,
  /* PDDoc, int32 page, pointer, int32 */
  kPDDocDidPrintPage = 29,
  /* PDDoc, PDThread */
  kPDDocDidAddThread = 30,
  /* PDDoc, int32 thread index */
  kPDDocDidRemoveThread = 31,
  /* PDDoc */
  kPDDocWillSave = 32,
  /* PDDoc, int32 error */
  kPDDocDidSave = 33,
  /* PDPage */
  kPDPageContentsDidChange = 34,
  /* PDPage, int32 index, PDAnnot */
  kPDPageWillAddAnnot = 35,
  /* PDPage, PDAnnot, int32 error */
  kPDPageDidAddAnnot = 36,
  /* PDPage, int32 index */
  kPDPageWillRemoveAnnot = 37,
  /* PDPage, int32 index, int32 error */
  kPDPageDidRemoveAnnot = 38,
  /* PDAnnot, PDPage */
  kPDAnnotWasCreated = 39,
  /* PDAnnot, KSAtom key */
  kPDAnnotWillChange = 40,
  /* PDAnnot, KSAtom key, int32 error */
  kPDAnnotDidChange = 41,
  /* PDThread */
  kPDThreadDidChange = 42,
  /* PDBookmark */
  kPDBookmarkWasCreated = 43,
  /* PDBookmark */
  kPDBookmarkDidChangePosition = 44,
  /* PDBookmark, KSAtom key */
  kPDBookmarkWillChange = 45,
  /* PDBookmark, KSAtom key, int32 error */
  kPDBookmarkDidChange = 46,
  /* PDBookmark */
  kPDBookmarkWillDestroy = 47,
  /* PDBookmark, int32 error */
  kPDBookmarkDidDestroy = 48,
  /* PDDoc, int32 thread index */
  kPDDocWillRemoveThread = 49,
  /* PDPage, KSBool */
  kPDPageContentsDidChangeEx = 50,
  /* PDDoc, pointer, int32 */
  kPDDocWillPrintDoc = 55,
  /* PDDoc, pointer */
  kPDDocWillSaveEx = 56,
  /* PDDoc */
  kPDDocWillClose = 59,
  /* PDDoc, int32 first page, int32 last page */
  kPDDocPageLabelDidChange = 60,
  /* PDDoc */
  kPDDocWillExportAnnots = 61,
  /* PDDoc */
  kPDDocWillImportAnnots = 62,
  /* PDDoc */
  kPDDocDidExportAnnots = 63,
  /* PDDoc, pointer */
  kPSPrintAfterBeginProlog = 64,
  /* PDDoc, pointer */
  kPSPrintAfterBeginSetup = 65,
  /* PDDoc, pointer */
  kPSPrintBeforeEndSetup = 66,
  /* PDDoc, int32 page, pointer */
  kPSPrintAfterBeginPageSetup = 67,
  /* PDDoc, int32 page, pointer */
  kPSPrintAfterPageTrailer = 68,
  /* PDDoc, pointer */
  kPSPrintAfterTrailer = 69,
  /* PDDoc, pointer */
  kPSPrintBeforeEndComments = 70,
  /* PDDoc */
  kPDDocDidImportAnnots = 73,
  /* PDNameTree, CosObj key, CosObj value */
  kPDNameTreeNameAdded = 75,
  /* PDNameTree, CosObj key */
  kPDNameTreeNameRemoved = 76,
  /* PDDoc */
  kPDDocDidClose = 77,
  /* pointer to the insertion parameters */
  kPDDocDidInsertPagesEx = 78,
  /* pointer to the insertion parameters */
  kPDDocWillInsertPagesEx = 79,
  /* PDNumTree, int32 key, CosObj value */
  kPDNumTreeNumAdded = 80,
  /* PDNumTree, int32 key */
  kPDNumTreeNumRemoved = 81,
  /* PDBookmark */
  kPDBookmarkDidUnlink = 82,
  /* PDDoc, int32 page number, pointer */
  kPDPageWillPrintAnnots = 87,
  /* PDDoc, int32 page number, pointer */
  kPDPageDidPrintAnnots = 88,
  /* PDDoc */
  kPDDocDidOpen = 89,
  /* PDDoc */
  kPDDocCalculateMetadata = 90,
  /* PDDoc, int32, int32 first page, int32 last page */
  kPDDocDidChangePageAreas = 93,
  /* PDDoc, pointer */
  kPSPrintBeforeKestovaProcsets = 94,
  /* PDAnnot, int32 page number */
  kPDPageWillPrintAnnot = 97,
  /* PDAnnot, int32 page number, int32 status */
  kPDPageDidPrintAnnot = 98,
  /* PDBookmark, KSBool open */
  kPDBookmarkWillChangeOpenState = 104,
  /* PDBookmark, KSBool open */
  kPDBookmarkDidChangeOpenState = 105,
  /* PDOCContext, uint8 change code, pointer */
  kPDOCContextWillChange = 107,
  /* PDOCContext, uint8 change code, pointer, int32 error */
  kPDOCContextDidChange = 108,
  /* PDDoc, uint8 change code, pointer */
  kPDDocOCWillChange = 109,
  /* PDDoc, uint8 change code, pointer, int32 error */
  kPDDocOCDidChange = 110,
  /* PDPage, PDAnnot, int32 error */
  kPDPageDidRemoveAnnotEx = 111,
  /* PDDoc, uint16 mode */
  kPDDocWillPrintDocInMode = 112,
  kKVAppDidInitExtensions = 115,
  /* PDDoc */
  kPDDocPermsReady = 118,
  /* PDNameTree, CosObj key, int32 */
  kPDNameTreeNameWillRemove = 122,
  /* PDDoc, pointer */
  kPDDocXAPMetadataDidChange = 126,
  /* CosObj dictionary, pointer */
  kCosDictXAPMetadataDidChange = 127,
  /* PDDoc */
  kPDDocInksDidChange = 129,
  /* PDPage, pointer */
  kPDPageGetPrintMatrix = 131,
  /* OPI record, KSStm output stream, uint16_t* handled (0; set nonzero once handled) */
  kPDDocCallOPIHandler = 132,
  /* ZolfDevModeW* device mode of the sheet, int16_t* changed flag (0; a client that changes the */
  /* mode sets it to 1) */
  kPDPageCreatePrintRecord = 133,
  kPDPageDirectDrawToPlatform = 134,
} KVNotification;

/* Selectors for the private registration entries of the "RaroRudu" table. */
typedef enum KVPrivateNotification {
  /* file attachment, KSAtom key */
  kPDFileAttachmentWillChange = 6,
  /* file attachment, KSAtom key, int32 error */
  kPDFileAttachmentDidChange = 7,
  /* collection, folder */
  kPDCollectionDidAddFolder = 8,
  /* collection, folder */
  kPDCollectionWillRemoveFolder = 9,
  /* collection, int32 */
  kPDCollectionDidRemoveFolder = 10,
  /* file attachment, KSAtom field */
  kPDFileAttachmentWillChangeField = 11,
  /* file attachment, KSAtom field, int32 error */
  kPDFileAttachmentDidChangeField = 12,
  /* folder, KSAtom key */
  kPDFolderWillChange = 13,
  /* folder, KSAtom key, int32 error */
  kPDFolderDidChange = 14,
  /* folder, KSAtom field */
  kPDFolderWillChangeField = 15,
  /* folder, KSAtom field, int32 error */
  kPDFolderDidChangeField = 16,
  /* collection */
  kPDCollectionViewDidChange = 17,
  /* navigator, KSText name, uint16 change: 0 added, 1 replaced, 2 removed */
  kPDCollectionResourceDidChange = 18,
  /* collection */
  kPDCollectionSchemaWillChange = 19,
  /* collection, int32 */
  kPDCollectionSchemaDidChange = 20,
  /* collection */
  kPDCollectionSortWillChange = 21,
  /* collection, int32 */
  kPDCollectionSortDidChange = 22,
  /* PDDoc */
  kPDDocDidGetLocalFontsChange = 23,
  /* PDDoc */
  kPDVirtualWatermarksDidChange = 26,
  /* PDDoc */
  kPDDocWillClosePreparation = 27,
} KVPrivateNotification;

/* The selector for the font entries of the "ZolfPriv" table. */
typedef enum KVFontNotification {
  /* pointer, pointer */
  kFauxFontNotification = 0,
} KVFontNotification;

#endif /* ZOLF_NOTIFICATIONS_H_ */
