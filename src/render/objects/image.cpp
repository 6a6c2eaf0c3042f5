// What can be asked of image XObjects and inline images.

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "render/objects/color_family.h"
#include "render/objects/graphic.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

// PDImageGetAttrs copies this record byte for byte up to the size the caller states, so its layout
// is a contract with callers.
static_assert(sizeof(PDImageAttrs) == 80);

// hival is the highest index, not the entry count: a table of 256 entries gives 255. A space that
// is not indexed gets 0.
void DescribeSpace(const vexel::ColorSpace& space, PDImageAttrs& attrs) {
  attrs.components = space.components();
  attrs.isIndexed = space.family() == vexel::ColorFamily::kIndexed;
  attrs.hival = attrs.isIndexed ? space.table_entries() - 1 : 0;
}

// Bytes of the unpacked samples, each row padded to a whole byte. At 1 bit, 1 component and 10 by
// 3 pixels a row takes (10 + 7) / 8 = 2 bytes and the image 6. A negative size, or a depth other
// than 1, 2, 4 or 8, gives 0 instead of an error.
int32_t DataLength(const PDImageAttrs& attrs) {
  const int64_t bits = attrs.bitsPerComponent;
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || attrs.width < 0 || attrs.height < 0) {
    return 0;
  }
  const int64_t row_bytes = (bits * attrs.components * attrs.width + 7) / 8;
  // Dividing the limit tests the product before it is narrowed to 32 bits; a height of 0 is let
  // through first, as it cannot divide.
  Require(attrs.height == 0 || row_bytes <= INT32_MAX / attrs.height, kErrNumberOutOfRange);
  return static_cast<int32_t>(row_bytes * attrs.height);
}

Ref<const vexel::ColorSpace> SpaceOf(const _t_PDGraphic& image) {
  const auto colors = MakeRef<ColorSetupObject>(image.dict, image.resources);
  const ResourceScope scope{FindDocument(image.dict), image.resources, *colors};
  return AcquireColorSpace(scope, image.dict.Get(atoms::ColorSpace))->space;
}

// A space is a bare name or an array led by its family: /DeviceRGB gives DeviceRGB, [/Indexed
// /DeviceRGB 255 ...] gives Indexed. Anything else gives KSAtomNull.
KSAtom NameOfSpace(CosValue space) {
  return (space.IsArray() ? CosArray(space)[0] : space).AsName().value_or(KSAtomNull);
}

PDImageAttrs DescribeXObject(const _t_PDGraphic& image) {
  const CosDict dict = image.dict;
  const CosValue space = dict.Get(atoms::ColorSpace);
  const CosArray decode = dict.FindArray(atoms::Decode);
  PDImageAttrs attrs{.width = dict.FindInt(atoms::Width).value_or(0),
                     .height = dict.FindInt(atoms::Height).value_or(0),
                     .bitsPerComponent = dict.FindInt(atoms::BitsPerComponent).value_or(0),
                     .imageMask = dict.FindBool(atoms::ImageMask) == true,
                     .interpolate = dict.FindBool(atoms::Interpolate) == true,
                     .hasDecode = decode.IsArray(),
                     .colorSpaceName = NameOfSpace(space),
                     .colorSpace = space,
                     .components = 1};
  // Numbers that the dictionary lacks become 0, so hasDecode is what tells a real array from none.
  for (size_t i = 0; i < std::size(attrs.decode); ++i) {
    attrs.decode[i] = KSDoubleToFixed(decode[i].AsNumber().value_or(0));
  }
  // Must come before DataLength, which multiplies by components. An image without a space, such as
  // a mask, keeps the 1 component set above.
  if (const auto resolved = space ? SpaceOf(image) : nullptr) DescribeSpace(*resolved, attrs);
  attrs.dataLength = DataLength(attrs);
  return attrs;
}

// Reads the parsed image, not its dictionary, whose keys may be abbreviated; the decode array's
// presence and the space's value are looked up there under both spellings.
PDImageAttrs DescribeInlineImage(const _t_PDGraphic& image) {
  const vexel::ImageInfo& info = image.image->info();
  PDImageAttrs attrs{.width = info.width,
                     .height = info.height,
                     .bitsPerComponent = info.bits_per_component,
                     .imageMask = info.kind == vexel::ImageKind::kStencil,
                     .interpolate = info.interpolate,
                     .hasDecode = image.dict.Has(atoms::D) || image.dict.Has(atoms::Decode),
                     .colorSpaceName = atoms::DeviceGray,
                     .colorSpace = CosValue::Name(atoms::DeviceGray),
                     .components = 1};
  if (info.color_space) {
    DescribeSpace(*info.color_space, attrs);
    attrs.colorSpaceName = FamilyName(*info.color_space);
    attrs.colorSpace = image.dict.Find(atoms::CS).value_or(image.dict.Get(atoms::ColorSpace));
  }
  // decode holds a low and a high for each component, so component 1 lands in decode[2] and
  // decode[3]. Components beyond its room are left out.
  for (int c = 0; c < std::min<int>(attrs.components, std::size(attrs.decode) / 2); ++c) {
    const auto [low, high] = image.image->Decode(c);
    attrs.decode[2 * c] = KSDoubleToFixed(low);
    attrs.decode[2 * c + 1] = KSDoubleToFixed(high);
  }
  attrs.dataLength = DataLength(attrs);
  return attrs;
}

