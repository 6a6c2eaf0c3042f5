// Embedded files (ISO 32000-1, 7.11.4) and portfolios (ISO 32000-1, 12.3.5; folders from
// ISO 32000-2, 7.11.6): attaching, reading and extracting the files a document carries.
#ifndef ZOLF_ATTACHMENTS_H_
#define ZOLF_ATTACHMENTS_H_

#include "zolf/cabinet.h"
#include "zolf/date.h"
#include "zolf/document.h"
#include "zolf/file_sys_record.h"
#include "zolf/progress.h"
#include "zolf/stream.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

// An embedded file is its file specification dictionary; a collection and a folder are theirs.
typedef CosObj PDFileAttachment;
typedef CosObj PDCollection;
typedef CosObj PDFolder;

// Names one embedded file of a document: by name-tree key, or by page and annotation index.
typedef struct _t_PDFileAttachmentOpenParams {
  uint64_t size;     // sizeof(PDFileAttachmentOpenParamsRec)
  const char* name;  // key bytes of the EmbeddedFiles tree, or null
  uint32_t nameLength;
  int32_t page;        // from 0; -1 when not used
  int32_t annotIndex;  // from 0 on that page; -1 when not used
} PDFileAttachmentOpenParamsRec, *PDFileAttachmentOpenParams;

// Whether `obj` is a file specification dictionary that names a file.
ZOLF_API KSBool PDFileAttachmentIsFileSpecDict(CosObj obj);
// Returns `obj`; raises kErrBadFileSpec unless it is a file specification dictionary.
ZOLF_API CosObj PDFileAttachmentCheckFileSpec(CosObj obj);
// `obj` when it is a file specification dictionary, else the null object.
ZOLF_API CosObj PDFileAttachmentGetCosObj(CosObj obj);
// Whether `obj` is a dictionary.
ZOLF_API KSBool PDFileAttachmentIsValid(CosObj obj);
// Whether `obj` is a dictionary whose /EF has an indirect /F.
ZOLF_API KSBool PDFileAttachmentIsDataIndirect(CosObj obj);

// A new embedded file with the bytes of `file`, encoded through `filters` (`count` of them,
// `params` their decode parameters or null) and named after the file's path. It is in no name
// tree yet. Raises kErrBadParameter for a null file or filters that do not fit their parameters.
ZOLF_API PDFileAttachment PDFileAttachmentNewFromFile(CosDoc doc, KSFile file,
                                                      const KSAtom* filters, int32_t count,
                                                      CosObj params, KSProgressMonitor monitor,
                                                      KSText monitor_text, void* monitor_data);
// The same from the bytes of `source`, named `name` (in the host encoding), with the MIME type and
// dates when they are given; dates are written without their zone.
ZOLF_API PDFileAttachment PDFileAttachmentNewFromStream(
    CosDoc doc, KSStm source, const char* name, const char* mime_type, const KSTimeRec* created,
    const KSTimeRec* modified, const KSAtom* filters, int32_t count, CosObj params,
    KSProgressMonitor monitor, KSText monitor_text, void* monitor_data);
// Replaces the data of an embedded file with the bytes of `file`.
ZOLF_API void PDFileAttachmentUpdateFromFile(PDFileAttachment attachment, KSFile file,
                                             KSProgressMonitor monitor, KSText monitor_text,
                                             void* monitor_data);
// Writes the decoded data to `file`, which stays open.
ZOLF_API void PDFileAttachmentSaveToFile(PDFileAttachment attachment, KSFile file);
// The decoded data; the caller closes the stream before the document.
ZOLF_API KSStm PDFileAttachmentOpenStream(PDFileAttachment attachment);

