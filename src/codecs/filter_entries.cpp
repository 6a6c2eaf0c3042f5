/*
 * Offers the stream filters through plain handles and size-tagged records. An entry point checks
 * the caller's records, translates them into the codec's own parameter types and opens the filter
 * through OpenOver, which settles who owns the stream below; a decoder with an info record also
 * fills it from what opening found. Bad records give a null handle before the stream is touched.
 * KSStmReencodeJPEG works differently: it decodes and encodes a whole image at once, by way of a
 * temporary file that removes itself after reading.
 */
#include "codecs/filter_entries.h"

#include <algorithm>

#include "codecs/ascii/simple_filters.h"
#include "codecs/flate/flate.h"
#include "codecs/jpeg/conversion_rules.h"
#include "codecs/jpeg/decode_filter.h"
#include "codecs/jpeg/encode_filter.h"
#include "codecs/jpx/filters.h"
#include "codecs/lzw/lzw.h"
#include "io/files/file.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

// Callers state a record's size and the code copies that many leading bytes, so these layouts are
// a contract. A changed size or a moved member would make existing callers' records read wrongly.
static_assert(sizeof(KSDCTDecodeParamsRec) == 16 && sizeof(KSDCTInfoRec) == 40);
static_assert(sizeof(KSJPXDecodeParamsRec) == 16 && sizeof(KSJPXInfoRec) == 112);
static_assert(sizeof(KSJPXColorSpecRec) == 88 && sizeof(KSJPXPaletteRec) == 32);
static_assert(sizeof(KSJPXEncodeParamsRec) == 80 && sizeof(KSDCTEncodeParamsRec) == 56);

constexpr uint8_t kApp0 = 0xE0;
constexpr std::string_view kJfifStart("JFIF\0", 5);
constexpr size_t kJfifLength = 14;
// Past the marker and the length, where a saved segment's data begin.
constexpr size_t kSegmentHeader = 4;
// The identifier with its zero byte takes five bytes and the version two, so the density unit is
// at 7, followed by two densities of two bytes each.
constexpr size_t kJfifUnitOffset = 7;

// The caller's own claim on `base` ends only once the filter stands.
template <class Open>
KSStm OpenOver(KSStm base, KSBool close_base, Open open) {
  // The filter gets a claim of its own. If opening fails, that claim goes and the caller still
  // holds an open `base`; if it succeeds without close_base, `base` stays open after the filter is
  // closed.
  StmPtr filter = open(StmPtr::Share(base));
  if (filter && close_base) base->Close();
  return filter.release();
}

template <class Record>
bool HasValidSize(const Record* record) {
  // A size above the known one is refused, which also bounds the copies in Widened and Store. Both
  // rely on this check having been made first.
  return record && record->size >= 1 && record->size <= sizeof *record;
}

// What a short record lacks reads as zero, and is not written.
template <class Record>
Record Widened(const Record& record) {
  Record full = {};
  std::memcpy(&full, &record, record.size);
  return full;
}

template <class Record>
void Store(Record full, Record& record) {
  // The copy covers the size member too, so it must first take the caller's value. A caller that
  // gave 16 for the 40-byte KSDCTInfoRec gets 16 bytes written and keeps its 16.
  full.size = record.size;
  std::memcpy(&record, &full, full.size);
}

bool IsJfifSegment(uint8_t marker, ByteSpan body) {
  // The length test is what lets DescribeJpeg read the density fields without checking again,
  // since this function decides which segments the decoder saves.
  return marker == kApp0 && body.size() >= kJfifLength && AsChars(body).starts_with(kJfifStart);
}

KSDCTInfoRec DescribeJpeg(const DCTDecodeInfo& found) {
  KSDCTInfoRec info = {.width = found.width,
                       .height = found.height,
                       .components = found.component_count,
                       .quality_factor = found.quality_factor,
                       .color_transform = found.color_transform};
  // Without a saved segment the JFIF members stay zero, which tells the caller that the file
  // states no density.
  if (found.saved_markers.empty()) return info;
  const uint8_t* density = &found.saved_markers.front()[kSegmentHeader + kJfifUnitOffset];
  info.is_jfif = true;
  info.density_unit = density[0];
  // The densities are stored high byte first: 0x01 and 0x2C make 300.
  info.horizontal_density = static_cast<uint16_t>(density[1] << 8 | density[2]);
  info.vertical_density = static_cast<uint16_t>(density[3] << 8 | density[4]);
  return info;
}

