// Image XObjects and inline images, as images of the graphics library.
#pragma once

#include <optional>

#include "io/streams/stream.h"
#include "render/resources/resources.h"
#include "syntax/byte_cursor.h"

namespace zolf {

// The drawing parameters that concern images.
struct ImageOptions {
  bool use_gis_soft_masks = true;
  bool no_resampling = false;  // of the 1-bit images of a Type 3 glyph
  uint32_t inline_length_key_flags = 0;
};

struct ImageResource {
  Ref<const vexel::Image> image;  // of the kind kColor or kStencil; null draws nothing
  std::optional<vexel::Intent> intent;
};

// Decodes no samples: that waits until a port reads them.
ImageResource AcquireImageXObject(const ResourceScope& scope, CosStream stream,
                                  const ImageOptions& options);

// `input` holds the whole content. It stands at the data, and is left past "EI". The dictionary may
// have abbreviations, and is destroyed after the call, so the image does not depend on it. After a
// raise the input has not moved.
ImageResource ReadInlineImage(const ResourceScope& scope, CosDict dict, ByteCursor& input,
                              const ImageOptions& options);
// Only moves the input, and decodes nothing.
void SkipInlineImage(CosDict dict, ByteCursor& input);
// Moves the input past the data and "EI" as a host's reader of inline images does: the data are
// as long as the image that the dictionary describes with these resources, through its filters.
// Raises for an image that cannot be described and for data that do not fit the description; the
// input has then not moved.
void ReadPastInlineImage(CosDict resources, CosDict dict, ByteCursor& input);
// The same over a stream that stands at the data, which is left anywhere after a raise.
void ReadPastInlineImage(CosDict resources, CosDict dict, Stream& content);
// Passes an image that is not drawn, or could not be: as ReadPastInlineImage does, and only where
// that raises as SkipInlineImage does.
void PassInlineImage(CosDict resources, CosDict dict, ByteCursor& input);

}  // namespace zolf