// The /Params /Size of the data, 0 when absent.
ZOLF_API uint32_t PDFileAttachmentGetSize(PDFileAttachment attachment);
// Read the dates of the data into `date`; false when there is none.
ZOLF_API KSBool PDFileAttachmentGetCreationDate(PDFileAttachment attachment, KSTimeRec* date);
ZOLF_API KSBool PDFileAttachmentGetModDate(PDFileAttachment attachment, KSTimeRec* date);
// The file's base name with the characters that no file name may hold made "_"; the caller
// destroys it. Null when the file has no name.
ZOLF_API KSText PDFileAttachmentGetSafeFileName(PDFileAttachment attachment);
// The file name, from /UF or else /F; `from_unicode` tells which. Null when there is none.
ZOLF_API KSText PDFileAttachmentGetName(PDFileAttachment attachment, uint16_t* from_unicode);
// A copy of /F with a terminating zero, which the caller frees with KSfree; or null.
ZOLF_API char* PDFileAttachmentCopyFString(CosObj obj);
// The MIME type, from /Subtype or else (flag 1) from the name's extension; KSfree it.
ZOLF_API char* PDFileAttachmentGetMIMEType(PDFileAttachment attachment, uint16_t* from_name);
// The extension with its ".", or else (flag 1) one for /Subtype without it; KSfree it.
ZOLF_API char* PDFileAttachmentGetExtension(PDFileAttachment attachment, uint16_t* from_type);
// The /AFRelationship name as a new text, empty when there is none.
ZOLF_API KSText PDFileAttachmentGetAFRelationship(PDFileAttachment attachment);
ZOLF_API void PDFileAttachmentSetAFRelationship(PDFileAttachment attachment, KSText relationship);
// Sets /Desc and removes /RichDesc.
ZOLF_API void PDFileAttachmentSetDesc(PDFileAttachment attachment, KSText description);

// The embedded file that `params` names, or the null object. A key is looked up in the
// EmbeddedFiles tree; without one, the page's annotation at the index must be a FileAttachment.
ZOLF_API PDFileAttachment PDDocFindFileAttachment(PDDoc doc,
                                                  const PDFileAttachmentOpenParamsRec* params);
// Embeds the file at `path` under `key` (its name when null; in a portfolio a "/A/B/name" path
// puts it in that folder), Flate-encoded. Returns the code of the failure, 0 on success. When
// both are given, `key_bytes` receives the key (KSfree it) and `key_length` its length.
ZOLF_API KSErrorCode PDDocAttachFile(PDDoc doc, KSFileSys file_sys, KSPathName path, KSText key,
                                     KSProgressMonitor monitor, KSText monitor_text,
                                     void* monitor_data, char** key_bytes, int32_t* key_length);

// One key of a portfolio's sort order.
typedef struct PDCollectionSortKey {
  KSAtom field;
  KSBool ascending;
} PDCollectionSortKey;

// Fills up to `capacity` keys of the sort order (none when `keys` is null) and returns how many
// there are.
ZOLF_API int32_t PDCollectionGetSort(PDCollection collection, PDCollectionSortKey* keys,
                                     int32_t capacity);
// Replaces the sort order; no keys removes it.
ZOLF_API void PDCollectionSetSort(PDCollection collection, const PDCollectionSortKey* keys,
                                  int32_t count);

// Whether the data of a file with a crypt filter of its own may be read; the security handler
// is asked only when `ask` is set and it has not refused that filter for the document before.
ZOLF_API KSBool PDFileAttachmentAuthorizeCryptFilter(PDFileAttachment file, KSBool ask);
// Records that the file's filter failed (or, with `succeeded`, forgets that); answers whether it
// was not recorded before.
ZOLF_API KSBool PDFileAttachmentMarkCryptFilterFailure(PDFileAttachment file, KSBool succeeded);

// One field of a portfolio's schema, as the schema calls take and give it.
typedef struct _t_PDCollectionField {
  uint64_t size;  // from 1 to sizeof(PDCollectionFieldRec)
  KSAtom key;     // 0xFFFFFFFF: the field at index `order`
  int32_t order;
  KSAtom subtype;  // S, D, N, F, Desc, ModDate, CreationDate, Size or CompressedSize
  KSText name;     // the display name, copied in when not null
  KSBool visible;
  KSBool editable;
} PDCollectionFieldRec, *PDCollectionField;
// An editable schema; bound to a collection, every change is written back to it at once.
typedef struct CPDCollectionSchema* PDCollectionSchema;