Bytes PackedValues(const jpx::Palette* palette) {
  Bytes bytes;
  if (!palette) return bytes;
  for (const uint32_t value : palette->values) {
    // Values are written high byte first, in as many whole bytes as the first column's depth
    // needs, and that width serves for the others too. A depth of 12 takes two bytes, so 0xABC
    // becomes 0A BC.
    for (int i = (palette->depths[0] + 7) / 8; i-- > 0;) bytes.push_back(value >> 8 * i & 0xFF);
  }
  return bytes;
}

void DescribeColor(const jpx::ColorSpec& spec, KSJPXInfoRec& info) {
  // Just the sizes are recorded here. DescribeJpx attaches the data itself, and does so only when
  // the caller's record has room for the pointers.
  const auto size = static_cast<uint32_t>(spec.data.size());
  if (spec.method == jpx::ColorMethod::kVendor) {
    std::copy(spec.vendor.begin(), spec.vendor.end(), info.vendor);
    info.vendor_data_size = size;
  } else if (spec.method != jpx::ColorMethod::kEnumerated) {
    // Whatever is neither a vendor's method nor an enumerated space is reported as a profile.
    info.color_method = kKSJPXProfile;
    info.profile_size = size;
  } else {
    info.color_method = kKSJPXEnumerated;
    info.enumerated_space = static_cast<uint16_t>(spec.space);
  }
  if (!spec.lab) return;
  std::copy_n(spec.lab->ranges_and_offsets.begin(), std::size(info.lab_parameters),
              info.lab_parameters);
  info.illuminant = spec.lab->illuminant;
}

// False when the image has a colour specification, but no usable one.
bool DescribeJpx(const jpx::Image& image, KSJPXInfoRec& record) {
  const jpx::ColorSpec* spec = image.FindColorSpec();
  if (!spec && !image.container().color_specs.empty()) return false;
  KSJPXInfoRec info = {.width = image.geometry().area.width(),
                       .height = image.geometry().area.height(),
                       .components = static_cast<uint16_t>(image.color_components()),
                       .bits_per_component = static_cast<uint16_t>(image.DeliveredBits()),
                       .has_transparency = image.has_transparency(),
                       .is_premultiplied = image.is_premultiplied()};
  if (spec) DescribeColor(*spec, info);
  // A record that cannot hold all three blocks gets none, or the caller could not free them.
  if (spec && record.size >= offsetof(KSJPXInfoRec, vendor)) {
    // The specification belongs to the image, so the caller is given a copy. It is made before the
    // palette's memory is released from its owner: were the copy to fail after that, nothing would
    // free the palette.
    Bytes data = spec->data;
    info.palette = PackedValues(image.palette()).Release();
    info.palette_entries = info.palette ? static_cast<uint32_t>(image.palette()->entries) : 0;
    (info.color_method == kKSJPXProfile ? info.profile : info.vendor_data) = data.Release();
  }
  Store(info, record);
  return true;
}

