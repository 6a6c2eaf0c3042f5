#include "codecs/filter_entries.h"

#include <algorithm>

#include "codecs/ascii/simple_filters.h"
#include "codecs/flate/flate.h"
#include "codecs/jpeg/decode_filter.h"
#include "codecs/jpeg/encode_filter.h"
#include "codecs/jpeg/tables.h"
#include "codecs/jpx/filters.h"
#include "codecs/lzw/lzw.h"
#include "io/files/file.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

static_assert(sizeof(KSDCTDecodeParamsRec) == 16 && sizeof(KSDCTInfoRec) == 40);
static_assert(sizeof(KSJPXDecodeParamsRec) == 16 && sizeof(KSJPXInfoRec) == 112);
static_assert(sizeof(KSJPXColorSpecRec) == 88 && sizeof(KSJPXPaletteRec) == 32);
static_assert(sizeof(KSJPXEncodeParamsRec) == 80 && sizeof(KSDCTEncodeParamsRec) == 56);

constexpr uint8_t kApp0 = 0xE0;
constexpr std::string_view kJfifStart("JFIF\0", 5);
constexpr size_t kJfifLength = 14;
// Past the marker and the length, where a saved segment's data begin.
constexpr size_t kSegmentHeader = 4;
constexpr size_t kJfifUnitOffset = 7;

// The caller's own claim on `base` ends only once the filter stands.
template <class Open>
KSStm OpenOver(KSStm base, KSBool close_base, Open open) {
  StmPtr filter = open(StmPtr::Share(base));
  if (filter && close_base) base->Close();
  return filter.release();
}

template <class Record>
bool HasValidSize(const Record* record) {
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
  full.size = record.size;
  std::memcpy(&record, &full, full.size);
}

bool IsJfifSegment(uint8_t marker, ByteSpan body) {
  return marker == kApp0 && body.size() >= kJfifLength && AsChars(body).starts_with(kJfifStart);
}

KSDCTInfoRec DescribeJpeg(const DCTDecodeInfo& found) {
  KSDCTInfoRec info = {.width = found.width,
                       .height = found.height,
                       .components = found.component_count,
                       .quality_factor = found.quality_factor,
                       .color_transform = found.color_transform};
  if (found.saved_markers.empty()) return info;
  const uint8_t* density = &found.saved_markers.front()[kSegmentHeader + kJfifUnitOffset];
  info.is_jfif = true;
  info.density_unit = density[0];
  info.horizontal_density = static_cast<uint16_t>(density[1] << 8 | density[2]);
  info.vertical_density = static_cast<uint16_t>(density[3] << 8 | density[4]);
  return info;
}

Bytes PackedValues(const jpx::Palette* palette) {
  Bytes bytes;
  if (!palette) return bytes;
  for (const uint32_t value : palette->values) {
    for (int i = (palette->depths[0] + 7) / 8; i-- > 0;) bytes.push_back(value >> 8 * i & 0xFF);
  }
  return bytes;
}

void DescribeColor(const jpx::ColorSpec& spec, KSJPXInfoRec& info) {
  const auto size = static_cast<uint32_t>(spec.data.size());
  if (spec.method == jpx::ColorMethod::kVendor) {
    std::copy(spec.vendor.begin(), spec.vendor.end(), info.vendor);
    info.vendor_data_size = size;
  } else if (spec.method != jpx::ColorMethod::kEnumerated) {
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
  jpx::LabParameters& lab = spec.lab.emplace();
  std::copy_n(record.lab_parameters, lab.ranges_and_offsets.size(), lab.ranges_and_offsets.begin());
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
    if (record.color_specs[i].size != sizeof(KSJPXColorSpecRec)) return std::nullopt;
    params.color_specs.push_back(ColorSpecOf(record.color_specs[i]));
  }
  if (const KSJPXPaletteRec* palette = record.palette) {
    if (palette->size != sizeof *palette) return std::nullopt;
    params.palette = {.entries = palette->entries};
    for (uint32_t i = 0; i < palette->columns; ++i) {
      const int depth = palette->depths_less_one[i] + 1;
      const size_t length = size_t{palette->entries} * ((depth + 7) / 8);
      params.palette->AddColumn(depth, {palette->column_values[i], length});
    }
  }
  return params;
}