// A new schema bound to the collection, filled from its /Schema; destroy it with
// PDCollectionSchemaDestroy.
ZOLF_API PDCollectionSchema PDCollectionGetSchema(PDCollection collection);
ZOLF_API void PDCollectionSchemaDestroy(PDCollectionSchema schema);
ZOLF_API int32_t PDCollectionSchemaGetLength(PDCollectionSchema schema);
// Fills `field` from the field with its key, or at index `order` when the key is 0xFFFFFFFF.
ZOLF_API KSBool PDCollectionSchemaGetField(PDCollectionSchema schema, PDCollectionField field);
// Adds the field at position `order`, or moves and replaces the one with its key.
ZOLF_API void PDCollectionSchemaAddField(PDCollectionSchema schema, PDCollectionField field);
ZOLF_API void PDCollectionSchemaRemoveField(PDCollectionSchema schema, KSAtom key);
// Stores a field straight into the collection's /Schema.
ZOLF_API void PDCollectionAddSchemaField(PDCollection collection, KSAtom key, int32_t order,
                                         KSAtom subtype, KSText name);
// Removes `key` from the dictionary given.
ZOLF_API void PDCollectionRemoveSchemaField(CosObj dict, KSAtom key);

// The values of an item's schema fields (its /CI). Getters answer whether there is a value of
// the kind; setters need the schema to give the field that kind (S, N or D; any for text formats
// and prefixes, whose field must already have a value).
ZOLF_API void PDFileAttachmentSetFieldString(PDFileAttachment file, KSAtom key, KSText text);
ZOLF_API void PDFileAttachmentSetFieldRichText(PDFileAttachment file, KSAtom key, KSText rich);
ZOLF_API KSBool PDFileAttachmentGetFieldString(PDFileAttachment file, KSAtom key, KSText text);
ZOLF_API KSBool PDFileAttachmentGetFieldRichText(PDFileAttachment file, KSAtom key, KSText rich);
ZOLF_API void PDFileAttachmentSetFieldTextFormat(PDFileAttachment file, KSAtom key, KSCab format);
ZOLF_API KSBool PDFileAttachmentGetFieldTextFormat(PDFileAttachment file, KSAtom key, KSCab format);
ZOLF_API void PDFileAttachmentSetFieldNumber(PDFileAttachment file, KSAtom key, float number);
ZOLF_API KSBool PDFileAttachmentGetFieldNumber(PDFileAttachment file, KSAtom key, float* number);
ZOLF_API void PDFileAttachmentSetFieldDate(PDFileAttachment file, KSAtom key,
                                           const KSTimeRec* date);
ZOLF_API KSBool PDFileAttachmentGetFieldDate(PDFileAttachment file, KSAtom key, KSTimeRec* date);
// A null prefix removes it.
ZOLF_API void PDFileAttachmentSetFieldPrefix(PDFileAttachment file, KSAtom key, KSText prefix);
ZOLF_API KSBool PDFileAttachmentGetFieldPrefix(PDFileAttachment file, KSAtom key, KSText prefix);
ZOLF_API KSBool PDFolderGetFieldString(PDFolder folder, KSAtom key, KSText text);
ZOLF_API void PDFolderSetFieldString(PDFolder folder, KSAtom key, KSText text);
ZOLF_API void PDFolderSetFieldRichText(PDFolder folder, KSAtom key, KSText rich);
ZOLF_API KSBool PDFolderGetFieldRichText(PDFolder folder, KSAtom key, KSText rich);
ZOLF_API void PDFolderSetFieldTextFormat(PDFolder folder, KSAtom key, KSCab format);
ZOLF_API KSBool PDFolderGetFieldTextFormat(PDFolder folder, KSAtom key, KSCab format);
ZOLF_API KSBool PDFolderGetFieldNumber(PDFolder folder, KSAtom key, float* number);
ZOLF_API void PDFolderSetFieldNumber(PDFolder folder, KSAtom key, float number);
ZOLF_API KSBool PDFolderGetFieldDate(PDFolder folder, KSAtom key, KSTimeRec* date);
ZOLF_API void PDFolderSetFieldDate(PDFolder folder, KSAtom key, const KSTimeRec* date);