jpx::ColorSpec ColorSpecOf(const KSJPXColorSpecRec& record) {
  jpx::ColorSpec spec = {.space = record.enumerated_space};
  if (record.method == kKSJPXProfile) {
    spec.method = jpx::ColorMethod::kAnyProfile;
    spec.data = Bytes(ByteSpan(record.profile, record.profile_size));
  } else if (record.method == kKSJPXVendor) {
    spec.method = jpx::ColorMethod::kVendor;
    std::copy_n(record.vendor, spec.vendor.size(), spec.vendor.begin());
    spec.data = Bytes(ByteSpan(record.vendor_data, record.vendor_data_size));
  }
  // The Lab parameters are filled in whatever the method or the space, so they are present even
  // for a profile.
  jpx::LabParameters& lab = spec.lab.emplace();
  std::copy_n(record.lab_parameters, lab.ranges_and_offsets.size(), lab.ranges_and_offsets.begin());
  // A named illuminant is looked up by index, and an unnamed one is coded as a colour temperature
  // added to a base value. An index out of range or a temperature of zero or less keeps the
  // default.
  if (!record.illuminant_is_named) {
    if (record.color_temperature > 0)
      lab.illuminant = jpx::kColorTemperature + record.color_temperature;
  } else if (record.illuminant_index < jpx::kIlluminantNames.size()) {
    lab.illuminant = jpx::FourCharacters(jpx::kIlluminantNames[record.illuminant_index]);
  }
  return spec;
}

std::optional<JpxEncodeParams> EncodeParamsOf(const KSJPXEncodeParamsRec& record) {
  constexpr std::array<double, 3> kUnitsPerInch = {0, 1, 2.54};
  // The factor turns a resolution into pixels per inch: unit 2 counts per centimetre, so 100
  // becomes 254. Unit 0 and units past the table give a factor of 0, and so a resolution of 0.
  const double scale =
      record.resolution_unit < kUnitsPerInch.size() ? kUnitsPerInch[record.resolution_unit] : 0;
  JpxEncodeParams params = {
      .width = record.width,
      .height = record.height,
      .colors = record.colors,
      .bits_per_component = record.bits_per_component,
      .tile_width = record.tile_width,
      .tile_height = record.tile_height,
      .color_transform = record.color_transform != 0,
      .lossless = record.lossless != 0,
      .total_compressed_size = record.total_compressed_size,
      .quality = record.quality,
      .resolution_progression_size = record.resolution_progression_size,
      .pixels_per_inch = {record.horizontal_resolution * scale, record.vertical_resolution * scale},
      .only_one_profile = record.only_one_profile != 0};
  for (int32_t i = 0; record.color_specs && i < record.color_spec_count; ++i) {
    // Unlike the outer record, a nested one must have exactly the known size: the array is stepped
    // through by that size, so shorter elements would put the following ones in the wrong place.
    if (record.color_specs[i].size != sizeof(KSJPXColorSpecRec)) return std::nullopt;
    params.color_specs.push_back(ColorSpecOf(record.color_specs[i]));
  }
  if (const KSJPXPaletteRec* palette = record.palette) {
    if (palette->size != sizeof *palette) return std::nullopt;
    params.palette = {.entries = palette->entries};
    for (uint32_t i = 0; i < palette->columns; ++i) {
      const int depth = palette->depths_less_one[i] + 1;
      // The caller gives no length for a column, so it is worked out: 256 entries of depth 12 take
      // two bytes each, 512 in all. The column's memory must hold that much.
      const size_t length = size_t{palette->entries} * ((depth + 7) / 8);
      params.palette->AddColumn(depth, {palette->column_values[i], length});
    }
  }
  return params;
}

std::optional<DCTEncodeParams> DctEncodeParamsOf(const KSDCTEncodeParamsRec& record) {
  // These limits come before the narrowing casts below, where a width of 65537 would otherwise
  // turn into 1 without notice.
  if (std::max(record.width, record.height) > UINT16_MAX || record.process > 2 ||
      std::max(record.components, record.color_transform) > UINT8_MAX) {
    return std::nullopt;
  }
  // The record counts processes from 0 and jpeg::Process from 1. The variant sets two things: 2
  // gives tables per component and one refinement, 3 gives two refinements and shared tables, and
  // other values give neither.
  DCTEncodeParams params = {
      .columns = static_cast<uint16_t>(record.width),
      .rows = static_cast<uint16_t>(record.height),
      .colors = static_cast<uint8_t>(record.components),
      .quality_factor = record.quality_factor,
      .color_transform = static_cast<uint8_t>(record.color_transform),
      .process = static_cast<jpeg::Process>(record.process + 1),
      .tables_per_component = record.variant == 2,
      .refinements = static_cast<uint8_t>(record.variant == 3 ? 2 : record.variant == 2),
      .write_app14 = record.write_app14 != 0};
  for (size_t c = 0; c < jpeg::kMaxComponents; ++c) {
    // A sampling factor of zero, as a short record yields once widened, counts as 1.
    params.h_samples[c] = std::max<int>(record.horizontal_samples[c], 1);
    params.v_samples[c] = std::max<int>(record.vertical_samples[c], 1);
  }
  if (record.write_jfif)
    params.jfif = {record.density_unit, record.horizontal_density, record.vertical_density};
  return params;
}

