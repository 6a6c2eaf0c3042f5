#include "cos/writing/stream_data.h"

#include <algorithm>

#include "codecs/flate/flate.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Shorter data does not pay for the filter's name.
constexpr size_t kShortestCompressed = 20;

// /Filter and /DecodeParms each hold one value or an array of them.
Vector<CosValue> ListOf(CosValue value) {
  if (const CosArray array = value.AsArray()) return {array.begin(), array.end()};
  return value.IsNull() ? Vector<CosValue>() : Vector<CosValue>{value};
}

CosValue Unbound(CosDoc doc, CosValue value) {
  return cos_handle::IsDirectStored(value) ? CosValue(CosObjCopy(value, doc, false)) : value;
}

// Puts the layers from `first` up to `last` of the list that `from` has under `key` into `to`.
// A list of two or more stays a list, though its elements be null.
void PutLayers(CosDict from, CosDict to, KSAtom key, size_t first, size_t last) {
  const CosValue value = from.Get(key);
  Vector<CosValue> list = ListOf(value);
  list.resize(last);
  list.erase(list.begin(), list.begin() + first);
  if (value.IsNull() || list.empty() || (list.size() == 1 && list.front().IsNull())) {
    return to.Remove(key);
  }
  CosDoc doc = to.Doc();
  if (list.size() == 1) return to.Put(key, Unbound(doc, list.front()));
  const CosArray array = CosArray::New(doc);
  for (CosValue element : list) array.Append(Unbound(doc, element));
  to.Put(key, array);
}

bool IsLzw(CosValue filter) { return filter.IsName(atoms::LZWDecode); }

// A JPEG 2000 codestream may hold the colour space and depth that the image's dictionary leaves
// out, and a crypt layer is the security handler's: data decoded through either would lose its
// meaning.
bool KeepsMeaningWhenDecoded(CosValue filter) {
  return !filter.IsName(atoms::JPXDecode) && !filter.IsName(atoms::Crypt);
}

struct Plan {
  size_t layers = 0;
  size_t layers_to_remove = 0;
  bool removes_lzw = false;
  bool may_add_flate = false;
};

// Parameters that do not fit the filters that a conversion takes off refuse the save before any
// data is read. Without /DecodeParms every filter has its defaults.
void CheckLayerParams(CosValue filter, CosValue params, size_t ascii85_layers, bool converts_lzw) {
  if (params.IsNull()) return;
  const CosArray filters = filter.AsArray();
  const CosArray list = params.AsArray();
  if (filters && filters.size() > 1) {
    if (ascii85_layers > 0) Require(list && list.size() == filters.size(), kErrArrayBounds);
    if (!converts_lzw) return;
    Require(list, kErrSyntaxExpectedArray);
    Require(list.size() == filters.size(), kErrUnexpectedArrayEnd);
    const size_t first = ascii85_layers;
    if (filters.size() - first >= 2 && IsLzw(filters[first])) {
      Require(list[first].IsNull() || list[first].IsDict(), kErrSyntaxExpectedDict);
    }
    return;
  }
  if (!converts_lzw) return;
  // A one-element array takes its parameters in either form.
  if (filters && list) {
    Require(list.size() == 1, kErrUnexpectedArrayEnd);
    params = list[0];
  }
  Require(params.IsNull() || params.IsDict(), kErrSyntaxExpectedDict);
}

Plan MakePlan(CosStream stream, CosDocSaveFlags flags) {
  const CosValue filter = stream.Get(atoms::Filter);
  Plan plan;
  plan.may_add_flate = (flags & kCosSaveAddFlate) && CosStreamMayCompress(stream) &&
                       !stream.HasName(atoms::Type, atoms::Metadata);
  if (filter.IsNull()) return plan;
  if (filter.IsName(atoms::FlateDecode)) return {.layers = 1};

  const Vector<CosValue> filters = ListOf(filter);
  plan.layers = filters.size();
  if (!(flags & kCosSaveKeepASCII85) && !filters.empty() &&
      filters.front().IsName(atoms::ASCII85Decode)) {
    plan.layers_to_remove = 1;
  }
  // LZW data is converted on what remains once the ASCII85 layer is off: the layers up to the LZW
  // one are decoded and the layers after it stay, so that no image is decoded; an LZW layer that
  // was the last is replaced by Flate.
  const size_t first = plan.layers_to_remove;
  const auto lzw = std::find_if(filters.begin() + first, filters.end(), IsLzw);
  const bool converts_lzw = !(flags & kCosSaveKeepLZW) && lzw != filters.end();
  CheckLayerParams(filter, stream.Get(atoms::DecodeParms), first, converts_lzw);
  if (converts_lzw && std::all_of(filters.begin(), lzw, KeepsMeaningWhenDecoded)) {
    plan.layers_to_remove = lzw - filters.begin() + 1;
    plan.removes_lzw = plan.layers_to_remove == filters.size();
  }
  return plan;
}

