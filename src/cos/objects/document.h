// The record behind a CosDoc, for the code under cos/. Upper code needs only document_access.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "cos/objects/backing.h"
#include "cos/objects/body.h"
#include "cos/objects/contents_pool.h"
#include "cos/objects/document_access.h"
#include "cos/objects/version.h"
#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "runtime/slots.h"

namespace zolf {

class BodyCache;
struct CosGlobals;

// Something that a document owns for a folder above this one.
struct CosDocPart : KSAlloc {
  virtual ~CosDocPart() = default;
};

// A running CosObjEnum. Over an array, it takes a copy of the rest of the elements if they move.
struct CosEnumeration {
  CosObj container = kCosNullObj;
  uint32_t next = 0;
  bool detached = false;
  Vector<CosObj> rest;
};

}  // namespace zolf

struct _t_CosDoc : zolf::KSAlloc {
  static constexpr uint64_t kDirectRecordBytes = 112;
  static constexpr uint64_t kIndirectRecordBytes = 120;

  _t_CosDoc(zolf::CosGlobals& owner, uint16_t slot_index, uint32_t serial_number);
  ~_t_CosDoc();

  // Made on first use.
  zolf::CosBacking& Backing();

  zolf::BodyStore& StoreOf(CosObj obj) {
    return obj & zolf::cos_handle::kIndirectBit ? indirect : direct;
  }
  // The handle of the record at `index`, which must not be free.
  CosObj HandleAt(uint32_t index, bool is_indirect) const {
    const zolf::BodyStore& store = is_indirect ? indirect : direct;
    return zolf::cos_handle::MakeStored(slot, index, store.At(index).tag, is_indirect);
  }
  // What the document counts against the storage limits: its contents and each record in memory.
  // Records never leave memory, so only their contents decide when a trim is due.
  uint64_t RecordBytes() const {
    return kDirectRecordBytes * direct.live_count() + kIndirectRecordBytes * indirect.live_count();
  }
  uint64_t StorageInUse() const { return storage_used + RecordBytes(); }

  // The stamp for a change made now. A save's own changes do not advance it.
  uint64_t NextStamp() { return saving ? change_counter : ++change_counter; }

  // Before the records, so that it outlives them.
  zolf::ContentsPool contents_pool;
  // While objects are read from the file, their contents come from contents_pool.
  bool pool_contents = false;
  zolf::BodyStore indirect;
  zolf::BodyStore direct;
  zolf::CosGlobals& globals;
  const uint16_t slot;
  const uint32_t serial;
  void* client_data = nullptr;

  // The trailer.
  CosObj root = zolf::kCosNullObj;
  CosObj info = zolf::kCosNullObj;
  zolf::String instance_id;
  zolf::String permanent_id;
  zolf::String permanent_id_as_read;
  bool trailer_checksum = false;
  zolf::PdfVersion version = {1, 6, 0};
  zolf::PdfVersion file_version;
  // The file is the temporary one that a new document is first written to: no file was read.
  bool on_first_file = false;

  // The document is dirty while dirty_stamp > saved_counter.
  uint64_t change_counter = 1;
  uint64_t dirty_stamp = 0;
  uint64_t saved_counter = 0;  // change_counter at the end of the last save
  uint64_t watched_changes = 0;
  bool saving = false;

  // Reading and saving. The parts are destroyed before the objects, which they must not free.
  int32_t last_open_error = 0;
  std::unique_ptr<zolf::CosBacking> backing;
  std::unique_ptr<zolf::CosDocPart> auto_save;
  std::unique_ptr<zolf::CosDocPart> collections;
  std::unique_ptr<zolf::CosDocPart> encryption;
  zolf::CosCryptParams next_crypt;
  std::optional<void*> crypt_data_override;

  // The core's own bookkeeping.
  zolf::CosObjMap<uint32_t> acquired;                     // only counts above 0
  zolf::CosObjMap<zolf::Vector<uint32_t>> weak_elements;  // each array's, ascending
  bool has_weak_references = false;
  zolf::Vector<zolf::CosEnumeration*> enumerations;
  zolf::Vector<bool> names_used;  // by index in the thread's tables
  zolf::Vector<bool> integers_used;
  uint64_t storage_used = 0;  // by contents that could go to the cache file
  std::unique_ptr<zolf::BodyCache> cache;
  // Streams whose bytes workers may still be making, oldest first; some may be settled or gone.
  zolf::Vector<CosObj> pending_streams;
  // What upper folders keep with the document, cleared before anything else goes.
  zolf::SlotSet slots;
};

namespace zolf {

// Raises kErrBadParameter for null.
_t_CosDoc& Checked(CosDoc doc);

// Closes a document unless it is released.
struct CosDocCloser {
  void operator()(CosDoc doc) const noexcept;
};
using CosDocPtr = std::unique_ptr<_t_CosDoc, CosDocCloser>;

// A document without any object, in a free slot of the thread's table.
CosDocPtr CosGlobalsNewDoc();

}  // namespace zolf
