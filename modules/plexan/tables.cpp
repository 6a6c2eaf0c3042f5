/*
 * Builds Cos objects through entries picked from the host's function tables by table and index,
 * each cast to the signature spelled out at the call.
 */
#include "tables.h"

namespace plexan {

Library library{};

CosObj NewNull() { return 0; }  // the null object is all zero bits

CosObj NewStream(CosDoc doc, const std::string& bytes, CosObj attributes) {
  const auto open = Entry<KSStm (*)(const void*, uint32_t)>(kSupportTable, 41);
  const auto close = Entry<int32_t (*)(KSStm)>(kSupportTable, 45);
  const auto make =
      Entry<CosObj (*)(CosDoc, KSBool, KSStm, int64_t, KSBool, CosObj, CosObj, int64_t, KSBool)>(
          kCosTable, 101);
  // Checked before the cast below, which would otherwise cut a longer size to its low 32 bits.
  if (bytes.size() > UINT32_MAX) Raise(kErrNoMemory);
  const KSStm source = open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Its destructor runs after the return expression is evaluated, so the source stays open
  // throughout the call to make.
  struct Closer {
    int32_t (*close)(KSStm);
    KSStm stm;
    ~Closer() { close(stm); }
  } closer{close, source};
  return make(doc, true, source, 0, true, attributes, 0, static_cast<int64_t>(bytes.size()), false);
}

}  // namespace plexan
