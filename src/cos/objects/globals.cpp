#include "cos/objects/globals.h"

#include <algorithm>

#include "cos/objects/body_cache.h"
#include "cos/objects/document.h"
#include "runtime/error.h"
#include "runtime/startup_code.h"

namespace zolf {
namespace {

constexpr uint32_t kLeastShare = CosGlobals::kMiB;
constexpr uint32_t kLeastTotal = 256 * CosGlobals::kMiB;
constexpr uint32_t kGreatestTotal = 1024 * CosGlobals::kMiB;

void ApplyLimit(CosGlobals& globals) {
  globals.trim_threshold = globals.StorageLimit();
  globals.TrimIfOverLimit();
}

uint32_t TakeSlot(CosGlobals& globals) {
  Require(globals.open_documents < CosGlobals::kMaxDocuments, kErrDocTableFull);
  // Going round puts off the day when a closed document's handles designate another's objects.
  while (true) {
    const uint32_t slot = globals.next_slot;
    globals.next_slot = (slot + 1) % CosGlobals::kMaxDocuments;
    if (slot >= globals.documents.size() || globals.documents[slot] == nullptr) return slot;
  }
}

}  // namespace

CosGlobals::~CosGlobals() {
  // Bodies about to go are not worth sending to the cache.
  const ScopedValue busy(trimming, true);
  for (CosDoc doc : documents) {
    if (doc != nullptr) CosDocCloser()(doc);
  }
}

uint32_t CosGlobals::StorageLimit() const {
  return total_limit / document_share < open_documents ? total_limit
                                                       : open_documents * document_share;
}

void CosGlobals::Trim() {
  if (trimming) return;
  const ScopedValue busy(trimming, true);
  bool done = true;
  for (CosDoc doc : documents) {
    // Without a temporary file the work can go on, in more memory than was wished.
    if (doc != nullptr && doc->storage_used > 0) {
      Try([&] { done = BodyCache::Of(doc).Trim() && done; });
    }
  }
  // What could not be sent away now is not looked at again until more has come; a trim that ran
  // out of time goes on with the next growth.
  const uint64_t limit = StorageLimit();
  trim_threshold = done ? std::max(limit, storage_used + limit / 4) : limit;
}

CosDocPtr CosGlobalsNewDoc() {
  CosGlobals& globals = CosGetGlobals();
  const auto slot = static_cast<uint16_t>(TakeSlot(globals));
  if (slot >= globals.documents.size()) globals.documents.resize(slot + 1);
  CosDocPtr doc(new _t_CosDoc(globals, slot, globals.next_serial++));
  globals.documents[slot] = doc.get();
  ++globals.open_documents;
  ApplyLimit(globals);
  return doc;
}

void CosDocCloser::operator()(CosDoc doc) const noexcept {
  CosGlobals& globals = doc->globals;
  const uint16_t slot = doc->slot;
  {
    const ScopedValue no_trimming(globals.trimming, true);
    delete doc;
  }
  globals.documents[slot] = nullptr;
  --globals.open_documents;
  // The documents left share less room.
  ApplyLimit(globals);
}

ZOLF_STARTUP_CODE void CosGlobalsInit(CosFileSpecResolver resolver,
                                      CosExternalFilePermissionProc permission) {
  Require(resolver != nullptr || permission == nullptr, kErrInternal);
  CosGlobals& globals = CosGetGlobals();
  globals.resolve_file_spec = resolver;
  globals.permit_external_file = permission;
}

void CosSetMaxTotalStorage(uint32_t bytes) {
  CosGlobals& globals = CosGetGlobals();
  globals.total_limit = std::clamp(bytes, kLeastTotal, kGreatestTotal);
  ApplyLimit(globals);
}

void CosGetStorageFigures(uint32_t* used, uint32_t* limit, uint32_t* total_limit) {
  const CosGlobals& globals = CosGetGlobals();
  if (used) {
    uint64_t in_use = globals.storage_used;
    for (CosDoc doc : globals.documents) {
      if (doc != nullptr) in_use += doc->RecordBytes();
    }
    *used = static_cast<uint32_t>(std::min<uint64_t>(in_use, UINT32_MAX));
  }
  if (limit) *limit = globals.StorageLimit();
  if (total_limit) *total_limit = globals.total_limit;
}

void CosPurgeAllStorage() { CosGetGlobals().Trim(); }

void CosSetStringCryptProcs(CosStringCryptProc encrypt, CosStringCryptProc decrypt) {
  CosGlobals& globals = CosGetGlobals();
  globals.encrypt_string = encrypt;
  globals.decrypt_string = decrypt;
}

}  // namespace zolf

using namespace zolf;

void CosSetMaxDocStorage(int32_t bytes) {
  return Guard([&] {
    if (bytes < 0) return;
    CosGlobals& globals = CosGetGlobals();
    globals.document_share =
        std::clamp(static_cast<uint32_t>(bytes), kLeastShare, globals.total_limit);
    ApplyLimit(globals);
  });
}

void CosSetExternalFilePermissionProc(CosExternalFilePermissionProc proc) {
  return Guard([&] { CosGetGlobals().permit_external_file = proc; });
}
