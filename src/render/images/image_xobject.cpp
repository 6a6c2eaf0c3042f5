// Image XObjects and their masks (ISO 32000-1, 8.9.5, 8.9.6 and 11.6.5.3).

#include <algorithm>
#include <bit>

#include "render/images/image_entries.h"
#include "render/images/jpx_source.h"
#include "render/images/opi_proxy.h"
#include "render/images/prematted_producer.h"
#include "render/images/stream_producer.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using vexel::Image;
using vexel::ImageKind;

enum MaskInData : int32_t { kNoMaskInData, kPlainMaskInData, kPremultipliedMaskInData };

// A soft mask is held whole while its image is drawn, so its samples must fit in 32 bits.
void RequireHeldWhole(const vexel::ImageInfo& mask) {
  Require(ImageDataSize(mask) <= UINT32_MAX, kErrNoMemory);
}

// The dictionary of a picture or of a mask, which is read in full before the image is made.
class ImageStream {
 public:
  ImageStream(const ResourceScope& scope, CosStream stream)
      : doc_(scope.doc), stream_(stream), jpx_(JpxSource::Open(stream)) {
    info.width = ReadImageCount(stream.Get(atoms::Width));
    info.height = ReadImageCount(stream.Get(atoms::Height));
    RequireDrawableSize(info);
    info.interpolate = stream.FindBool(atoms::Interpolate) == true;
    const bool is_stencil = stream.FindBool(atoms::ImageMask) == true;
    is_stencil ? DescribeStencil(scope) : DescribeColor(scope);
    // The data of a JPEG 2000 image that names no space, or holds indices, is taken as it is.
    if (!jpx_ || is_stencil || (stream.Has(atoms::ColorSpace) && !jpx_->format.indices)) {
      ReadImageDecode(stream.Get(atoms::Decode), info);
    }
    ImageDataSize(info);
  }

  bool HasMasks() const { return stream_.Has(atoms::SMask) || stream_.Has(atoms::Mask); }

  Ref<const Image> MakeImage() const {
    // Colours that their soft mask premultiplied are read beside the mask's samples.
    if (!info.matte.empty() && info.mask) return MakePremattedImage(info, MakeProducer());
    return Image::FromProducer(info, MakeProducer());
  }

  // A sample as the data holds it, at the depth in which it is decoded.
  uint16_t AsDecoded(int32_t sample) const {
    constexpr int kDeepest = 16;
    const bool is_scaled = jpx_ && !jpx_->format.indices;
    const int depth =
        is_scaled ? std::min(jpx_->image->MaxBitDepth(), kDeepest) : info.bits_per_component;
    const uint32_t value = sample & (depth > 8 ? UINT16_MAX : UINT8_MAX);
    if (!is_scaled) return static_cast<uint16_t>(value);
    const uint32_t most = (1u << depth) - 1;
    return static_cast<uint16_t>((std::min(value, most) * UINT8_MAX + most / 2) / most);
  }

  // The samples, which must be of one component, as a mask of that kind.
  Ref<const Image> MakeMask(ImageKind kind) {
    Require(info.ColorComponents() == 1, kErrBadImage);
    info.kind = kind;
    info.color_space.reset();
    return MakeImage();
  }

  // Premultiplied samples are read beside the colours; plain ones are held whole.
  Ref<const Image> MakeMaskFromData(MaskInData kind) const {
    const vexel::ImageInfo mask{.kind = ImageKind::kAlpha,
                                .width = info.width,
                                .height = info.height,
                                .interpolate = info.interpolate};
    if (kind == kPlainMaskInData) RequireHeldWhole(mask);
    Require(jpx_ && jpx_->image->has_transparency(), kErrBadImage);
    return Image::FromProducer(
        mask, NewJpxProducer(doc_, stream_, mask, {jpx_->image, {.transparency = true}}));
  }

  vexel::ImageInfo info;

 private:
  Ref<const vexel::ImageProducer> MakeProducer() const {
    if (jpx_) return NewJpxProducer(doc_, stream_, info, *jpx_);
    return MakeRef<CosImageProducer>(doc_, stream_, info);
  }

  void DescribeStencil(const ResourceScope& scope) {
    info.kind = ImageKind::kStencil;
    info.bits_per_component = 1;
    const CosValue bits = stream_.Get(atoms::BitsPerComponent);
    Require(!bits || ReadImageCount(bits) == 1, kErrBadImage);
    // A stencil takes no colours from a space; one of a single component is let pass whatever
    // its family (a Separation, say), as other readers draw such stencils and refusing them
    // would lose what stored files show.
    const CosValue space = stream_.Get(atoms::ColorSpace);
    Require(!space || ReadImageColorSpace(scope, space)->components() == 1, kErrBadImage);
    if (!jpx_) return;
    Require(jpx_->image->color_channels() == 1, kErrBadImage);
    jpx_->format.bits = 1;
  }

