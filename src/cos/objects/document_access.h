// What upper code may ask of a Cos document beyond zolf/cos_doc.h. Each raises kErrBadParameter
// for a null document.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/cos_doc.h"

namespace zolf {

// The owner's pointer; the document layer keeps its PDDoc here.
void* CosDocGetClientData(CosDoc doc);
void CosDocSetClientData(CosDoc doc, void* data);
// Unlike the document's address, this is never used again on the thread.
uint32_t CosDocGetSerial(CosDoc doc);
// What upper folders keep with the document; torn down when it closes.
SlotSet& CosDocSlots(CosDoc doc);

bool CosDocIsDirty(CosDoc doc);
void CosDocMarkDirty(CosDoc doc, bool dirty);
// Grows with every change to any object, except while a save runs.
uint64_t CosDocChangeCounter(CosDoc doc);

// From now on, changing or destroying the object, or anything direct inside it, is counted. This
// lets an index over some objects learn cheaply that it is out of date.
void CosObjWatch(CosObj obj);
uint64_t CosDocWatchedChanges(CosDoc doc);

// Copies nothing and returns false unless the document has both identifiers.
bool CosDocCopyID(CosDoc doc, String& instance, String& permanent);
void CosDocSetID(CosDoc doc, std::string_view instance, std::string_view permanent);
// Takes the identifiers as the file has them.
void CosDocSetIDAsRead(CosDoc doc, std::string_view instance, std::string_view permanent);
// The same from the trailer's /ID, if that is an array.
void CosDocSetIDFromArray(CosDoc doc, CosObj id);
bool CosDocPermanentIDChanged(CosDoc doc);

// Whether the trailers of the next save carry a checksum, which needs PDF 2.0.
bool CosDocGetTrailerChecksum(CosDoc doc);
void CosDocSetTrailerChecksum(CosDoc doc, bool checksum);

// The encryption of the document's file, as a CosCryptParams.
void* CosDocGetCryptData(CosDoc doc);
// Puts a record of the caller's in its place.
void CosDocSetCryptData(CosDoc doc, void* data);

bool CosDocHasWeakReferences(CosDoc doc);
// The bytes that count against the storage limit.
uint32_t CosDocGetStorageUsed(CosDoc doc);
// Makes the temporary file that takes what exceeds the limit, if there is none yet.
KSFile CosDocGetCacheFile(CosDoc doc);

// Null if no object has that number in the file.
CosObj CosDocGetObjByIDInTable(CosDoc doc, uint32_t number);
// By the index that CosObjGetObjNum gives, which need not be the number in the file.
CosObj CosDocGetIndirectByNumber(CosDoc doc, uint32_t index);
// Counts the indirect objects, read or not.
uint64_t CosDocCollectObjCount(CosDoc doc);
// The size of the document's numbering, once every object of its file is known: one past its
// highest object number, objects that will take a number on saving included.
uint64_t CosDocGetObjNumCount(CosDoc doc);

}  // namespace zolf
