/*
 * Answers queries about a parsed JPEG 2000 image and decodes regions of it at a chosen level. The
 * constructor parses the boxes and the codestream headers, then AssignChannels decides which
 * components carry colour and which one transparency. Decode clips the wanted area, has
 * DecodeComponents produce the samples, and gives each channel a ChannelReader that maps pixels to
 * samples; InterleaveRow packs the results. Level 0 is the smallest size and max_level_ the full
 * one, so a level stands for max_level_ - level halvings.
 */
#include "codecs/jpx/image.h"

#include <bit>

#include "codecs/jpx/codestream.h"
#include "runtime/limits.h"

namespace zolf::jpx {
namespace {

// OpenJPEG needs four bytes for each.
constexpr uint64_t kBandSamples = 25 << 20;
constexpr size_t kProfileSpaceOffset = 16;

// Both edges round up, so neighbouring areas still meet after reduction: 0 to 5 and 5 to 10,
// halved once, become 0 to 3 and 3 to 5.
Rect Reduced(Rect area, int reductions) {
  const auto edge = [&](uint32_t value) { return DivideUp(value, uint64_t{1} << reductions); };
  return {edge(area.x0), edge(area.y0), edge(area.x1), edge(area.y1)};
}

Rect Intersection(Rect a, Rect b) {
  const Rect both = {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                     std::min(a.y1, b.y1)};
  // Areas that do not meet would leave edges in reverse order, so they become the empty rectangle.
  return both.empty() ? Rect{} : both;
}

uint32_t Saturated(uint64_t value) { return std::min<uint64_t>(value, UINT32_MAX); }

bool IsUsable(const ColorSpec& spec) {
  if (spec.method < ColorMethod::kEnumerated || spec.method > ColorMethod::kVendor) return false;
  // Either the upper half marks a colour temperature, or the whole value must be one of the known
  // names.
  if (!spec.lab || (spec.lab->illuminant & 0xFFFF0000) == kColorTemperature) return true;
  return std::any_of(kIlluminantNames.begin(), kIlluminantNames.end(), [&](std::string_view name) {
    return FourCharacters(name) == spec.lab->illuminant;
  });
}

// How many components a colour has; 0 when that is not known.
size_t ComponentsOf(const ColorSpec& spec) {
  if (spec.method == ColorMethod::kEnumerated) {
    if (spec.space == kGreyscale || spec.space == kBilevel || spec.space == kInvertedBilevel)
      return 1;
    return spec.space >= kCieLab && spec.space <= kESYcc ? 3 : spec.space == kCmyk ? 4 : 0;
  }
  // The size check also keeps substr within its bounds; a profile cut off inside the field matches
  // no name below and gives 0.
  if (spec.method == ColorMethod::kVendor || spec.data.size() < kProfileSpaceOffset) return 0;
  const std::string_view space = AsChars(spec.data).substr(kProfileSpaceOffset, 4);
  return space == "GRAY" ? 1 : space == "RGB " ? 3 : space == "CMYK" ? 4 : 0;
}

// Brings one component's samples to the pixels and the depth that were asked for.
class ChannelReader {
 public:
  // `skipped` is how many more times `area` is halved than the component's samples are.
  ChannelReader(const opj_image_comp_t& component, Rect area, int reductions, int skipped, int bits,
                bool scales)
      : component_(component),
        area_(area),
        first_(Reduced({component.x0, component.y0, 0, 0}, reductions - skipped)),
        skipped_(skipped),
        offset_(component.sgnd ? int64_t{1} << (component.prec - 1) : 0),
        out_max_((int64_t{1} << bits) - 1),
        in_max_(scales ? (int64_t{1} << component.prec) - 1 : out_max_) {}

  // Calls `put` with the value of each pixel of a row in turn.
  template <class Put>
  void ReadRow(uint32_t y, Put put) const {
    // Positions outside the decoded samples take the nearest edge sample, and a component without
    // data reads as zeros.
    const uint32_t width = area_.width();
    if (!component_.data || component_.w == 0 || component_.h == 0) {
      for (uint32_t x = 0; x < width; ++x) put(x, 0);
      return;
    }
    const OPJ_INT32* row =
        component_.data +
        size_t{Nearest(Skipped(y) / component_.dy, first_.y0, component_.h)} * component_.w;
    const bool is_plain =
        skipped_ == 0 && component_.dx == 1 && first_.x0 == area_.x0 && component_.w >= width;
    // Gives the same values as the loop below, without finding a position and scaling for each
    // pixel.
    if (is_plain && in_max_ == out_max_ && offset_ == 0) {
      const auto top = static_cast<OPJ_INT32>(out_max_);
      for (uint32_t x = 0; x < width; ++x) put(x, std::clamp(row[x], 0, top));
      return;
    }
    for (uint32_t x = 0; x < width; ++x) {
      // With `skipped_` 2 and a `dx` of 2, pixel 5 is at 5 * 4 / 2 = 10; if the samples start at
      // 4, that is column 6.
      const uint32_t at = Skipped(area_.x0 + x) / component_.dx;
      put(x, Scaled(row[Nearest(at, first_.x0, component_.w)]));
    }
  }

