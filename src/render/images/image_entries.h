// The entries that the dictionaries of image XObjects and of inline images have in common.
#pragma once

#include "render/images/image_resource.h"

namespace zolf {

// Raises the Cos layer's errors for what is not a number, or is negative.
int ReadImageCount(CosValue value);
// Raises for a space that cannot be made, and for a Pattern space.
Ref<const vexel::ColorSpace> ReadImageColorSpace(const ResourceScope& scope, CosValue object);
// Once the kind and the colour space are known. A null value keeps the default.
void ReadImageDecode(CosValue value, vexel::ImageInfo& info);
std::optional<vexel::Intent> ReadImageIntent(CosDict dict);

// Of all decoded samples. Raises kErrBadImage when a row does not fit in 32 bits.
uint64_t ImageDataSize(const vexel::ImageInfo& info);
// Raises kErrBadImage for an image too wide or too high to be drawn, before its data are read.
void RequireDrawableSize(const vexel::ImageInfo& info);

// The one filter of the stream; null if it has none or several.
CosValue OnlyFilter(CosStream stream);

}  // namespace zolf
