#include "cos/objects/document.h"

#include <algorithm>

#include "cos/objects/body_cache.h"
#include "cos/objects/lifetime.h"
#include "cos/objects/utilities.h"
#include "io/files/file_entries.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

using namespace zolf;

_t_CosDoc::_t_CosDoc(CosGlobals& owner, uint16_t slot_index, uint32_t serial_number)
    : globals(owner), slot(slot_index), serial(serial_number) {}

_t_CosDoc::~_t_CosDoc() {
  slots.Clear();
  backing.reset();
  auto_save.reset();
  collections.reset();
  encryption.reset();
  contents_pool.ReleaseAllLater();
  for (const BodyStore* store : {&indirect, &direct}) {
    for (uint32_t index = 1; index <= store->highest_index(); ++index) {
      FreeOwnMemory(this, store->At(index));
    }
  }
  globals.extended_names.ReleaseAll(names_used);
  globals.big_integers.ReleaseAll(integers_used);
}

CosBacking& _t_CosDoc::Backing() {
  if (!backing) backing = NewCosBacking(this);
  return *backing;
}

namespace zolf {
namespace {

constexpr uint32_t kFirstCryptFilterVersion = 4;
constexpr uint32_t kChecksumVersion = 0x20000;

CosCryptParams& CryptParams(CosDoc doc, CryptSide side) {
  return side == CryptSide::kNextSave ? Checked(doc).next_crypt : Checked(doc).Backing().crypt;
}

}  // namespace

_t_CosDoc& Checked(CosDoc doc) {
  Require(doc != nullptr);
  return *doc;
}

void* CosDocGetClientData(CosDoc doc) { return Checked(doc).client_data; }
void CosDocSetClientData(CosDoc doc, void* data) { Checked(doc).client_data = data; }
uint32_t CosDocGetSerial(CosDoc doc) { return Checked(doc).serial; }

SlotSet& CosDocSlots(CosDoc doc) { return Checked(doc).slots; }

bool CosDocIsDirty(CosDoc doc) { return Checked(doc).dirty_stamp > doc->saved_counter; }

void CosDocMarkDirty(CosDoc doc, bool dirty) {
  Checked(doc);
  doc->dirty_stamp = dirty ? doc->NextStamp() : 0;
}

uint64_t CosDocChangeCounter(CosDoc doc) { return Checked(doc).change_counter; }
uint64_t CosDocWatchedChanges(CosDoc doc) { return Checked(doc).watched_changes; }

bool CosDocCopyID(CosDoc doc, String& instance, String& permanent) {
  if (Checked(doc).instance_id.empty() || doc->permanent_id.empty()) return false;
  instance = doc->instance_id;
  permanent = doc->permanent_id;
  return true;
}

void CosDocSetID(CosDoc doc, std::string_view instance, std::string_view permanent) {
  // Either may be a view of the other's old value.
  String new_permanent(permanent);
  Checked(doc).instance_id = instance;
  doc->permanent_id = std::move(new_permanent);
}

void CosDocSetIDAsRead(CosDoc doc, std::string_view instance, std::string_view permanent) {
  CosDocSetID(doc, instance, permanent);
  doc->permanent_id_as_read = doc->permanent_id;
}

void CosDocSetIDFromArray(CosDoc doc, CosObj id) {
  const CosArray pair = id;
  if (pair)
    CosDocSetIDAsRead(doc, pair[1].AsString().value_or(""), pair[0].AsString().value_or(""));
}

bool CosDocPermanentIDChanged(CosDoc doc) {
  return Checked(doc).permanent_id != doc->permanent_id_as_read;
}

bool CosDocGetTrailerChecksum(CosDoc doc) { return Checked(doc).trailer_checksum; }

void CosDocSetTrailerChecksum(CosDoc doc, bool checksum) {
  Checked(doc).trailer_checksum = checksum;
  if (checksum) CosDocRaiseVersion(doc, kChecksumVersion);
}

void* CosDocGetCryptData(CosDoc doc) {
  return Checked(doc).crypt_data_override ? *doc->crypt_data_override : &doc->Backing().crypt;
}

void CosDocSetCryptData(CosDoc doc, void* data) { Checked(doc).crypt_data_override = data; }

void CosDocGetDefaultCryptFilters(CosDoc doc, KSAtom* stream_filter, KSAtom* string_filter,
                                  uint32_t* version, CryptSide side) {
  const CosCryptParams& params = CryptParams(doc, side);
  if (stream_filter) *stream_filter = params.stream_filter;
  if (string_filter) *string_filter = params.string_filter;
  if (version) *version = params.version;
}

void CosDocSetDefaultCryptFilters(CosDoc doc, KSAtom stream_filter, KSAtom string_filter,
                                  uint32_t version, CryptSide side) {
  CosCryptParams& params = CryptParams(doc, side);
  params.stream_filter = stream_filter;
  params.string_filter = string_filter;
  params.version = version;
}

bool CosDocStringsUseCryptFilter(CosDoc doc, CryptSide side) {
  const CosCryptParams& params = CryptParams(doc, side);
  return params.version >= kFirstCryptFilterVersion && params.version <= INT32_MAX &&
         params.string_filter != KSAtomNull;
}

bool CosDocHasWeakReferences(CosDoc doc) { return Checked(doc).has_weak_references; }

uint32_t CosDocGetStorageUsed(CosDoc doc) {
  return static_cast<uint32_t>(std::min<uint64_t>(Checked(doc).StorageInUse(), UINT32_MAX));
}

KSFile CosDocGetCacheFile(CosDoc doc) { return BodyCache::Of(&Checked(doc)).CacheFile(); }

}  // namespace zolf

CosDoc CosDocCreate(uint32_t flags) {
  return Guard([&] {
    CosDocPtr doc = CosGlobalsNewDoc();
    const KSErrorCode code = Try([&] {
      doc->root = CosDict::New(doc.get(), {{atoms::Type, CosValue::Name(atoms::Catalog)}},
                               CosKind::kIndirect);
      if (flags & kCosDocCreateInfoDict) doc->info = CosDict::New(doc.get(), CosKind::kIndirect);
    });
    if (code != kNoError) {
      LogHandledError(code, __FILE_NAME__, __LINE__);
      Raise(code);
    }
    CosDocMarkDirty(doc.get(), false);
    return doc.release();
  });
}

void CosDocClose(CosDoc doc) {
  return Guard([&] {
    Require(Checked(doc).enumerations.empty(), kErrInvalidObject);
    CosDocCloser()(doc);
    KSRamFileSysTrimSpillFile();
  });
}

CosObj CosDocGetRoot(CosDoc doc) {
  return Guard([&] { return Checked(doc).root; });
}

CosObj CosDocGetInfoDict(CosDoc doc) {
  return Guard([&] { return Checked(doc).info; });
}

void CosDocSetInfoDict(CosDoc doc, CosObj info) {
  return Guard([&] { Checked(doc).info = info; });
}

KSBool CosDocGetID(CosDoc doc, const char** instance, const char** permanent,
                   int32_t* instance_length, int32_t* permanent_length) {
  return Guard([&] {
    if (Checked(doc).instance_id.empty() && doc->permanent_id.empty()) return false;
    if (instance) *instance = doc->instance_id.data();
    if (permanent) *permanent = doc->permanent_id.data();
    if (instance_length) *instance_length = static_cast<int32_t>(doc->instance_id.size());
    if (permanent_length) *permanent_length = static_cast<int32_t>(doc->permanent_id.size());
    return true;
  });
}

void CosDocSetDirty(CosDoc doc, KSBool dirty) {
  return Guard([&] { CosDocMarkDirty(doc, dirty); });
}