// Leaves the data alone and returns false if the layers cannot be decoded without an error.
bool DecodeLeadingLayers(CosStream stream, size_t count, Bytes& data) {
  const CosDict layers = CosDict::New(stream.Doc());
  ScopeExit discard([&] { CosObjDestroy(layers); });
  Bytes decoded;
  const KSErrorCode code = Try([&] {
    PutLayers(stream, layers, atoms::Filter, 0, count);
    PutLayers(stream, layers, atoms::DecodeParms, 0, count);
    layers.Put(atoms::Length,
               CosValue::Int(static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX))));
    // The last filter of the whole chain may need the image's size.
    if (count == ListOf(stream.Get(atoms::Filter)).size()) {
      for (const KSAtom side : {atoms::Width, atoms::Height}) {
        if (const auto value = stream.Find(side)) layers.Put(side, Unbound(layers.Doc(), *value));
      }
    }
    const StmPtr reader = CosOpenDecodeChain(OpenMemoryReader(data), layers);
    reader->ReadAll(decoded, limits::kWholeStreamBytes);
    Require(reader->AtEnd(), kErrTooComplex);
    reader->RaiseIfFailed();
  });
  Require(code != kErrNoMemory, code);
  if (code == kNoError) data = std::move(decoded);
  return code == kNoError;
}

}  // namespace

void FilterChange::ApplyTo(CosDict dict) const {
  if (layers_removed > 0) {
    const size_t layers = ListOf(dict.Get(atoms::Filter)).size();
    PutLayers(dict, dict, atoms::Filter, layers_removed, layers);
    PutLayers(dict, dict, atoms::DecodeParms, layers_removed, layers);
  }
  if (flate_added) {
    dict.PutName(atoms::Filter, atoms::FlateDecode);
    dict.Remove(atoms::DecodeParms);
  }
}

bool WantsConversion(CosStream stream, CosDocSaveFlags flags) {
  const Plan plan = MakePlan(stream, flags);
  return plan.layers_to_remove > 0 || (plan.layers == 0 && plan.may_add_flate);
}

FilterChange ConvertStreamData(CosStream stream, CosDocSaveFlags flags, Deflater& deflater,
                               Bytes& data) {
  const Plan plan = MakePlan(stream, flags);
  if (plan.layers_to_remove > 0 && !DecodeLeadingLayers(stream, plan.layers_to_remove, data)) {
    return {};
  }
  FilterChange change{.layers_removed = static_cast<uint32_t>(plan.layers_to_remove)};
  const bool wants_flate =
      plan.removes_lzw || (plan.may_add_flate && data.size() >= kShortestCompressed);
  if (plan.layers_to_remove < plan.layers || !wants_flate) return change;

  Bytes compressed;
  deflater.Deflate(data, compressed);
  change.flate_added = plan.removes_lzw || compressed.size() < data.size();
  if (change.flate_added) data = std::move(compressed);
  return change;
}

Bytes ReadEncodedData(CosStream stream) {
  const StmPtr reader = CosStreamOpenInternal(stream, kCosOpenOwnUnfiltered);
  Bytes data;
  reader->ReadAll(data);
  reader->RaiseIfFailed();
  return data;
}

Bytes EncryptStreamData(CosCipher& cipher, FileObjNumAndGen id, CosDict dict, ByteSpan data) {
  if (std::optional<Bytes> whole = cipher.EncryptData(id, dict, data)) return std::move(*whole);
  Bytes encrypted;
  StmPtr writer = cipher.OpenEncrypter(id, dict, OpenMemoryWriter(encrypted));
  writer->Write(data);
  RaiseIfError(writer.Close());
  return encrypted;
}

}  // namespace zolf
