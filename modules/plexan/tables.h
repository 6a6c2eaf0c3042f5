// The library's procedures as the port library reaches them: through the function tables that its
// start entry is handed, by selector, and nothing else.
#pragma once

#include <string>

#include "zolf/cos.h"
#include "zolf/display_tree.h"
#include "zolf/document.h"
#include "zolf/hft.h"
#include "zolf/stream.h"

namespace plexan {

// The record that the start entry is handed: ten tables, then their ten versions.
enum TableIndex {
  kSupportTable,
  kCosTable,
  kCoreTable,
  kSysFontTable,
  kModelTable,
  kExtraTable,
  kContentWriteTable,
  kContentReadTable,
  kContentPrivateTable,
  kPrivateTable,
  kTableCount
};
struct TableRecord {
  HFT tables[kTableCount];
  uint32_t versions[kTableCount];
};
static_assert(sizeof(TableRecord) == 120);

// The tables and the answers about the tree, from start to stop.
struct Library {
  TableRecord record;
  const VexelDisplayTreeProcs* tree;
};
extern Library library;

template <typename Proc>
Proc Entry(TableIndex table, int selector) {
  return reinterpret_cast<Proc>(library.record.tables[table][selector]);
}

// The few procedures that the port calls.
[[noreturn]] inline void Raise(KSErrorCode code) {
  Entry<void (*)(KSErrorCode)>(kCoreTable, 1)(code);
  __builtin_unreachable();
}
inline CosObj NewInteger(CosDoc doc, int32_t value) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 7)(doc, false, value);
}
inline CosObj NewDouble(CosDoc doc, double value) {
  return Entry<CosObj (*)(CosDoc, KSBool, double)>(kCosTable, 104)(doc, false, value);
}
inline CosObj NewBoolean(CosDoc doc, bool value) {
  return Entry<CosObj (*)(CosDoc, KSBool, KSBool)>(kCosTable, 9)(doc, false, value);
}
inline CosObj NewName(CosDoc doc, const char* text) {
  return Entry<CosObj (*)(CosDoc, KSBool, const char*)>(kCosTable, 95)(doc, false, text);
}
inline CosObj NewArray(CosDoc doc, bool indirect = false) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 12)(doc, indirect, 0);
}
inline CosObj NewDict(CosDoc doc, bool indirect = false) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 13)(doc, indirect, 0);
}
inline void Put(CosObj dict, const char* key, CosObj value) {
  Entry<void (*)(CosObj, const char*, CosObj)>(kCosTable, 87)(dict, key, value);
}
inline CosObj Get(CosObj dict, const char* key) {
  return Entry<CosObj (*)(CosObj, const char*)>(kCosTable, 85)(dict, key);
}
inline void Append(CosObj array, CosObj value) {
  const int32_t length = Entry<int32_t (*)(CosObj)>(kCosTable, 29)(array);
  Entry<void (*)(CosObj, int32_t, CosObj)>(kCosTable, 27)(array, length, value);
}
inline void PutArray(CosObj array, int32_t index, CosObj value) {
  Entry<void (*)(CosObj, int32_t, CosObj)>(kCosTable, 26)(array, index, value);
}
inline int32_t ObjType(CosObj obj) { return Entry<int32_t (*)(CosObj)>(kCosTable, 2)(obj); }
// An indirect stream of the bytes, encoded by the filter that `attributes` names (or none).
CosObj NewStream(CosDoc doc, const std::string& bytes, CosObj attributes);
CosObj NewNull();

}  // namespace plexan
