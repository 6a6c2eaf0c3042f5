/*
 * Reads an image stream's samples as rows, and describes its still encoded bytes for ports that
 * can take those. CosImageProducer::Open uses the JPEG decoder directly, possibly at a reduced
 * size, when the last filter is DCT, and the stream's whole filter chain otherwise; in both cases
 * StreamRows cuts the decoded bytes into rows. FilterList finds that last filter and runs the ones
 * before it. DecodedSampleSize and OpenJpeg apply the same rule for a JPEG whose size differs from
 * the dictionary's, and have to stay in step.
 */
#include "render/images/stream_producer.h"

#include "codecs/jpeg/decode_filter.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "render/images/image_cache.h"
#include "render/resources/portable_value.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Cuts a decoded stream into rows of row_bytes_ each. Rows must be asked for in ascending order,
// since the stream is never rewound. A returned pointer is good only until the next call.
class StreamRows final : public vexel::ImageRows {
 public:
  StreamRows(PDDoc doc, StmPtr data, int width, int height, size_t row_bytes)
      : ImageRows(width, height), doc_(doc), data_(std::move(data)), row_bytes_(row_bytes) {}

  const uint8_t* Row(int y) override {
    // Rows that the caller passes over are still decoded away: with 300 bytes a row, going from
    // next_row_ 2 to row 5 skips 900 bytes.
    if (y != next_row_) data_->Skip(uint64_t{row_bytes_} * (y - next_row_));
    next_row_ = y + 1;
    // A row that lies whole in the stream's window is handed out without a copy, so the window's
    // bytes have to stay in place after Consume until the next read.
    if (const ByteSpan window = data_->Window(); window.size() >= row_bytes_) {
      data_->Consume(row_bytes_);
      return window.data();
    }
    row_.clear();
    if (data_->ReadAll(row_, row_bytes_) == row_bytes_) return row_.data();
    // Passing errors are raised, so that they are not mistaken for bad data. Any other shortfall
    // is logged and ends the rows with null.
    if (IsPassingError(data_->error())) Raise(data_->error());
    LogShortImageData(doc_);
    return nullptr;
  }

 private:
  const PDDoc doc_;
  const StmPtr data_;
  const size_t row_bytes_;
  int next_row_ = 0;
  Bytes row_;  // for a row that lies across the stream's windows
};

// A stream's filters and their parameters, each of which may be a single value or an array.
class FilterList {
 public:
  // The data of a stream with an F entry lies in an external file, whose filters have keys of
  // their own. The index last_ is 0 for a single name and also for no filter at all, where the
  // name test in EndsInJpeg fails, and -1 for an empty array.
  explicit FilterList(CosStream stream) : stream_(stream) {
    const bool external = stream.Has(atoms::F);
    names_ = stream.Get(external ? atoms::FFilter : atoms::Filter);
    params_ = external ? stream.Get(atoms::FDecodeParms)
                       : stream.Find(atoms::DecodeParms).value_or(stream.Get(atoms::DP));
    last_ = names_.IsArray() ? CosArray(names_).size() - 1 : 0;
  }

  CosValue names() const { return names_; }
  CosValue params() const { return params_; }

  bool EndsInJpeg() const {
    if (last_ < 0 || last_ >= limits::kFiltersPerStream) return false;
    const CosValue name = Element(names_, last_);
    return name.IsName(atoms::DCTDecode) || name.IsName(atoms::DCT);
  }

  // Null when the data does not begin as a JPEG image does.
  StmPtr OpenJpeg(int reduction, DCTDecodeInfo& info) const {
    // Only the filters before the last are chained here, so that the JPEG decoder can be given the
    // reduction and report its header in `info`. For [ASCII85Decode DCTDecode], last_ is 1 and the
    // loop runs once. Call this only when EndsInJpeg() holds, which also bounds the loop.
    StmPtr data = CosStreamOpenInternal(stream_, kCosOpenUnfiltered);
    for (int i = 0; i < last_; ++i) {
      data = CosBuildFilterChain(std::move(data), Element(names_, i), Element(params_, i),
                                 FilterDirection::kDecode, {.doc = stream_.Doc()});
    }
    const int transform = CosDict(Element(params_, last_))
                              .FindInt(atoms::ColorTransform)
                              .value_or(DCTDecodeParams::kTransformNotGiven);
    return DCTDecodeStmOpen(std::move(data), {.color_transform = transform, .reduction = reduction},
                            &info);
  }

