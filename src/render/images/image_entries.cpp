/*
 * Turns dictionary values into checked fields of an ImageInfo, and raises where a value cannot be
 * used. A caller sets the size, the kind, the depth and the colour space first, because the Decode
 * reader and the size sum work from them. Nothing is kept between calls, and no samples are read.
 */
#include "render/images/image_entries.h"

#include <algorithm>

#include "cos/objects/utilities.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {

int ReadImageCount(CosValue value) { return CosNonNegIntegerValue(value); }

Ref<const vexel::ColorSpace> ReadImageColorSpace(const ResourceScope& scope, CosValue object) {
  const Ref<const ColorSpaceResource> resource = AcquireColorSpace(scope, object);
  Require(!resource->is_pattern, kErrBadImage);
  Require(resource->space, kErrBadColorSpace);
  return resource->space;
}

void ReadImageDecode(CosValue value, vexel::ImageInfo& info) {
  if (!value) return;
  std::array<double, 2 * vexel::kMaxComponents> numbers;
  // Two numbers for each component: RGB needs 6, which become 3 intervals.
  const size_t count = 2 * static_cast<size_t>(info.ColorComponents());
  Require(CosArray(value).ReadNumbers(std::span(numbers).first(count)), kErrBadDecodeArray);
  info.decode.clear();
  for (size_t i = 0; i < count; i += 2) {
    info.decode.push_back({static_cast<float>(numbers[i]), static_cast<float>(numbers[i + 1])});
  }
  if (info.kind == vexel::ImageKind::kStencil) {
    // A stencil's bit either paints or does not, so only the plain pair and its inverse have a
    // meaning.
    const vexel::Interval pair = info.decode[0];
    Require(pair == vexel::Interval{0, 1} || pair == vexel::Interval{1, 0}, kErrBadDecodeArray);
  }
}

std::optional<vexel::Intent> ReadImageIntent(CosDict dict) {
  const std::optional<CosName> name = dict.Get(atoms::Intent).AsCosName();
  return name ? std::optional(RenderingIntentFromName(name->Text())) : std::nullopt;
}

uint64_t ImageDataSize(const vexel::ImageInfo& info) {
  const uint64_t row_bytes = info.RowBytes(info.width);
  // With a row held to 32 bits and the height an int, the product cannot overflow 64 bits.
  Require(row_bytes <= UINT32_MAX, kErrBadImage);
  return row_bytes * static_cast<uint64_t>(info.height);
}

void RequireDrawableSize(const vexel::ImageInfo& info) {
  Require(std::max(info.width, info.height) <= limits::kImageSide, kErrBadImage);
}

CosValue OnlyFilter(CosStream stream) {
  // FFilter, where present, wins over Filter.
  const CosArray filters = stream.Find(atoms::FFilter).value_or(stream.Get(atoms::Filter));
  if (filters.IsName()) return filters;
  return filters.size() == 1 ? filters[0] : CosValue();
}

}  // namespace zolf
