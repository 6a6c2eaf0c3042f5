// What upper code may ask about the file behind a Cos document, beyond zolf/cos_file.h. Each raises
// kErrBadParameter for a null document.
#pragma once

#include <cstdint>

#include "zolf/cos_file.h"

namespace zolf {

// What a repair may do beyond finding the objects and the trailer.
enum class RepairOption : uint16_t {
  kNone = 0,
  // Without a trailer, takes the last catalog; and gives up a stream whose /Length is wrong.
  kFindCatalogStrictly = 1,
  // Without a trailer, takes the last catalog.
  kFindCatalog = 2,
};

// A document with neither objects nor a file, to be given to CosDocSetFile and CosDocOpenFile. The
// caller closes it, also when those raise.
CosDoc CosDocNewInThreadTable();
// The file stays the caller's.
void CosDocSetFile(CosDoc doc, KSFile file);
// Has CosDocOpenFile read only the first-page cross-reference section of a linearized file. The end
// of the file is then left alone until an object that is not listed there is needed.
void CosDocOpenAtFirstPage(CosDoc doc, uint64_t section_offset);
// Reads the structure of the document's file. A null prefix means "%PDF-". After one failure, later
// calls go straight to the repair.
//
// The catalog of an encrypted file is not read, since that may take the key: call
// CosDocDeriveVersion once the key is set.
void CosDocOpenFile(CosDoc doc, const char* header_prefix, bool allow_repair, RepairOption option);
// The document goes on reading from another file that begins with the same bytes.
void CosDocReplaceFile(CosDoc doc, KSFile file);

// Null for a document that was made in memory and never saved.
KSFile CosDocGetFile(CosDoc doc);
KSBool CosDocHasFile(CosDoc doc);
// The number of bytes before "%PDF-".
uint64_t CosDocGetHeaderOffset(CosDoc doc);
// Whether the objects were found by scanning the file, so that only a full save is possible.
bool CosDocWasRebuilt(CosDoc doc);
// Whether the catalog had to be searched for as well.
bool CosDocIsRepaired(CosDoc doc);

// Lays the objects that automatic saves wrote to `update_file` over the document, as if they had
// been edited. False, with nothing changed, if it is not an update file. An encrypted document must
// have its key.
bool CosDocApplyUpdateFile(CosDoc doc, KSFile update_file);

// Whether a cross-reference section has a /CheckSum, and whether it is right.
enum CosChecksumState : int32_t {
  kCosChecksumNotReady = -2,
  kCosChecksumUnknown = -1,
  kCosChecksumAbsent = 1,
  kCosChecksumMatches = 2,
  kCosChecksumDiffers = 3,
};

// The state of the newest section.
int32_t CosDocGetChecksumState(CosDoc doc);
// Stores up to `capacity` states, newest first. True if there are sections and all of them match.
KSBool CosDocGetChecksumStates(CosDoc doc, uint32_t capacity, int32_t* states, uint32_t* count);
// Has saves write checksums if the file is PDF 2.0 and has a right one. Returns whether they will.
bool CosDocCheckTrailerChecksum(CosDoc doc);

struct CosModifiedObject {
  uint32_t number;
  uint16_t generation;
};

// The caller frees the lists with KSfree. An empty list is null.
struct CosDocModificationsRec {
  uint64_t revision_offset;  // in: where the revision ends, as CosDocEnumEOFs gives it
  CosModifiedObject* added;
  uint32_t added_count;
  CosModifiedObject* changed;
  uint32_t changed_count;
  CosModifiedObject* deleted;
  uint32_t deleted_count;
};

// Lists what later revisions and unsaved edits have done to the objects of a revision.
void CosDocCollectModifications(CosDoc doc, CosDocModificationsRec* modifications);

}  // namespace zolf
