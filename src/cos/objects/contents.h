// The memory of strings, arrays and dictionaries: one block each, counted against the storage
// limit. None of this trims, and all of it needs contents that are in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cos/objects/body_access.h"
#include "cos/objects/stream_body.h"

namespace zolf {

// The bytes of the block that hold members, and so are worth keeping.
size_t UsedBytes(const CosBody& body);
// The bytes that the block counts against the storage limit: none for pinned bytes, which stay.
size_t AccountedSize(const CosBody& body);

// Gives the record a block for exactly `capacity` members, with those that it has.
void SetCapacity(CosDoc doc, CosBody& body, uint32_t capacity);
// Makes room for `size` members, growing by half at least.
void Reserve(CosDoc doc, CosBody& body, uint64_t size);
// Frees the block, and leaves the size and capacity as they are.
void FreeBlock(CosDoc doc, CosBody& body) noexcept;
// Keeps a string's bytes where they are for the rest of its life.
void Pin(Stored string);

// A large dictionary's block ends in a hash index of its entries.
inline constexpr uint32_t kLeastIndexedCapacity = 32;
DictEntry* FindIndexedEntry(const CosBody& dict, uint32_t key);
void RebuildIndex(const CosBody& dict);

// Also finds a key whose value has been removed.
inline DictEntry* FindEntry(const CosBody& dict, uint32_t key) {
  if (dict.capacity >= kLeastIndexedCapacity) return FindIndexedEntry(dict, key);
  for (DictEntry& entry : dict.entries()) {
    if (entry.key() == key) return &entry;
  }
  return nullptr;
}

// Adds the key with a null value if it is not there.
DictEntry& FindOrAddEntry(CosDoc doc, CosBody& dict, uint32_t key);
// The same for a key that FindEntry has just not found.
DictEntry& AddEntry(CosDoc doc, CosBody& dict, uint32_t key);

// Calls `visit(CosObj)` for each member of an array or dictionary, or a stream's dictionary.
template <typename Visit>
void ForEachMember(const CosBody& body, Visit visit) {
  if (body.type == kCosArray) {
    for (const CosObj element : body.elements()) visit(element);
  } else if (body.type == kCosDict) {
    for (const DictEntry& entry : body.entries()) visit(CosObj{entry.value});
  } else if (body.type == kCosStream) {
    visit(body.stream->dict);
  }
}

}  // namespace zolf
