/*
 * Turns the filter entries of a stream's dictionary into streams stacked on one another, so that
 * reading the last pulls the data through the others. The openers come from a registry that each
 * thread has for itself, filled with the standard filters when it is made. The decode functions
 * gather a context from the dictionary, CosBuildFilterChain narrows it for each filter, and
 * OpenFilter looks up the name and puts the filter on top. The crypt functions only find out which
 * crypt filter a stream names.
 */
#include "cos/streams/filters.h"

#include <algorithm>

#include "cos/objects/body_access.h"
#include "cos/objects/names.h"
#include "cos/streams/standard_filters.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

struct FilterRegistry {
  static constexpr Layer kLayer = Layer::kCos;

  FilterRegistry() {
    for (const StandardFilter& standard : StandardFilters()) {
      for (const KSAtom name : {standard.name, standard.abbreviation}) {
        // The abbreviation gets a record of its own, whose name is the abbreviation. The empty
        // atom marks a filter without one and must not become a key.
        if (name != atoms::kEmpty) filters[name] = {name, standard.decode, standard.encode};
      }
    }
  }

  // CosFindFilter and CosRegisterFilter hand out pointers into this map, so such a pointer is of
  // no use once its name is unregistered.
  HashMap<KSAtom, CosFilterRec> filters;
};

StmPtr OpenFilter(StmPtr base, CosValue name, CosValue params, FilterDirection direction,
                  const CosFilterContext& context) {
  const CosFilterRec* filter =
      CosFindFilter(FindAtom(ExpectName(name).Text()).value_or(KSAtomNull));
  const bool decode = direction == FilterDirection::kDecode;
  // A filter may be registered for one direction only. A null opener counts like an unknown name,
  // and the error tells which direction was asked for.
  const CosFilterOpener open = !filter ? nullptr : decode ? filter->decode : filter->encode;
  Require(open != nullptr, decode ? kErrNoDecodeFilter : kErrNoEncodeFilter);
  StmPtr opened = open(std::move(base), params, context);
  // An opener that returns null is reported as a lack of memory. One that knows a better reason
  // has to raise it itself, as DecodeDct and EncodeRunLength do.
  Require(opened, kErrNoMemory);
  return opened;
}

// A missing or negative length becomes 0, which the context takes as not known.
uint64_t DeclaredLength(CosDict dict) {
  return std::max<int64_t>(dict.FindInt64(atoms::Length).value_or(0), 0);
}

// 0 when it is missing or no size at all.
uint32_t ImageSide(CosDict dict, KSAtom key, KSAtom abbreviation, FilterKeys keys) {
  std::optional<int64_t> side = dict.FindInt64(key);
  if (!side && keys == FilterKeys::kAbbreviated) side = dict.FindInt64(abbreviation);
  // An empty optional compares less than any number, so a missing side fails the first test. A
  // side of 4294967296 fails the second and gives 0 too, instead of being cut to 32 bits.
  return side > 0 && side <= UINT32_MAX ? static_cast<uint32_t>(*side) : 0;
}

}  // namespace

// The registry keeps a copy, and the result points to that copy, not to the caller's record. Only
// the calling thread sees the new filter.
const CosFilterRec* CosRegisterFilter(const CosFilterRec* filter) {
  Require(filter != nullptr && filter->name != atoms::kEmpty, kErrUnknownFilterClass2);
  const auto [entry, is_new] = ThreadSlot<FilterRegistry>().filters.emplace(filter->name, *filter);
  Require(is_new, kErrDuplicateFilter);
  return &entry->second;
}

// Removes just the one key: taking out FlateDecode leaves Fl in place.
bool CosUnregisterFilter(KSAtom name) { return ThreadSlot<FilterRegistry>().filters.erase(name); }

const CosFilterRec* CosFindFilter(KSAtom name) {
  const auto& filters = ThreadSlot<FilterRegistry>().filters;
  const auto found = filters.find(name);
  return found == filters.end() ? nullptr : &found->second;
}

