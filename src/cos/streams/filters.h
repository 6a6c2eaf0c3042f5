// Each thread's filters by name, and the chains that a stream's dictionary makes of them
// (ISO 32000-1, 7.4).
#pragma once

#include <cstdint>
#include <functional>

#include "cos/objects/views.h"
#include "io/streams/stream.h"
#include "runtime/hook.h"

namespace zolf {

// What a filter may know of its data beyond its parameters. A chain tells the length to its first
// filter and the image's size to its last.
struct CosFilterContext {
  uint64_t encoded_length = 0;  // of the filter's source; 0 when it is not known
  // The columns and rows of the image that the decoded data are; 0 when they are not known.
  uint32_t image_width = 0;
  uint32_t image_height = 0;
  // The document whose crypt filters a Crypt filter may name; none for data of no document.
  CosDoc doc = nullptr;
  // The stream whose data these are; null for data of no stream object, such as an inline image.
  CosObj stream = kCosNullObj;
};

// Told of data that decoded whole though a check on the way failed, which reading lets pass, so
// that the document can keep a note of the damage. `stream` is as in CosFilterContext.
inline Hook<void(CosDoc doc, CosObj stream, KSErrorCode code)> kept_damaged_data_hook;

// What a Flate decoder calls when only the check value of the data is wrong; nothing for data of
// no document.
std::function<void()> ReportWrongFlateCheck(CosDoc doc, CosObj stream);

// Puts a filter over `base`; null if the parameters are unusable.
using CosFilterOpener = StmPtr (*)(StmPtr base, CosValue params, const CosFilterContext& context);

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
                           FilterDirection direction, const CosFilterContext& context = {});

// Decodes by the dictionary's /Filter, /DecodeParms or /DP, /Length, and an image's /Width and
// /Height. An inline image may abbreviate these to /F, /W and /H. `stream` is the stream whose
// dictionary it is, if any.
enum class FilterKeys { kFull, kAbbreviated };
StmPtr CosOpenDecodeChain(StmPtr encoded, CosDict dict, FilterKeys keys = FilterKeys::kFull,
                          CosObj stream = kCosNullObj);
// The same for an external file, by /FFilter and /FDecodeParms.
StmPtr CosOpenExternalDecodeChain(StmPtr encoded, CosDict dict, CosObj stream = kCosNullObj);

// The crypt filter that the parameters of a /Crypt entry name: Identity for none. Raises
// kErrBadParameter when they are neither a name nor a dictionary with /Name.
KSAtom CosCryptFilterNamed(CosValue params);

}  // namespace zolf