std::optional<DCTEncodeParams> DctEncodeParamsOf(const KSDCTEncodeParamsRec& record) {
  if (std::max(record.width, record.height) > UINT16_MAX || record.process > 2 ||
      std::max(record.components, record.color_transform) > UINT8_MAX) {
    return std::nullopt;
  }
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
    params.h_samples[c] = std::max<int>(record.horizontal_samples[c], 1);
    params.v_samples[c] = std::max<int>(record.vertical_samples[c], 1);
  }
  if (record.write_jfif)
    params.jfif = {record.density_unit, record.horizontal_density, record.vertical_density};
  return params;
}

// Keeps a temporary file for as long as it is read.
class TemporaryFileReader final : public FileReadStream {
 public:
  explicit TemporaryFileReader(zolf::File file)
      : FileReadStream(file.get(), {}), kept_(std::move(file)) {}

 private:
  zolf::File kept_;
};

// The 64 entries of each table in a DQT segment's body hold no 0. A table cut short is left for
// the decoder to refuse.
bool QuantisersAreUsable(ByteSpan body) {
  constexpr size_t kEntries = 64;
  for (size_t at = 0; at < body.size();) {
    const size_t entry_size = (body[at++] >> 4) != 0 ? 2 : 1;
    for (size_t i = 0; i < kEntries; ++i, at += entry_size) {
      if (at + entry_size > body.size()) return true;
      const unsigned value = entry_size == 2 ? (body[at] << 8) | body[at + 1] : body[at];
      if (value == 0) return false;
    }
  }
  return true;
}

// The coding process of the frame read so far.
enum class Process : uint8_t { kNone, kBaseline, kExtended, kProgressive };

// Each table of a DHT segment's body names a class and a number that the frame allows, leaves its
// all-ones code of every length unused, and holds no more symbols, and no symbol, than its class
// can use. A table cut short is left for the decoder to refuse.
bool HuffmanTablesAreUsable(ByteSpan body, Process process) {
  constexpr size_t kLengths = 16;
  constexpr uint8_t kClassAndNumberBits = 0x13;
  constexpr uint8_t kAcClass = 0x10;
  constexpr uint8_t kFirstExtendedNumber = 2;
  constexpr size_t kDcSymbols = 12, kSequentialAcSymbols = 162, kProgressiveAcSymbols = 176;
  constexpr uint8_t kLargestAcSize = 10, kEndOfBand = 0x00, kZeroRun = 0xF0;
  const bool progressive = process == Process::kProgressive;
  for (size_t at = 0; at < body.size();) {
    const uint8_t table = body[at++];
    const bool ac = (table & kAcClass) != 0;
    if ((table & ~kClassAndNumberBits) != 0) return false;
    if ((table & 0x0F) >= kFirstExtendedNumber &&
        (process == Process::kNone || process == Process::kBaseline)) {
      return false;
    }
    if (at + kLengths > body.size()) return true;
    size_t symbols = 0;
    uint32_t code = 0;
    for (size_t length = 1; length <= kLengths; ++length) {
      code += body[at + length - 1];
      symbols += body[at + length - 1];
      if (code > (1u << length) - 1) return false;
      code <<= 1;
    }
    at += kLengths;
    if (symbols > (!ac ? kDcSymbols : progressive ? kProgressiveAcSymbols : kSequentialAcSymbols)) {
      return false;
    }
    for (size_t i = 0; i < symbols && at < body.size(); ++i, ++at) {
      const uint8_t symbol = body[at];
      if (!ac) {
        if (symbol >= kDcSymbols) return false;
        continue;
      }
      const uint8_t size = symbol & 0x0F;
      if (size > kLargestAcSize) return false;
      if (size == 0 && symbol != kEndOfBand && symbol != kZeroRun && !progressive) return false;
    }
  }
  return true;
}

