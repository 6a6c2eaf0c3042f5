// Each thread's filters by name, and the chains that a stream's dictionary makes of them
// (ISO 32000-1, 7.4).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "io/streams/stream.h"

namespace zolf {

// Puts a filter over `base`; null if the parameters are unusable. `encoded_length` is that of
// `base`, or 0 when it is not known.
using CosFilterOpener = StmPtr (*)(StmPtr base, CosValue params, uint64_t encoded_length);

struct CosFilterRec {
  KSAtom name;
  CosFilterOpener decode;
  CosFilterOpener encode;
};

// The standard filters are there from the start, also under their abbreviations. Registering
// raises if the name is taken.
const CosFilterRec* CosRegisterFilter(const CosFilterRec* filter);
bool CosUnregisterFilter(KSAtom name);
// Null for an unknown name.
const CosFilterRec* CosFindFilter(KSAtom name);

enum class FilterDirection { kDecode, kEncode };

// `filters` is a name or an array of them, and `params` matches it; anything else leaves `base` as
// it is. Raises for a filter that is unknown or cannot be opened.
StmPtr CosBuildFilterChain(StmPtr base, CosValue filters, CosValue params,
                           FilterDirection direction, uint64_t encoded_length = 0);

// Decodes by the dictionary's /Filter, /DecodeParms or /DP, and /Length. An inline image may
// abbreviate the first to /F.
enum class FilterKeys { kFull, kAbbreviated };
StmPtr CosOpenDecodeChain(StmPtr encoded, CosDict dict, FilterKeys keys = FilterKeys::kFull);
// The same for an external file, by /FFilter and /FDecodeParms.
StmPtr CosOpenExternalDecodeChain(StmPtr encoded, CosDict dict);

}  // namespace zolf