// Reads a temporary file a buffer at a time, as a host's temporary file system expects, and
// closes and removes it once it has been read to its end, or when the stream is closed first.
// Since the file may be gone, it reads the file once, as a host's procedure stream reads: a seek
// fails and changes nothing, and a read counts whole items.
class TemporaryFileReader final : public FileReadStream {
 public:
  explicit TemporaryFileReader(KSFile file)
      : FileReadStream(file, {.direct_reads = false}, kStreamReads), file_(file) {}

 private:
  ByteSpan Underflow() override {
    const ByteSpan bytes = FileReadStream::Underflow();
    // An empty window is how the end shows itself, so the file goes as soon as the reader asks for
    // more and gets nothing, without waiting for the close.
    if (bytes.empty()) Remove();
    return bytes;
  }
  KSErrorCode Release() override { return Remove(); }

  KSErrorCode Remove() {
    // Clearing file_ first makes this run at most once: after a removal at the end of the data,
    // the later Release finds null and reports no error.
    return file_ ? KSFileCloseRemove(std::exchange(file_, nullptr)) : kNoError;
  }

  KSFile file_;
};

}  // namespace

KSStm KSStmOpenASCII85Decode(KSStm source, KSBool close_base) {
  return OpenOver(source, close_base, ASCII85DecodeStmOpen);
}

KSStm KSStmOpenFlateDecode(KSStm source, KSBool close_base) {
  return OpenOver(source, close_base,
                  [](StmPtr base) { return FlateDecodeStmOpen(std::move(base)); });
}

KSStm KSStmOpenFlateEncode(KSStm sink, KSBool close_base) {
  return OpenOver(sink, close_base,
                  [](StmPtr base) { return FlateEncodeStmOpen(std::move(base)); });
}

KSStm KSStmOpenLZWEncode(KSStm sink, KSBool close_base) {
  return OpenOver(sink, close_base, [](StmPtr base) { return LZWEncodeStmOpen(std::move(base)); });
}

KSStm KSStmOpenDCTDecode(KSStm source, KSBool close_base, const KSDCTDecodeParamsRec* params,
                         KSDCTInfoRec* info) {
  if (!HasValidSize(params) || !HasValidSize(info)) return nullptr;
  return OpenOver(source, close_base, [&](StmPtr base) {
    // The transform is read whatever the record's size, which is only checked.
    const DCTDecodeParams choices = {.color_transform = params->color_transform,
                                     .keep_marker = IsJfifSegment};
    DCTDecodeInfo found;
    StmPtr filter = DCTDecodeStmOpen(std::move(base), choices, &found);
    // `found` is complete once the filter has opened, and the caller's record is left as it was if
    // opening fails.
    if (filter) Store(DescribeJpeg(found), *info);
    return filter;
  });
}

KSStm KSStmOpenDCTEncode(KSStm sink, KSBool close_base, const KSDCTEncodeParamsRec* params) {
  if (!HasValidSize(params)) return nullptr;
  // The parameters are translated before OpenOver is called, so a refusal leaves the sink unshared
  // and open.
  const auto choices = DctEncodeParamsOf(Widened(*params));
  if (!choices) {
    // A process or a size that the filter does not know is a bad parameter of its opening.
    LogHandledError(kErrJpegBadParameter, __FILE_NAME__, __LINE__);
    return nullptr;
  }
  return OpenOver(sink, close_base,
                  [&](StmPtr base) { return DCTEncodeStmOpen(std::move(base), *choices); });
}