// A frame header whose blocks per MCU stay within 10 unless the process is extended or
// progressive. A header cut short is left for the decoder to refuse.
bool FrameIsUsable(ByteSpan body, Process process) {
  constexpr size_t kFixedSize = 6, kComponentSize = 3, kBaselineBlocks = 10;
  if (body.size() < kFixedSize || process != Process::kBaseline) return true;
  size_t blocks = 0;
  for (size_t c = 0; c < body[5] && kFixedSize + c * kComponentSize + 1 < body.size(); ++c) {
    const uint8_t sampling = body[kFixedSize + c * kComponentSize + 1];
    blocks += size_t{static_cast<uint8_t>(sampling >> 4)} * (sampling & 0x0F);
  }
  return blocks <= kBaselineBlocks;
}

// A scan header's band and approximation fields as the process allows them, and table numbers
// below 2 in a baseline frame.
bool ScanIsUsable(ByteSpan body, Process process) {
  constexpr uint8_t kLastCoefficient = 63, kLargestLowBit = 11, kBaselineTables = 2;
  if (body.empty() || body.size() < 4 + 2 * size_t{body[0]}) return true;
  for (size_t s = 0; s < body[0]; ++s) {
    const uint8_t tables = body[2 + 2 * s];
    if (process == Process::kBaseline &&
        ((tables >> 4) >= kBaselineTables || (tables & 0x0F) >= kBaselineTables)) {
      return false;
    }
  }
  if (process != Process::kProgressive) return true;
  const ByteSpan fields = body.subspan(1 + 2 * size_t{body[0]});
  const uint8_t start = fields[0], end = fields[1];
  const uint8_t high = fields[2] >> 4, low = fields[2] & 0x0F;
  if (end > kLastCoefficient || end < start || low > kLargestLowBit) return false;
  if (high != 0 && high <= low) return false;
  return start > 0 || end == 0;
}

// The segments of the sequential and progressive Huffman processes, and the application, comment
// and restart-interval segments: lossless, differential and arithmetic-coded frames, JPEG
// extensions, DNL, DHP, EXP and the reserved codes are refused.
bool IsConvertibleMarker(uint8_t marker) {
  using namespace jpeg;
  constexpr uint8_t kCom = 0xFE;
  return marker == kSof0 || marker == kSof1 || marker == kSof2 || marker == kDht ||
         marker == kSos || marker == kDqt || marker == kDri ||
         (marker >= kApp0 && marker <= kApp15) || marker == kCom;
}

