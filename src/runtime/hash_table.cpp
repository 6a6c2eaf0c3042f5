#include "runtime/hash_table.h"

#include <cstring>

#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf {

class KSHashTable : public KSAlloc {
 public:
  using Record = Block<uint8_t>;  // the key, padded to 8 bytes, then the value
  using Bucket = Vector<Record>;

  Bucket& BucketOf(const void* key) {
    return buckets[hash(key, key_size, static_cast<uint16_t>(buckets.size())) % buckets.size()];
  }

  // Only an answer of exactly 1 matches here; the last found record takes any non-zero answer.
  Bucket::iterator Find(Bucket& bucket, const void* key) const {
    return std::ranges::find_if(
        bucket, [&](const Record& record) { return equal(key, record.get(), key_size) == 1; });
  }

  size_t value_offset() const { return (size_t{key_size} + 7) / 8 * 8; }

  Vector<Bucket> buckets;
  uint16_t key_size = 0;
  uint16_t value_size = 0;
  KSHashProc hash = nullptr;
  KSHashEqualProc equal = nullptr;
  uint8_t* last_found = nullptr;
};

namespace {

// Like the other containers, an operation on a null table is reported and does nothing.
bool Present(const KSHashTable* table) {
  if (!table) KSAssertFailed(__FILE__, __LINE__, "table != NULL");
  return table != nullptr;
}

}  // namespace

KSHashTable* KSHashTableNew(uint16_t bucket_count, uint16_t key_size, uint16_t value_size,
                            KSHashProc hash, KSHashEqualProc equal) {
  Require(bucket_count > 0);
  auto table = std::make_unique<KSHashTable>();
  table->buckets.resize(bucket_count);
  table->key_size = key_size;
  table->value_size = value_size;
  table->hash = hash ? hash : KSHashTableHashKey;
  table->equal = equal ? equal : KSHashTableKeysEqual;
  return table.release();
}

void KSHashTableDestroy(KSHashTable* table) { delete table; }

void KSHashTableAdd(KSHashTable* table, const void* key, const void* value) {
  if (!Present(table)) return;
  KSHashTable::Record record(
      static_cast<uint8_t*>(KScallocOrRaise(1, table->value_offset() + table->value_size)));
  if (key) std::memcpy(record.get(), key, table->key_size);
  if (value) std::memcpy(record.get() + table->value_offset(), value, table->value_size);
  KSHashTable::Bucket& bucket = table->BucketOf(record.get());
  bucket.insert(bucket.empty() ? bucket.begin() : bucket.begin() + 1, std::move(record));
}

void* KSHashTableFind(KSHashTable* table, const void* key) {
  if (!Present(table)) return nullptr;
  if (!table->last_found || !table->equal(key, table->last_found, table->key_size)) {
    KSHashTable::Bucket& bucket = table->BucketOf(key);
    const auto found = table->Find(bucket, key);
    if (found == bucket.end()) return nullptr;
    table->last_found = found->get();
  }
  return table->last_found + table->value_offset();
}

KSBool KSHashTableRemove(KSHashTable* table, const void* key) {
  if (!Present(table)) return false;
  table->last_found = nullptr;
  KSHashTable::Bucket& bucket = table->BucketOf(key);
  const auto found = table->Find(bucket, key);
  if (found == bucket.end()) return false;
  bucket.erase(found);
  return true;
}

void KSHashTableEnum(KSHashTable* table, KSHashEnumProc proc, void* client_data) {
  if (!Present(table) || !proc) return;
  for (const KSHashTable::Bucket& bucket : table->buckets) {
    for (const KSHashTable::Record& record : bucket) {
      if (!proc(client_data, record.get(), record.get() + table->value_offset())) return;
    }
  }
}

uint16_t KSHashTableHashKey(const void* key, uint16_t key_size, uint16_t bucket_count) {
  uint32_t hash = 0;
  for (const uint8_t byte : ByteSpan(static_cast<const uint8_t*>(key), key ? key_size : 0)) {
    hash = (byte + 32 * hash) % bucket_count;
  }
  return static_cast<uint16_t>(hash);
}

KSBool KSHashTableKeysEqual(const void* key, const void* record_key, uint16_t key_size) {
  return !key || std::memcmp(key, record_key, key_size) == 0;
}

}  // namespace zolf