KSStm KSStmReencodeJPEG(KSStm source) {
  // No source is no image to convert, which the caller hears of as a failed conversion.
  Require(source != nullptr, kErrFileIO);
  Bytes data;
  {
    // Sharing keeps the caller's own claim: the source is read to its end here but stays open.
    const StmPtr whole = StmPtr::Share(source);
    for (ByteSpan bytes; !(bytes = whole->Window()).empty(); whole->Consume(bytes.size()))
      data.Append(bytes);
  }
  Require(jpeg::IsConvertibleJpeg(data), kErrFileIO);
  DCTDecodeInfo info;
  // The decoder reads from `data` in memory, so `data` is declared first and outlives it. Damaged
  // data are refused, as a partly decoded image must not pass for a converted one.
  const StmPtr pixels = DCTDecodeStmOpen(
      OpenMemoryReader(data),
      {.color_transform = DCTDecodeParams::kTransformNotGiven, .refuse_damaged_data = true}, &info);
  Require(pixels, kErrFileIO);
  // The converted image is written to a temporary file and closed, then read back through the
  // file opened again for reading alone. Until then the file goes with any failure.
  const KSFileSys fs = KSGetTempFileSys();
  const PathName path = PathName::Adopt(fs, KSFileSysGetTempPathName(fs, nullptr));
  Require(static_cast<bool>(path), kErrCannotCreateTempFile);
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(fs, path.GetKSPathName(), kCreateReadWrite, &file));
  ScopeExit discard([&] { path.Remove(); });
  {
    StmPtr encoder = DCTEncodeStmOpen(
        OpenFileWriter(file, {.owns_file = true, .direct_writes = false}),
        {info.width, info.height, info.component_count, info.quality_factor, info.color_transform});
    Require(encoder, kErrFileIO);
    for (ByteSpan bytes; !(bytes = pixels->Window()).empty(); pixels->Consume(bytes.size()))
      encoder->Write(bytes);
    // The loop also ends when decoding fails, since the window is then empty too; only failed()
    // tells that from the true end. Finish must follow, to write out what the encoder still holds.
    Require(!pixels->failed() && encoder->Finish(), kErrFileIO);
    // What is left is the file's last write and its close, whose failure is told as it stands.
    RaiseIfError(encoder.Close());
  }
  RaiseIfError(KSFileSysOpenFile(fs, path.GetKSPathName(), kKSFileRead, &file));
  // The duty to clean up passes on in steps. While the file is closed, removing the path is
  // enough; once it is open again it must be closed as well, and after the reader stands, the
  // reader does both.
  discard.Dismiss();
  ScopeExit close_and_remove([&] { KSFileCloseRemove(file); });
  StmPtr reader = MakeStream<TemporaryFileReader>(file);
  close_and_remove.Dismiss();
  return reader.release();
}

KSStm KSStmOpenJPXDecode(KSStm source, KSBool close_base, const KSJPXDecodeParamsRec* params,
                         KSJPXInfoRec* info) {
  if (!HasValidSize(params) || !HasValidSize(info)) return nullptr;
  return OpenOver(source, close_base, [&](StmPtr base) {
    StmPtr filter = JPEG2000DecodeStmOpen(std::move(base));
    const Ref<const jpx::Image> image = filter ? JPXImageGetCodecImage(*filter) : nullptr;
    // An image whose colour cannot be described counts as a failed opening: the filter is dropped,
    // the record is not written, and OpenOver leaves the source with the caller.
    return image && DescribeJpx(*image, *info) ? std::move(filter) : nullptr;
  });
}

KSStm KSStmOpenJPXEncode(KSStm sink, KSBool close_base, const KSJPXEncodeParamsRec* params) {
  if (!HasValidSize(params)) return nullptr;
  // An empty result means that a colour specification or the palette had an unexpected size.
  const std::optional<JpxEncodeParams> choices = EncodeParamsOf(Widened(*params));
  if (!choices) return nullptr;
  return OpenOver(sink, close_base,
                  [&](StmPtr base) { return JPEG2000EncodeStmOpen(std::move(base), *choices); });
}

}  // namespace zolf
