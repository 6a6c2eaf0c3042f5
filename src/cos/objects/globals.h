// Each thread's share of the object layer: its open documents and their storage limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/cipher.h"
#include "cos/objects/value_table.h"
#include "runtime/containers.h"
#include "runtime/thread.h"
#include "zolf/cos_doc.h"

namespace zolf {

// Turns a file specification into a path, which the caller releases, or leaves it null.
using CosFileSpecResolver = void (*)(CosObj spec, KSFileSys* file_sys, KSPathName* path);

struct CosGlobals {
  static constexpr Layer kLayer = Layer::kCos;
  static constexpr uint32_t kMaxDocuments = 4096;
  static constexpr uint32_t kMiB = 1024 * 1024;

  CosGlobals() = default;
  CosGlobals(const CosGlobals&) = delete;
  CosGlobals& operator=(const CosGlobals&) = delete;
  // Closes the documents that are still open.
  ~CosGlobals();

  // Call only where no contents are in use but those of held records.
  void TrimIfOverLimit() {
    if (storage_used > trim_threshold) Trim();
  }
  void Trim();
  uint32_t StorageLimit() const;

  // By slot, below kMaxDocuments; it grows as slots are first taken, and a slot past its end is
  // empty, so a thread that opens a few documents holds a few slots.
  Vector<CosDoc> documents;
  uint32_t open_documents = 0;
  uint32_t next_slot = 0;
  uint32_t next_serial = 1;

  ValueTable<String, std::string_view> extended_names;
  // For each run-time atom by number from kFirstRunTimeAtom, the index in `extended_names` where
  // its text was last found, or kNoKeyHint. A hint only: checked against the text before use.
  static constexpr uint32_t kNoKeyHint = UINT32_MAX;
  Vector<uint32_t> atom_key_hints;
  ValueTable<int64_t, int64_t> big_integers;

  uint32_t document_share = 30 * kMiB;
  uint32_t total_limit = 512 * kMiB;
  uint64_t storage_used = 0;  // by contents; the figures add the documents' records
  uint64_t trim_threshold = 0;
  bool trimming = false;

  int load_depth = 0;
  int filter_depth = 0;

  CosFileSpecResolver resolve_file_spec = nullptr;
  CosExternalFilePermissionProc permit_external_file = nullptr;
  CosStringCryptProc encrypt_string = nullptr;
  CosStringCryptProc decrypt_string = nullptr;
};

// Every look-up of an object comes through here, so the usual case makes no call.
inline CosGlobals& CosGetGlobals() {
  CosGlobals* globals =
      current_thread ? current_thread->globals->slots.Find<CosGlobals>() : nullptr;
  return globals ? *globals : ThreadSlot<CosGlobals>();
}

// Null for an empty slot.
inline CosDoc CosGlobalsGetDoc(uint32_t slot) {
  const Vector<CosDoc>& documents = CosGetGlobals().documents;
  return slot < documents.size() ? documents[slot] : nullptr;
}

// Says how the external files of streams are found, and who may refuse them. Without a permission
// procedure all are refused.
void CosGlobalsInit(CosFileSpecResolver resolver, CosExternalFilePermissionProc permission);

// The ceiling for all the thread's documents together, kept within 256 MiB and 1 GiB.
void CosSetMaxTotalStorage(uint32_t bytes);
// Any output may be null.
void CosGetStorageFigures(uint32_t* used, uint32_t* limit, uint32_t* total_limit);
// Has every document send the contents that it has not used lately to its cache file.
void CosPurgeAllStorage();

}  // namespace zolf