// How a portfolio is shown, as read from its collection.
enum {
  kPDCollectionViewTiles = 0x1000,
  kPDCollectionViewDetails = 0x1001,
  kPDCollectionViewNavigator = 0x1002
};
enum {
  kPDCollectionSplitNotSet = 0x2000,
  kPDCollectionSplitHorizontal = 0x2001,
  kPDCollectionSplitVertical = 0x2002,
  kPDCollectionSplitNone = 0x2003,   // the file list takes the whole area
  kPDCollectionSplitHidden = 0x2004  // the file list is not shown
};
typedef struct PDCollectionViewData {
  uint64_t size;  // from 25 to sizeof(PDCollectionViewData)
  uint16_t viewKind;
  CosObj navigator;
  uint16_t splitKind;
  int32_t splitPosition;  // a percentage, or -1 for none
} PDCollectionViewData;

// Fills `view` from the collection's /View, /Split and /Navigator. No player of navigators is
// built in, so a custom view shows as tiles.
ZOLF_API void PDCollectionGetViewData(PDCollection collection, PDCollectionViewData* view);

// The catalog's /Collection, or the null object.
ZOLF_API PDCollection PDDocGetCollection(PDDoc doc);
// A new collection with an empty root folder, in place of any the document had.
ZOLF_API PDCollection PDDocCreateCollection(PDDoc doc);
ZOLF_API void PDDocDeleteCollection(PDDoc doc);
// The folder at `path` ("/A/B/"), made when its parent exists; kErrBadParameter otherwise.
ZOLF_API PDFolder PDCollectionCreateFolder(PDCollection collection, KSText path);
// The folder at `path`, the root for "/", or the null object.
ZOLF_API PDFolder PDCollectionGetFolder(PDCollection collection, KSText path);
ZOLF_API KSBool PDFolderIsValid(CosObj obj);
ZOLF_API PDFolder PDFolderGetParent(PDFolder folder);
ZOLF_API PDFolder PDFolderGetFirstChild(PDFolder folder);
ZOLF_API PDFolder PDFolderGetNext(PDFolder folder);
ZOLF_API int32_t PDFolderGetID(PDFolder folder);
// Sets `name` to the folder's name; kErrBadParameter for a null text.
ZOLF_API void PDFolderGetName(PDFolder folder, KSText name);
ZOLF_API KSBool PDFolderGetModDate(PDFolder folder, KSTimeRec* date);
// Moves the folder below `parent`, unless a child there has its name; a folder cannot move below
// itself (kErrBadParameter).
ZOLF_API void PDFolderMove(PDFolder folder, PDFolder parent);
// Renames the folder; a sibling of that name, the folder itself in another case too, raises
// kErrFileExists.
ZOLF_API void PDFolderSetName(PDFolder folder, KSText name);
// Sets `path` to "/A/B/", or "/" for the root.
ZOLF_API void PDFolderGetPath(PDFolder folder, KSText path);
ZOLF_API void PDFolderSetModDate(PDFolder folder, const KSTimeRec* date);
ZOLF_API void PDFolderSetCreationDate(PDFolder folder, const KSTimeRec* date);
// Sets `desc` from /Desc, and tells whether there is one.
ZOLF_API KSBool PDFolderGetDesc(PDFolder folder, KSText desc);
// Sets /Desc (an empty text removes it) and removes /RichDesc.
ZOLF_API void PDFolderSetDesc(PDFolder folder, KSText desc);
ZOLF_API KSBool PDFolderGetCreationDate(PDFolder folder, KSTimeRec* date);
// Sets `rich` to /RichDesc while it agrees with /Desc, else to rich text made from /Desc.
ZOLF_API KSBool PDFolderGetRichDesc(PDFolder folder, KSText rich);
// Sets /RichDesc and, to its plain text, /Desc.
ZOLF_API void PDFolderSetRichDesc(PDFolder folder, KSText rich);