  void DescribeColor(const ResourceScope& scope) {
    const CosValue space = stream_.Get(atoms::ColorSpace);
    if (space) info.color_space = ReadImageColorSpace(scope, space);
    if (jpx_) return jpx_->DescribeColor(scope, info.color_space, info);
    const auto bits = static_cast<unsigned>(stream_.FindInt(atoms::BitsPerComponent).value_or(0));
    Require(space && std::has_single_bit(bits) && bits <= 16, kErrBadImage);
    info.bits_per_component = static_cast<int>(bits);
  }

  const PDDoc doc_;
  const CosStream stream_;
  std::optional<JpxSource> jpx_;
};

void ReadMatte(CosArray matte, const vexel::ImageInfo& mask, vexel::ImageInfo& info) {
  Require(matte.size() == info.ColorComponents() && mask.width == info.width &&
              mask.height == info.height,
          kErrBadImage);
  for (int i = 0; i < info.ColorComponents(); ++i) {
    const auto value = static_cast<float>(matte[i].AsNumber().value_or(NAN));
    Require(info.color_space->Range(i).Clamp(value) == value, kErrBadImage);
    info.matte.push_back(value);
  }
}

void ReadSoftMask(const ResourceScope& scope, CosStream stream, vexel::ImageInfo& info) {
  Require(stream, kErrBadImage);
  ImageStream mask(scope, stream);
  Require(!mask.HasMasks() && mask.info.kind == ImageKind::kColor &&
              stream.HasName(atoms::ColorSpace, atoms::DeviceGray),
          kErrBadImage);
  const CosArray matte = stream.FindArray(atoms::Matte);
  // Premultiplied samples are read as the image is, beside its own.
  matte.empty() ? RequireHeldWhole(mask.info) : ReadMatte(matte, mask.info, info);
  info.mask = mask.MakeMask(ImageKind::kAlpha);
}

void ReadColorKey(CosArray ranges, ImageStream& image) {
  vexel::ImageInfo& info = image.info;
  // Ranges beyond one for each component say nothing, and are left out, as common readers
  // draw such images.
  const int32_t count = 2 * info.ColorComponents();
  Require(ranges.size() >= count, kErrBadImage);
  const auto sample = [&](int index) {
    const std::optional<int32_t> value = ranges[index].AsInt();
    Require(value, kErrBadImage);
    return image.AsDecoded(*value);
  };
  for (int i = 0; i < count; i += 2) info.color_key.push_back({sample(i), sample(i + 1)});
}

void ReadMasks(const ResourceScope& scope, CosStream stream, const ImageOptions& options,
               ImageStream& image) {
  vexel::ImageInfo& info = image.info;
  const CosValue soft_mask = stream.Get(atoms::SMask);
  const CosValue in_data_value = stream.Get(atoms::SMaskInData);
  Require(!in_data_value || in_data_value.AsInt(), kErrBadImage);
  const int32_t in_data = in_data_value.AsInt().value_or(kNoMaskInData);
  Require(
      in_data >= kNoMaskInData && in_data <= (soft_mask ? kNoMaskInData : kPremultipliedMaskInData),
      kErrBadImage);
  const bool uses_soft_mask = options.use_gis_soft_masks ||
                              !stream.FindDict(atoms::Measure).HasName(atoms::Subtype, atoms::GEO);

  const CosValue mask = stream.Get(atoms::Mask);
  if (uses_soft_mask && soft_mask) {
    ReadSoftMask(scope, soft_mask, info);
  } else if (uses_soft_mask && in_data != kNoMaskInData) {
    info.mask = image.MakeMaskFromData(static_cast<MaskInData>(in_data));
    if (in_data == kPremultipliedMaskInData) info.matte.assign(info.ColorComponents(), 0);
  } else if (mask.IsStream()) {
    // Only the mask's own samples are read, never its masks, so a mask that is the image itself
    // (or that names the image as its mask) cannot recurse. Such an image is drawn through its
    // own samples, as other readers draw it, rather than refused and lost.
    ImageStream stencil(scope, mask);
    Require(stencil.info.kind == ImageKind::kColor || !stencil.HasMasks(), kErrBadImage);
    // A gray image in a stencil's place gives opacities.
    info.mask = stencil.info.kind == ImageKind::kStencil ? stencil.MakeImage()
                                                         : stencil.MakeMask(ImageKind::kAlpha);
  } else if (mask.IsArray()) {
    ReadColorKey(mask, image);
  }
}

}  // namespace

ImageResource AcquireImageXObject(const ResourceScope& scope, CosStream stream,
                                  const ImageOptions& options) {
  ImageStream image(scope, stream);
  if (image.info.kind == ImageKind::kStencil) {
    Require(!image.HasMasks(), kErrBadImage);
    return {image.MakeImage()};
  }
  image.info.opi = IPMakeOPIProxy(stream.FindDict(atoms::OPI));
  ReadMasks(scope, stream, options, image);
  return {image.MakeImage(), ReadImageIntent(stream)};
}

}  // namespace zolf