// A lookup table has as many bytes to an entry as its base has components. Of the families with
// components, Lab and CalCMYK give no table, as neither do an ICC profile or DeviceN.
int32_t LookupComponents(KSAtom base) {
  return base == atoms::Lab || base == atoms::CalCMYK ? 0 : ComponentsOfFamily(base);
}

}  // namespace
}  // namespace zolf

int32_t PDImageGetAttrs(PDImage image, PDImageAttrs* attrs, int32_t size) {
  return Guard([&] {
    // A caller's record may end before components; the copy below stops at its size, and leaves
    // bytes past sizeof all as they were.
    Require(attrs && size >= int32_t{offsetof(PDImageAttrs, components)});
    const PDImageAttrs all = DescribeXObject(Checked(image, GraphicKind::kXObject));
    std::memcpy(attrs, &all, std::min<size_t>(size, sizeof all));
    return all.dataLength;
  });
}

int32_t PDInlineImageGetAttrs(PDInlineImage image, PDInlineImageAttrs* attrs, int32_t size) {
  return Guard([&] {
    Require(attrs && size >= int32_t{sizeof *attrs});
    *attrs = DescribeInlineImage(Checked(image, GraphicKind::kInlineImage));
    return attrs->dataLength;
  });
}

const uint8_t* PDImageColorSpaceGetIndexLookup(PDImage image, uint8_t* buffer, int32_t size) {
  return Guard([&]() -> const uint8_t* {
    const CosArray space = Checked(image, GraphicKind::kXObject).dict.FindArray(atoms::ColorSpace);
    // Computed in 64 bits, since hival may be INT32_MAX. A missing hival gives -1 + 1 = 0 entries
    // and fails the check below; 255 over DeviceRGB gives 256 * 3 = 768 bytes.
    const int64_t entries = int64_t{space[2].AsInt().value_or(-1)} + 1;
    const int64_t length = entries * LookupComponents(NameOfSpace(space[1]));
    Require(space[0].IsName(atoms::Indexed) && length > 0 && length <= size);
    if (const auto table = space[3].AsString()) {
      Require(table->size() <= static_cast<size_t>(size));
      // Without a buffer the string's own bytes are returned uncopied; a table in a stream has to
      // be read into the caller's buffer.
      if (!buffer) return AsBytes(*table).data();
      std::ranges::copy(*table, buffer);
      return buffer;
    }
    Require(buffer);
    const MutableByteSpan table(buffer, length);
    Require(CosStream(space[3]).ReadStart(table) == table.size(), kErrIndexedTableTooSmall);
    return buffer;
  });
}

void PDInlineImageColorSpaceGetIndexLookup(PDInlineImage image, uint8_t* buffer, int32_t size) {
  Guard([&] {
    const auto& space = Checked(image, GraphicKind::kInlineImage).image->info().color_space;
    Require(buffer && space && space->family() == vexel::ColorFamily::kIndexed);
    Require(std::ssize(space->table()) <= size);
    std::ranges::copy(space->table(), buffer);
  });
}

int32_t PDInlineImageGetData(PDInlineImage image, uint8_t* buffer, int32_t size) {
  return Guard([&] {
    const int32_t length =
        DescribeInlineImage(Checked(image, GraphicKind::kInlineImage)).dataLength;
    Require(buffer && length <= size);
    if (length == 0) return length;
    const vexel::ImageInfo& info = image->image->info();
    // Asks for the whole image at its own size, so that each row holds the samples unscaled.
    const Ref<vexel::ImageRows> rows =
        image->image->producer()->Open({{0, 0, info.width, info.height}, info.width, info.height});
    // Exact, since DataLength multiplied by this same height, which is not 0 here, or length would
    // have been.
    const size_t row_bytes = length / info.height;
    for (int y = 0; y < info.height; ++y) {
      const uint8_t* row = rows && rows->width() == info.width ? rows->Row(y) : nullptr;
      Require(row, kErrImageDataShort);
      std::memcpy(buffer + y * row_bytes, row, row_bytes);
    }
    return length;
  });
}