// The formatting that new rich text gets; getting answers whether the collection has one.
ZOLF_API void PDCollectionSetInitialTextFormat(PDCollection collection, KSCab format);
ZOLF_API KSBool PDCollectionGetInitialTextFormat(PDCollection collection, KSCab format);
ZOLF_API void PDCollectionRemoveInitialTextFormat(PDCollection collection);

// The "FileAttachment" file system reaches embedded files, also those of embedded documents, by
// path. These entries are reached through function tables only: "RaroRudu" ...
enum {
  kPDFileAttachmentPathGetOpenParamsSelector = 421,
  kPDFileAttachmentPathGetNumLevelsSelector = 422,
  kPDDocAcquireEmbeddedFilePathSelector = 423,
  kPDFileAttachmentPathGetContainerSelector = 430,
  kPDDocAcquireFileAttachmentRootFolderSelector = 432
};
// ... and "PDModel".
enum { kPDDocAcquireFileAttachmentPathSelector = 644 };

// More "RaroRudu" entries on embedded files and portfolios.
enum {
  kPDCollectionSetInitialDocumentSelector = 334,
  kPDCollectionGetInitialDocumentSelector = 335,
  kPDCollectionSetViewSelector = 350,
  kPDCollectionGetViewSelector = 351,
  kPDDocSwapPortfolioMarkSelector = 390,
  kPDDocGetPortfolioMarkSelector = 391,
  kPDDocGetContainingPortfolioSelector = 415,
  kPDFileAttachmentIteratorNewSelector = 416,
  kPDFileAttachmentIteratorDestroySelector = 417,
  kPDFileAttachmentIteratorHasMoreSelector = 418,
  kPDFileAttachmentIteratorGetPathSelector = 419,
  kPDFileAttachmentIteratorNextSelector = 420,
  kPDDocGetOutermostPortfolioSelector = 442,
  kPDCollectionIsHiddenSingleFileSelector = 531,
  kPDDocGetDisplayFilePathSelector = 532
};
// More "PDModel" entries.
enum {
  kPDCollectionSetViewDataSelector = 604,
  kPDCollectionRemoveFolderSelector = 613,
  kPDFileAttachmentPathGetFileSpecSelector = 645,
  kPDFileAttachmentPathGetFolderSelector = 646
};
// Walks a document's embedded files: flag 1 the EmbeddedFiles tree, 2 file attachment
// annotations, 0 both.
typedef struct _t_PDFileAttachmentIterator* PDFileAttachmentIterator;
typedef PDFileAttachmentIterator (*PDFileAttachmentIteratorNewProc)(PDDoc doc, int32_t flags);
typedef void (*PDFileAttachmentIteratorDestroyProc)(PDFileAttachmentIterator iterator);
typedef KSBool (*PDFileAttachmentIteratorHasMoreProc)(PDFileAttachmentIterator iterator);
typedef KSBool (*PDFileAttachmentIteratorGetPathProc)(PDFileAttachmentIterator iterator,
                                                      KSFileSys* fs, KSPathName* path);
typedef void (*PDFileAttachmentIteratorNextProc)(PDFileAttachmentIterator iterator);
// The file specification, or the portfolio folder, that a path names.
typedef KSBool (*PDFileAttachmentPathGetFileSpecProc)(KSFileSys fs, KSPathName path, CosObj* spec);
typedef KSBool (*PDFileAttachmentPathGetFolderProc)(KSFileSys fs, KSPathName path, CosObj* folder);
// Removes the folder at `path` with everything in it.
typedef void (*PDCollectionRemoveFolderProc)(PDCollection collection, KSText path);
typedef void (*PDCollectionSetViewDataProc)(PDCollection collection,
                                            const PDCollectionViewData* view);
