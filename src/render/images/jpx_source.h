// JPEG 2000 images (ISO 32000-1, 7.4.9), whose data describe their own colours and depth.
#pragma once

#include "codecs/jpx/image.h"
#include "render/images/image_resource.h"

namespace zolf {

// A codestream, and how its samples become those of an image.
struct JpxSource {
  // Nothing unless JPXDecode is the stream's last filter, and the headers can be read.
  static std::optional<JpxSource> Open(CosStream stream);

  // Sets the depth and the colour space of a colour image. `stated` is the dictionary's space, if
  // any, which holds over the codestream's. Raises when there is no usable one.
  void DescribeColor(const ResourceScope& scope, Ref<const vexel::ColorSpace> stated,
                     vexel::ImageInfo& info);

  Ref<jpx::Image> image;
  jpx::SampleFormat format;
  bool is_ycc = false;
  Bytes palette;  // whole 8-bit colours, for indices that no Indexed space looks up
};

// The profile of an enumerated RGB space other than sRGB: e-sRGB or ROMM-RGB; null for any
// other code.
Ref<const kce::Profile> JpxEnumeratedRgbProfile(uint32_t space);

// What the samples of each component of a CIELab image span (ISO/IEC 15444-2, M.11.7.4), at
// `depth` bits.
Vector<vexel::Interval> LabRanges(const jpx::ColorSpec& spec, int depth);

// Decodes only the part and the resolution that a port asks for.
Ref<const vexel::ImageProducer> NewJpxProducer(PDDoc doc, CosStream stream,
                                               const vexel::ImageInfo& info, JpxSource source);

}  // namespace zolf
