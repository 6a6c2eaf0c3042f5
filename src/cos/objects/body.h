// The record behind every stored object, and the store that holds a document's records.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "cos/objects/handle.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

struct StreamBody;

// One entry of a dictionary. Removing it leaves the key with a null value, which keeps the other
// entries in their places and the key's weak mark alive.
struct [[gnu::packed, gnu::aligned(4)]] DictEntry {
  static constexpr uint32_t kWeakBit = 0x80000000;

  // A predefined atom, or else an extended name even if the text has an atom: one word per text.
  uint32_t key() const { return marked_key & ~kWeakBit; }
  bool weak() const { return (marked_key & kWeakBit) != 0; }

  uint32_t marked_key;
  CosObj value;
};

// Records never move. What `contents` points to does: it grows, and it may be sent to the cache
// file whenever any object is made or read, unless the record is held.
struct CosBody {
  // Values of `type` beside the Cos types.
  static constexpr uint8_t kFree = 14;
  static constexpr uint8_t kUnread = 15;  // an indirect object that is still in the file

  enum Flag : uint16_t {
    kHex = 1 << 0,           // a string is saved in hexadecimal form
    kCompressible = 1 << 1,  // may go into an object stream
    kSaveMark = 1 << 2,      // a save reports where it put the object
    kObjectStream = 1 << 3,
    kXrefStream = 1 << 4,
    kHasWeak = 1 << 5,       // a container has, or had, weak members
    kWatched = 1 << 6,       // changes are counted in the document's watched_changes
    kLoading = 1 << 7,       // being read from the file
    kCached = 1 << 8,        // the contents are in the cache file
    kPinned = 1 << 9,        // a string's bytes were handed out, so they stay in memory
    kRecent = 1 << 10,       // used since the cache last looked for contents to send away
    kPooled = 1 << 11,       // the contents are a block of the document's ContentsPool
    kDataPending = 1 << 12,  // a worker is still making a stream's encoded bytes
  };

  bool Has(Flag flag) const { return (flags & flag) != 0; }
  void Set(Flag flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
  bool HasContents() const { return type >= kCosString && type <= kCosArray; }

  // Only for a record of that type whose contents are in memory.
  std::string_view bytes() const { return {size ? static_cast<const char*>(contents) : "", size}; }
  std::span<CosObj> elements() const { return {static_cast<CosObj*>(contents), size}; }
  std::span<DictEntry> entries() const { return {static_cast<DictEntry*>(contents), size}; }

  union {
    int64_t integer = 0;  // also a boolean, or a name's word
    double real;
    void* contents;  // of a string, an array or a dictionary
    StreamBody* stream;
    uint64_t cache_position;
  };
  uint32_t size = 0;
  uint32_t capacity = 0;
  union {
    CosObj container = kCosNullObj;  // of a direct object
    uint64_t change_stamp;           // of an indirect one; 0 while it is as the file has it
  };
  uint32_t collection = 0;  // one more than the index of its object collection; 0 for none
  uint32_t holds = 0;
  uint16_t tag = 0;  // a handle is live while its tag equals this
  uint16_t flags = 0;
  uint8_t type = kFree;
  uint8_t digits = 0;  // significant digits of a real
};

// Records by index. Index 0 is never used, and the index freed last is the first to be reused.
class BodyStore {
 public:
  BodyStore();
  BodyStore(const BodyStore&) = delete;
  BodyStore& operator=(const BodyStore&) = delete;
  ~BodyStore();

  uint32_t highest_index() const { return highest_; }
  uint32_t live_count() const { return live_; }
  CosBody& At(uint32_t index) const { return pages_[index / kPageSize]->bodies[index % kPageSize]; }

  // Null for a stale handle.
  CosBody* Find(CosObj obj) const {
    const uint32_t index = cos_handle::Index(obj);
    if (index == 0 || index > highest_) return nullptr;
    CosBody& body = At(index);
    return body.tag == cos_handle::Tag(obj) && body.type != CosBody::kFree ? &body : nullptr;
  }

  // The index of a blank record of that type.
  uint32_t Allocate(uint8_t type);
  // The record must have no contents left.
  void Free(uint32_t index) noexcept;

 private:
  static constexpr uint32_t kPageSize = 256;

  struct Page : KSAlloc {
    CosBody bodies[kPageSize];
  };

  Vector<std::unique_ptr<Page>> pages_;
  uint32_t highest_ = 0;
  uint32_t live_ = 0;
  uint32_t first_free_ = 0;  // free records are chained through `size`
};

}  // namespace zolf