 private:
  uint32_t Skipped(uint32_t position) const { return Saturated(uint64_t{position} << skipped_); }
  static uint32_t Nearest(uint32_t position, uint32_t first, uint32_t count) {
    return std::min(std::max(position, first) - first, count - 1);
  }
  int32_t Scaled(OPJ_INT32 sample) const {
    // The offset lifts signed samples to start at 0: at 8 bits, -128 becomes 0. Scaling then
    // rounds to the nearest: 7 of 15 in 4 bits becomes (7 * 255 + 7) / 15 = 119 in 8.
    const int64_t value = std::clamp<int64_t>(sample + offset_, 0, in_max_);
    return static_cast<int32_t>(in_max_ == out_max_ ? value
                                                    : (value * out_max_ + in_max_ / 2) / in_max_);
  }

  // Only a reference, so the decoded image must outlive the reader.
  const opj_image_comp_t& component_;
  Rect area_;
  Rect first_;
  int skipped_;
  int64_t offset_;
  int64_t out_max_;
  int64_t in_max_;
};

// `row` starts as zeros.
void InterleaveRow(const ChannelReader& reader, uint32_t y, size_t channel, size_t channels,
                   size_t bits, uint8_t* row) {
  if (bits == 8) {
    reader.ReadRow(y, [=](size_t x, int32_t value) {
      row[x * channels + channel] = static_cast<uint8_t>(value);
    });
  } else if (bits == 16) {
    reader.ReadRow(y, [=](size_t x, int32_t value) {
      row[2 * (x * channels + channel)] = static_cast<uint8_t>(value >> 8);
      row[2 * (x * channels + channel) + 1] = static_cast<uint8_t>(value);
    });
  } else {
    reader.ReadRow(y, [=](size_t x, int32_t value) {
      const size_t bit = (x * channels + channel) * bits;
      // The first pixel takes the highest bits. With one channel of 2 bits, pixel 1 starts at bit
      // 2 and is shifted by 4. Widths of 1, 2 and 4 never cross a byte, and since the bits are
      // merged by OR, the row has to be zeroed beforehand.
      row[bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
    });
  }
}

}  // namespace

// Each initializer reads a member set before it, so file_, container_ and geometry_ must be
// declared in that order.
Image::Image(Bytes file)
    : file_(std::move(file)),
      container_(ParseContainer(file_)),
      geometry_(ReadGeometry(container_.codestream)),
      max_level_(CountReductions(container_.codestream)) {
  AssignChannels();
}

void Image::AssignChannels() {
  const size_t count = geometry_.components.size();
  // With a palette the definitions speak of its columns, which the caller looks up.
  Vector<ChannelDefinition> channels =
      palette() ? Vector<ChannelDefinition>() : container_.channels;
  // Puts the colours in the order of their associations: components 0, 1 and 2 associated with 3,
  // 2 and 1 are read as 2, 1, 0. Equal associations keep the file's order.
  std::stable_sort(channels.begin(), channels.end(),
                   [](const auto& a, const auto& b) { return a.association < b.association; });
  for (const ChannelDefinition& channel : channels) {
    if (channel.channel >= count) continue;
    const bool is_premultiplied = channel.type == ChannelDefinition::kPremultipliedOpacity;
    const bool is_opacity = is_premultiplied || channel.type == ChannelDefinition::kOpacity;
    if (channel.type == ChannelDefinition::kColor && color_components_.size() < count) {
      color_components_.push_back(channel.channel);
    } else if (is_opacity && !transparency_component_ && (channel.association == 0 || count == 2)) {
      transparency_component_ = channel.channel;
      is_premultiplied_ = is_premultiplied;
    }
  }
  if (!color_components_.empty()) return;
  const ColorSpec* spec = FindColorSpec();
  // Without colour definitions the leading components are used: the index alone for a palette, as
  // many as the colour space needs, or all of them when that number is unknown.
  const size_t wanted = palette() ? 1 : spec ? ComponentsOf(*spec) : 0;
  const size_t colors = wanted > 0 ? std::min(wanted, count) : count;
  for (size_t i = 0; i < colors; ++i) color_components_.push_back(i);
}

// Replaces the assumed colours with the first `count` components. Refused when a palette or
// channel definitions already settle the matter.
bool Image::TakeColorComponents(size_t count) {
  if (count == 0 || count > geometry_.components.size() || palette() ||
      !container_.channels.empty()) {
    return false;
  }
  color_components_.clear();
  for (size_t i = 0; i < count; ++i) color_components_.push_back(i);
  return true;
}

Rect Image::Bounds(int level) const {
  Require(level >= 0 && level <= max_level_);
  return Reduced(geometry_.area, max_level_ - level);
}

Rect Image::TileBounds(uint32_t column, uint32_t row, int level) const {
  Require(level >= 0 && level <= max_level_);
  // Computed in 64 bits and saturated, as a tile's far edge may pass the 32-bit range. Clipping
  // comes before reduction, so that edges round as they do in Bounds.
  const uint64_t x = geometry_.tile_x0 + uint64_t{column} * geometry_.tile_width;
  const uint64_t y = geometry_.tile_y0 + uint64_t{row} * geometry_.tile_height;
  const Rect tile = {Saturated(x), Saturated(y), Saturated(x + geometry_.tile_width),
                     Saturated(y + geometry_.tile_height)};
  return Reduced(Intersection(tile, geometry_.area), max_level_ - level);
}

const ColorSpec* Image::FindColorSpec() const {
  const Vector<ColorSpec>& specs = container_.color_specs;
  // Of equal precedences the first wins. The result points into container_ and lives as long as
  // the image.
  const auto best = std::max_element(specs.begin(), specs.end(), [](const auto& a, const auto& b) {
    return a.precedence < b.precedence;
  });
  if (best == specs.end() || !IsUsable(*best)) return nullptr;
  const Palette* table = palette();
  // The palette has to be indexed by a single component and have columns of one common depth.
  const bool palette_is_usable =
      !table || (geometry_.components.size() == 1 && table->entries <= limits::kJpxPaletteEntries &&
                 std::equal(table->depths.begin() + 1, table->depths.end(), table->depths.begin()));
  return palette_is_usable ? &*best : nullptr;
}

int Image::LargestComponentDepth() const {
  int depth = 0;
  for (const Component& component : geometry_.components)
    depth = std::max<int>(depth, component.depth);
  return depth;
}

int Image::MaxBitDepth() const {
  if (!palette()) return LargestComponentDepth();
  return *std::max_element(palette()->depths.begin(), palette()->depths.end());
}

int Image::DeliveredBits() const {
  const auto depth = static_cast<unsigned>(LargestComponentDepth());
  if (depth > 8) return 16;
  // Indices are not scaled, so their width rounds up to hold each value: 3 bits go out as 4. Other
  // samples are scaled and may round down: 6 bits become 4.
  return static_cast<int>(palette() ? std::bit_ceil(depth) : std::bit_floor(depth));
}

size_t Image::RowBytes(uint32_t width, const SampleFormat& format) const {
  return (size_t{width} * (format.transparency ? 1 : color_channels()) * format.bits + 7) / 8;
}

uint32_t Image::BandHeight(int level) const {
  const uint64_t row_samples = uint64_t{Bounds(level).width()} * geometry_.components.size();
  const auto rows = static_cast<uint32_t>(
      std::max<uint64_t>(kBandSamples / std::max<uint64_t>(row_samples, 1), 1));
  const uint32_t tile_height = DivideUp(geometry_.tile_height, uint64_t{1} << (max_level_ - level));
  // Whole rows of tiles, so that no tile is decoded for two bands. At full size, 5000 pixels of 3
  // components allow 1747 rows; with tiles 256 high that becomes 1536. A tile higher than the
  // allowance is split.
  return rows > tile_height ? rows - rows % tile_height : rows;
}

Samples Image::Decode(Rect area, int level, const SampleFormat& format) const {
  Require(std::has_single_bit(static_cast<unsigned>(format.bits)) && format.bits <= 16);
  Require(!format.transparency || has_transparency());
  area = Intersection(area, Bounds(level));
  if (area.empty()) return {area};
  const uint64_t pixels = uint64_t{area.width()} * area.height();
  Require(pixels <= limits::kJpxPieceSamples / geometry_.components.size(), kErrNoMemory);

  const int reductions = max_level_ - level;
  const auto enlarged = [&](uint32_t value) { return Saturated(uint64_t{value} << reductions); };
  // The area in full-size coordinates. Enlarging can pass the image's edge: a width of 1001 halves
  // to 501 and doubles to 1002, hence the intersection below.
  const Rect full = {enlarged(area.x0), enlarged(area.y0), enlarged(area.x1), enlarged(area.y1)};
  const DecodedComponents decoded =
      DecodeComponents(container_.codestream, Intersection(full, geometry_.area), reductions,
                       pixels * geometry_.components.size());
  // The component indices were chosen from the geometry, so they are valid for `comps` only if the
  // counts agree.
  Require(decoded.image->numcomps == geometry_.components.size(), kErrFileIO);

  Samples samples = {area, RowBytes(area.width(), format), {}, decoded.damaged};
  samples.data.resize(samples.row_bytes * area.height());
  const std::span<const size_t> components =
      format.transparency ? std::span(&*transparency_component_, 1) : std::span(color_components_);
  // Scaling would turn an index into a different one, whereas transparency has to fill the whole
  // output range.
  const bool scales = format.transparency || !(format.indices || palette());
  Vector<ChannelReader> readers;
  for (const size_t component : components) {
    // The decoder may have halved fewer times than asked; the reader makes up the difference by
    // skipping samples.
    readers.emplace_back(decoded.image->comps[component], area, reductions,
                         reductions - decoded.reductions, format.bits, scales);
  }
  for (uint32_t y = area.y0; y < area.y1; ++y) {
    uint8_t* row = &samples.data[(y - area.y0) * samples.row_bytes];
    for (size_t channel = 0; channel < readers.size(); ++channel) {
      InterleaveRow(readers[channel], y, channel, readers.size(), format.bits, row);
    }
  }
  return samples;
}

}  // namespace zolf::jpx