 private:
  // A value that is no array answers for every index, so a lone parameter dictionary goes to each
  // filter of a longer list.
  static CosValue Element(CosValue list, int index) {
    return list.IsArray() ? CosArray(list)[index] : list;
  }

  CosStream stream_;
  CosValue names_, params_;
  int last_;
};

// Rounds up, so that a partial block at the edge still counts: 101 halved 3 times is (101 + 7) >>
// 3 = 13, not 12. The row length of a reduced JPEG rests on this.
int Halved(int size, int times) { return (size + (1 << times) - 1) >> times; }

// A single value stands for an array of one.
Ref<vexel::ValueArray> AsPortableArray(CosValue value) {
  const auto array = MakeRef<vexel::ValueArray>();
  if (value && !value.IsArray()) array->items.push_back(ToPortableValue(value));
  for (const CosValue element : CosArray(value)) array->items.push_back(ToPortableValue(element));
  return array;
}

// Builds the dictionary that goes with the undecoded bytes. The colour space comes from `info`,
// already resolved, and not from the stream's own entry.
Ref<const vexel::ValueDict> DescribeEncoding(CosStream stream, const vexel::ImageInfo& info) {
  using DictRef = Ref<const vexel::ValueDict>;
  const auto bounds = MakeRef<vexel::ValueDict>();
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{
           {"xMin", 0}, {"yMin", 0}, {"xMax", info.width}, {"yMax", info.height}}) {
    bounds->Set(key, static_cast<double>(value));
  }
  const auto image = MakeRef<vexel::ValueDict>();
  for (const KSAtom key :
       {atoms::Width, atoms::Height, atoms::BitsPerComponent, atoms::Decode, atoms::Interpolate}) {
    const bool applies = key != atoms::BitsPerComponent || info.kind != vexel::ImageKind::kStencil;
    if (applies && stream.Has(key)) image->Set(AtomName(key), ToPortableValue(stream.Get(key)));
  }
  if (info.color_space) image->Set("ColorSpace", Ref<const RefCounted>(info.color_space));

  const FilterList list(stream);
  const auto filters = AsPortableArray(list.names()), params = AsPortableArray(list.params());
  // Filters and parameters are matched by index, so both arrays get one length: missing parameters
  // become an empty dictionary, and surplus ones are cut off.
  params->items.resize(filters->items.size(), DictRef(MakeRef<vexel::ValueDict>()));

  const auto description = MakeRef<vexel::ValueDict>();
  description->Set("Bounds", DictRef(bounds));
  description->Set("Filter", Ref<const vexel::ValueArray>(filters));
  description->Set("DecodeParms", Ref<const vexel::ValueArray>(params));
  description->Set("ImageDict", DictRef(image));
  return description;
}

bool IsProgressiveJpeg(CosStream stream) {
  constexpr uint8_t kProgressive = 2;
  DCTDecodeInfo jpeg;
  const FilterList filters(stream);
  return filters.EndsInJpeg() && filters.OpenJpeg(0, jpeg) && jpeg.process == kProgressive;
}

}  // namespace

// For a dictionary of 100 x 50, a JPEG of 100 x 80 gives 100 x 50, and one of 120 x 80 gives 120 x
// 80. A JPEG with other components is left to the dictionary's size, as Open then reads it through
// the plain filter chain.
SampleSize DecodedSampleSize(CosStream stream, int width, int height, int bits_per_component,
                             int components) {
  const FilterList filters(stream);
  DCTDecodeInfo jpeg;
  if (bits_per_component != 8 || !filters.EndsInJpeg() || !filters.OpenJpeg(0, jpeg) ||
      jpeg.component_count != components)
    return {width, height};
  return {jpeg.width, jpeg.width == width ? height : jpeg.height};
}