// The first filter lies directly on `base`. With [ASCII85Decode FlateDecode], ASCII85 reads the
// base and Flate reads what ASCII85 gives; when encoding, what is written passes Flate first and
// ASCII85 last.
StmPtr CosBuildFilterChain(StmPtr base, CosValue filters, CosValue params,
                           FilterDirection direction, const CosFilterContext& context) {
  // A filter's parameters can name a stream, whose own can name the first again.
  int& depth = CosGetGlobals().filter_depth;
  const ScopedValue nested(depth, depth + 1);
  const int32_t count = filters.IsName() ? 1 : CosArray(filters).size();
  Require(depth <= limits::kFilterNesting && count <= limits::kFiltersPerStream, kErrTooComplex);
  // With one filter, files mix the single and the array form freely.
  if (count > 1 && params && !params.IsArray()) RaiseExpected(kCosArray);

  for (int32_t i = 0; i < count; ++i) {
    CosFilterContext own = context;
    const CosValue name = filters.IsName() ? filters : CosArray(filters)[i];
    // The declared length measures what the first filter reads. How much a filter passes on to the
    // next is not known.
    if (i > 0) own.encoded_length = 0;
    // These two count their source in 32 bits and cannot simply read it to its end.
    if (own.encoded_length > INT32_MAX) {
      Require(!name.IsName(atoms::JBIG2Decode) && !name.IsName(atoms::Crypt), kErrFileTooBig);
      own.encoded_length = 0;
    }
    // Only the last filter yields the image itself. A single filter is first and last at once and
    // keeps both the length and the size.
    if (i < count - 1) own.image_width = own.image_height = 0;
    base = OpenFilter(std::move(base), name, params.IsArray() ? CosArray(params)[i] : params,
                      direction, own);
  }
  return base;
}

std::function<void()> ReportWrongFlateCheck(CosDoc doc, CosObj stream) {
  if (!doc) return {};
  return [doc, stream] { kept_damaged_data_hook(doc, stream, kErrFlateFilter); };
}

StmPtr CosOpenDecodeChain(StmPtr encoded, CosDict dict, FilterKeys keys, CosObj stream) {
  CosValue filters = dict.Get(atoms::Filter);
  // In the dictionary of a stream object /F names an external file, so it may stand for /Filter
  // only where the caller allows abbreviations.
  if (!filters && keys == FilterKeys::kAbbreviated) filters = dict.Get(atoms::F);
  if (!filters) return encoded;
  const CosValue params = dict.Find(atoms::DecodeParms).value_or(dict.Get(atoms::DP));
  const CosFilterContext context = {
      .encoded_length = DeclaredLength(dict),
      .image_width = ImageSide(dict, atoms::Width, atoms::W, keys),
      .image_height = ImageSide(dict, atoms::Height, atoms::H, keys),
      .doc = dict.Doc(),
      .stream = stream,
  };
  return CosBuildFilterChain(std::move(encoded), filters, params, FilterDirection::kDecode,
                             context);
}

StmPtr CosOpenExternalDecodeChain(StmPtr encoded, CosDict dict, CosObj stream) {
  // /Length counts the stream's own bytes, not the file's (ISO 32000-1, Table 5).
  const CosFilterContext context = {
      .image_width = ImageSide(dict, atoms::Width, atoms::W, FilterKeys::kFull),
      .image_height = ImageSide(dict, atoms::Height, atoms::H, FilterKeys::kFull),
      .doc = dict.Doc(),
      .stream = stream,
  };
  return CosBuildFilterChain(std::move(encoded), dict.Get(atoms::FFilter),
                             dict.Get(atoms::FDecodeParms), FilterDirection::kDecode, context);
}

KSAtom CosStreamGetCryptFilter(CosObj stream) {
  const CosDict dict = stream;
  const CosArray filters = dict.Find(atoms::Filter).value_or(dict.Get(atoms::F));
  const CosArray params = dict.Get(atoms::DecodeParms);
  const int32_t count = filters.IsName() ? 1 : filters.size();
  for (int32_t i = 0; i < count; ++i) {
    if (!filters.IsName(atoms::Crypt) && !filters[i].IsName(atoms::Crypt)) continue;
    // When the parameters are no array, the view still holds their handle, so a lone dictionary is
    // passed on as it is.
    return CosCryptFilterNamed(params ? params[i] : CosValue(params));
  }
  // No Crypt filter at all, which differs from a Crypt filter without parameters: that one gives
  // Identity.
  return KSAtomNull;
}

KSAtom CosCryptFilterNamed(CosValue params) {
  // Without parameters the name has its default (ISO 32000-1, Table 14). Parameters that name
  // no filter must not let the stream fall back to the document's.
  if (params.IsNull()) return atoms::Identity;
  // A dictionary gives its /Name, and a bare name stands for itself. A number, or a dictionary
  // without /Name, leaves this empty and raises below.
  const std::optional<KSAtom> name =
      params.IsDict() ? CosDict(params).FindName(atoms::Name) : params.AsName();
  Require(name.has_value(), kErrBadParameter);
  return *name;
}

}  // namespace zolf
