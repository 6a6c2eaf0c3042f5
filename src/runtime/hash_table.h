// The hash table that plug-ins get through the "RaroRudu" table. Keys and values have fixed sizes
// and are copied in; the buckets never grow, because a plug-in sees the order of a walk. The
// library's own code uses HashMap.
#pragma once

#include "zolf/base.h"

namespace zolf {

class KSHashTable;

using KSHashProc = uint16_t (*)(const void* key, uint16_t key_size, uint16_t bucket_count);
using KSHashEqualProc = KSBool (*)(const void* key, const void* record_key, uint16_t key_size);
using KSHashEnumProc = KSBool (*)(void* client_data, void* key, void* value);

// Null procedures select the two defaults below.
KSHashTable* KSHashTableNew(uint16_t bucket_count, uint16_t key_size, uint16_t value_size,
                            KSHashProc hash, KSHashEqualProc equal);
void KSHashTableDestroy(KSHashTable* table);

// Does not look for an equal key. A null key or value is stored as zeros.
void KSHashTableAdd(KSHashTable* table, const void* key, const void* value);
// The address of the value, which stays until the record is removed; null when there is none.
void* KSHashTableFind(KSHashTable* table, const void* key);
KSBool KSHashTableRemove(KSHashTable* table, const void* key);
// Bucket by bucket: a bucket's first record, then its others from the newest.
void KSHashTableEnum(KSHashTable* table, KSHashEnumProc proc, void* client_data);

uint16_t KSHashTableHashKey(const void* key, uint16_t key_size, uint16_t bucket_count);
KSBool KSHashTableKeysEqual(const void* key, const void* record_key, uint16_t key_size);

}  // namespace zolf