void LogShortImageData(PDDoc doc) {
  constexpr uint32_t kMissingDataLogged = 0x02;
  if (doc->errors.ShouldReport(kMissingDataLogged))
    PDDocErrLogAdd(doc, kErrImageDataShort, nullptr);
}

CosImageProducer::CosImageProducer(PDDoc doc, CosStream stream, vexel::ImageInfo info)
    : doc_(doc), stream_(stream), info_(std::move(info)) {}

// Averaging the indices 0 and 4 would give entry 2, an unrelated colour, and averaged samples
// could move into or out of a colour key's range.
bool CosImageProducer::MayBeReduced() const {
  return info_.bits_per_component == 8 && info_.color_key.empty() &&
         (!info_.color_space || info_.color_space->family() != vexel::ColorFamily::kIndexed);
}

Ref<vexel::ImageRows> CosImageProducer::Open(const vexel::ImageRequest& request) const {
  const bool is_jpeg = info_.bits_per_component == 8 && FilterList(stream_).EndsInJpeg();
  int reduction = 0;
  // Halves only while the result still covers the request. For 1000 x 800 asked at 240 x 200, the
  // steps are 500 x 400 and 250 x 200; the next, 125 x 100, would be too small. kMaxReduction may
  // stop it earlier.
  while (is_jpeg && MayBeReduced() && reduction < DCTDecodeParams::kMaxReduction &&
         info_.width >> (reduction + 1) >= request.width &&
         info_.height >> (reduction + 1) >= request.height) {
    ++reduction;
  }
  // The decoder reduces only frames of a simple layout; others are decoded whole, and scaled.
  DCTDecodeInfo jpeg;
  if (reduction > 0 && !(FilterList(stream_).OpenJpeg(0, jpeg) && jpeg.reducible)) reduction = 0;
  // The reduction belongs to the key, because one stream gives rows of a different size at each
  // reduction.
  return OpenCachedRows({doc_, stream_, reduction}, info_, [&](bool) -> Ref<vexel::ImageRows> {
    if (Ref<vexel::ImageRows> rows = is_jpeg ? OpenJpeg(reduction) : nullptr) return rows;
    StmPtr data;
    const KSErrorCode error = Try([&] { data = CosStreamOpenInternal(stream_); });
    // The filters answer "out of memory" for data that they cannot even begin with.
    if (error) Raise(error == kErrNoMemory ? kErrBadImage : error);
    return MakeRef<StreamRows>(doc_, std::move(data), info_.width, info_.height,
                               info_.RowBytes(info_.width));
  });
}

// Null when the data does not have the dictionary's components.
Ref<vexel::ImageRows> CosImageProducer::OpenJpeg(int reduction) const {
  DCTDecodeInfo jpeg;
  StmPtr data = FilterList(stream_).OpenJpeg(reduction, jpeg);
  // Raised and not answered with null, since null makes Open try the whole filter chain.
  Require(data, kErrBadImage);
  if (jpeg.component_count != info_.SamplesPerPixel()) return nullptr;
  // Rows of another width than the data's would come out sheared.
  const int width = Halved(jpeg.width, reduction);
  // With the dictionary's width, the dictionary's height counts even when the data has fewer rows;
  // the missing ones then come as null from StreamRows.
  const int height = Halved(jpeg.width == info_.width ? info_.height : jpeg.height, reduction);
  return MakeRef<StreamRows>(doc_, std::move(data), width, height, info_.RowBytes(width));
}

std::optional<vexel::EncodedImage> CosImageProducer::Encoded() const {
  return vexel::EncodedImage{DescribeEncoding(stream_, info_), stream_.ReadAll(kCosOpenUnfiltered),
                             IsProgressiveJpeg(stream_)};
}

}  // namespace zolf