// Setting answers the old mark; a set mark refuses paths inside the portfolio.
typedef uint16_t (*PDDocSwapPortfolioMarkProc)(PDDoc doc, uint16_t mark);
typedef uint16_t (*PDDocGetPortfolioMarkProc)(PDDoc doc);
typedef PDDoc (*PDDocGetContainingPortfolioProc)(PDDoc doc);
typedef PDDoc (*PDDocGetOutermostPortfolioProc)(PDDoc doc);
typedef KSBool (*PDCollectionIsHiddenSingleFileProc)(PDDoc doc);
typedef void (*PDDocGetDisplayFilePathProc)(PDDoc doc, KSText path);
// KSAtomNull removes the view name.
typedef void (*PDCollectionSetViewProc)(PDCollection collection, KSAtom view);
typedef KSAtom (*PDCollectionGetViewProc)(PDCollection collection);
typedef void (*PDCollectionSetInitialDocumentProc)(PDCollection collection, const char* key,
                                                   int32_t length);
// The key is a copy from KSmalloc.
typedef KSBool (*PDCollectionGetInitialDocumentProc)(PDCollection collection, char** key,
                                                     int32_t* length);
// Copies the parameters of a file path's level, from 0 at the root, by the record's own size.
typedef KSBool (*PDFileAttachmentPathGetOpenParamsProc)(KSFileSys fs, KSPathName path,
                                                        int32_t level,
                                                        PDFileAttachmentOpenParamsRec* params);
// The number of levels of a file path; 0 for a folder.
typedef int32_t (*PDFileAttachmentPathGetNumLevelsProc)(KSFileSys fs, KSPathName path);
// The path of the embedded file that `params` names in `doc`, also when `doc` is itself embedded.
typedef KSBool (*PDDocAcquireEmbeddedFilePathProc)(PDDoc doc,
                                                   const PDFileAttachmentOpenParamsRec* params,
                                                   KSFileSys* fs, KSPathName* path);
// The file that holds the item: the root file, or the embedded document one level up.
typedef KSBool (*PDFileAttachmentPathGetContainerProc)(KSFileSys fs, KSPathName path,
                                                       KSFileSys* container_fs,
                                                       KSPathName* container);
// The portfolio folder "/" of `doc`.
typedef KSBool (*PDDocAcquireFileAttachmentRootFolderProc)(PDDoc doc, KSFileSys* fs,
                                                           KSPathName* path);
// `relative` ("a.pdf", "/A/b.pdf", "../c/"; null for the root folder) against the root folder.
typedef KSBool (*PDDocAcquireFileAttachmentPathProc)(PDDoc doc, KSText relative, KSFileSys* fs,
                                                     KSPathName* path);