// What the conversion takes on top of what the decoder reads: no quantiser of 0, Huffman tables,
// frame and scan headers that follow the rules above, and marker segments that run from the
// start-of-image marker to the end-of-image marker. Bytes between segments (the entropy-coded data)
// are passed over up to the next marker.
bool IsConvertibleJpeg(ByteSpan data) {
  using namespace jpeg;
  if (data.size() < 2 || data[0] != kMarkerPrefix || data[1] != kSoi) return false;
  Process process = Process::kNone;
  for (size_t at = 2; at < data.size();) {
    if (data[at] != kMarkerPrefix) {
      ++at;
      continue;
    }
    while (at < data.size() && data[at] == kMarkerPrefix) ++at;
    if (at == data.size()) return false;
    const uint8_t marker = data[at++];
    // A stuffed zero, a restart marker or TEM carries no segment.
    constexpr uint8_t kTem = 0x01;
    if (marker == kStuffedZero || marker == kTem || IsRestart(marker)) continue;
    if (marker == kEoi) return true;
    if (marker == kSoi || !IsConvertibleMarker(marker) || at + 2 > data.size()) return false;
    const size_t length = (data[at] << 8) | data[at + 1];
    if (length < 2 || length > data.size() - at) return false;
    const ByteSpan body = data.subspan(at + 2, length - 2);
    if (marker == kDqt && !QuantisersAreUsable(body)) return false;
    if (marker == kDht && !HuffmanTablesAreUsable(body, process)) return false;
    if (marker == kSof0 || marker == kSof1 || marker == kSof2) {
      process = marker == kSof0   ? Process::kBaseline
                : marker == kSof1 ? Process::kExtended
                                  : Process::kProgressive;
      if (!FrameIsUsable(body, process)) return false;
    }
    if (marker == kSos && !ScanIsUsable(body, process)) return false;
    at += length;
  }
  return false;
}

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
    const DCTDecodeParams choices = {.color_transform = Widened(*params).color_transform,
                                     .keep_marker = IsJfifSegment};
    DCTDecodeInfo found;
    StmPtr filter = DCTDecodeStmOpen(std::move(base), choices, &found);
    if (filter) Store(DescribeJpeg(found), *info);
    return filter;
  });
}

KSStm KSStmOpenDCTEncode(KSStm sink, KSBool close_base, const KSDCTEncodeParamsRec* params) {
  const auto choices = HasValidSize(params) ? DctEncodeParamsOf(Widened(*params)) : std::nullopt;
  if (!choices) return nullptr;
  return OpenOver(sink, close_base,
                  [&](StmPtr base) { return DCTEncodeStmOpen(std::move(base), *choices); });
}

KSStm KSStmReencodeJPEG(KSStm source) {
  Bytes data;
  {
    const StmPtr whole = StmPtr::Share(source);
    for (ByteSpan bytes; !(bytes = whole->Window()).empty(); whole->Consume(bytes.size()))
      data.Append(bytes);
  }
  Require(IsConvertibleJpeg(data), kErrFileIO);
  DCTDecodeInfo info;
  const StmPtr pixels = DCTDecodeStmOpen(
      OpenMemoryReader(data), {.color_transform = DCTDecodeParams::kTransformNotGiven}, &info);
  Require(pixels, kErrFileIO);
  const File file = File::Temporary(KSGetTempFileSys());
  StmPtr encoder = DCTEncodeStmOpen(
      OpenFileWriter(file.get()),
      {info.width, info.height, info.component_count, info.quality_factor, info.color_transform});
  Require(encoder, kErrFileIO);
  for (ByteSpan bytes; !(bytes = pixels->Window()).empty(); pixels->Consume(bytes.size()))
    encoder->Write(bytes);
  Require(!pixels->failed() && encoder.Close() == kNoError, kErrFileIO);
  return MakeStream<TemporaryFileReader>(file).release();
}

KSStm KSStmOpenJPXDecode(KSStm source, KSBool close_base, const KSJPXDecodeParamsRec* params,
                         KSJPXInfoRec* info) {
  if (!HasValidSize(params) || !HasValidSize(info)) return nullptr;
  return OpenOver(source, close_base, [&](StmPtr base) {
    StmPtr filter = JPEG2000DecodeStmOpen(std::move(base));
    const Ref<const jpx::Image> image = filter ? JPXImageGetCodecImage(*filter) : nullptr;
    return image && DescribeJpx(*image, *info) ? std::move(filter) : nullptr;
  });
}

KSStm KSStmOpenJPXEncode(KSStm sink, KSBool close_base, const KSJPXEncodeParamsRec* params) {
  if (!HasValidSize(params)) return nullptr;
  const std::optional<JpxEncodeParams> choices = EncodeParamsOf(Widened(*params));
  if (!choices) return nullptr;
  return OpenOver(sink, close_base,
                  [&](StmPtr base) { return JPEG2000EncodeStmOpen(std::move(base), *choices); });
}

}  // namespace zolf