// Navigators: the player programs stored in a portfolio to present it ("RaroRudu").
enum {
  kPDNavigatorAddResourceSelector = 435,
  kPDNavigatorRemoveResourceSelector = 436,
  kPDNavigatorAddResourceQuietSelector = 437,
  kPDNavigatorRemoveResourceQuietSelector = 438,
  kNavDocCreateSelector = 439,
  kPDCollectionInstallNavigatorSelector = 440
};
// A navigator read from a navigator package (".nav") or a player movie (".qvb"), and its
// iterators. Each record begins with its table of operations, which raise as the library's
// functions do; the caller owns a record or iterator it is given and ends it with `destroy`.
// Texts, paths and streams that an operation gives are new and the caller's; strings are copies
// that the caller frees with KSfree.
typedef struct _t_NavDocRec* NavDocRec;
typedef struct _t_NavDocFieldIterator* NavDocFieldIterator;
typedef struct _t_NavDocResourceIterator* NavDocResourceIterator;
typedef struct _t_NavDocStringIterator* NavDocStringIterator;
// Four parts, most significant first; all 0 is no version.
typedef struct NavDocVersionRec {
  uint16_t part[4];
} NavDocVersionRec;
typedef struct NavDocFieldIteratorProcs {
  void (*destroy)(NavDocFieldIterator iterator);
  KSBool (*hasNext)(NavDocFieldIterator iterator);
  // The next initial field; its name stays the iterator's. All 0 when there is none.
  PDCollectionFieldRec (*next)(NavDocFieldIterator iterator);
} NavDocFieldIteratorProcs;
typedef struct NavDocResourceIteratorProcs {
  void (*destroy)(NavDocResourceIterator iterator);
  KSBool (*hasNext)(NavDocResourceIterator iterator);
  // The next resource's path, on the file system put in `fileSys`; null when there is none.
  KSPathName (*next)(NavDocResourceIterator iterator, KSFileSys* fileSys);
} NavDocResourceIteratorProcs;
typedef struct NavDocStringIteratorProcs {
  void (*destroy)(NavDocStringIterator iterator);
  KSBool (*hasNext)(NavDocStringIterator iterator);
  // The next string's id and text, in id order; two empty texts when there is none.
  void (*next)(NavDocStringIterator iterator, KSText* id, KSText* text);
} NavDocStringIteratorProcs;
struct _t_NavDocFieldIterator {
  const NavDocFieldIteratorProcs* procs;
};
struct _t_NavDocResourceIterator {
  const NavDocResourceIteratorProcs* procs;
};
struct _t_NavDocStringIterator {
  const NavDocStringIteratorProcs* procs;
};
typedef struct NavDocProcs {
  void (*destroy)(NavDocRec navigator);
  KSText (*getDescription)(NavDocRec navigator);
  KSText (*getCategory)(NavDocRec navigator);
  NavDocVersionRec (*getVersion)(NavDocRec navigator);
  NavDocVersionRec (*getAPIVersion)(NavDocRec navigator);
  char* (*getIconPath)(NavDocRec navigator);
  char* (*getModulePath)(NavDocRec navigator);
  int32_t (*getLoadAs)(NavDocRec navigator);  // 0 default, 1 module
  int32_t (*getSplitDirection)(NavDocRec navigator);
  int32_t (*getSplitPosition)(NavDocRec navigator);
  char* (*getLocale)(NavDocRec navigator);
  // Null for a navigator without an icon entry of its own; a missing entry raises.
  KSStm (*getIconStream)(NavDocRec navigator);
  KSStm (*getModuleStream)(NavDocRec navigator);
  KSPathName (*getRootFolder)(NavDocRec navigator, KSFileSys* fileSys);
  NavDocResourceIterator (*getResourceIterator)(NavDocRec navigator);
  NavDocStringIterator (*getStringIterator)(NavDocRec navigator);
  NavDocFieldIterator (*getFieldIterator)(NavDocRec navigator);
  // The path of the resource so named, or null for none.
  KSPathName (*getResourcePath)(NavDocRec navigator, KSText name, KSFileSys* fileSys);
  // Hold the package open between them; they pair, and do nothing for a player movie.
  void (*acquirePackage)(NavDocRec navigator);
  void (*releasePackage)(NavDocRec navigator);
} NavDocProcs;
struct _t_NavDocRec {
  const NavDocProcs* procs;
  KSFileSys fileSys;  // with `path`: the navigator's file
  KSPathName path;
  KSText name;
  const char* id;  // UTF-8
};
// How a resource's stream is made, as CosNewStream64 takes it. Without parameters all are 0.
typedef struct PDNavigatorResourceParams {
  uint64_t size;  // at least sizeof(PDNavigatorResourceParams), 56
  int64_t start;
  uint16_t decoded;
  CosObj attributes;
  CosObj encodeParams;
  int64_t length;
  uint16_t allowReference;
  uint8_t replace;  // 0: a name that exists raises kErrFileExists
} PDNavigatorResourceParams;
// Puts the bytes of `source` under `name` in the navigator's /Resources, raising the version as
// navigators need and telling kPDCollectionResourceDidChange; the quiet form does neither.
typedef void (*PDNavigatorAddResourceProc)(CosObj navigator, KSText name, KSStm source,
                                           const PDNavigatorResourceParams* params);
// Takes `name` out of the navigator's /Resources; the quiet form tells nobody.
typedef void (*PDNavigatorRemoveResourceProc)(CosObj navigator, KSText name);
// Copies a navigator into the document's portfolio, with its strings, fields, split and
// resources, and shows the portfolio through it.
typedef void (*PDCollectionInstallNavigatorProc)(PDDoc doc, NavDocRec navigator);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_ATTACHMENTS_H_
