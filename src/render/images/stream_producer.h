// The samples of an image XObject, read row by row through its stream's filters.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/image.h"
#include "zolf/document.h"

namespace zolf {

// For the document's thread, and only while the document is open.
class CosImageProducer : public vexel::ImageProducer {
 public:
  CosImageProducer(PDDoc doc, CosStream stream, vexel::ImageInfo info);

  Ref<vexel::ImageRows> Open(const vexel::ImageRequest& request) const override;
  std::optional<vexel::EncodedImage> Encoded() const override;

 protected:
  // Whether the mean of some samples is the mean of their colours, so that a codec may reduce them.
  bool MayBeReduced() const;

  const PDDoc doc_;
  const CosStream stream_;
  const vexel::ImageInfo info_;

 private:
  Ref<vexel::ImageRows> OpenJpeg(int reduction) const;
};

// The size at which the samples of an image XObject come out of its filters and are drawn: the
// size of a JPEG image of `components` components whose data end the filters, the dictionary's
// `width` x `height` otherwise. A JPEG of the dictionary's width keeps its height, so that a
// short image stays short.
struct SampleSize {
  int width = 0;
  int height = 0;
};
SampleSize DecodedSampleSize(CosStream stream, int width, int height, int bits_per_component,
                             int components);

// Logs, once for a document, that the data of an image ended early or was damaged.
void LogShortImageData(PDDoc doc);

}  // namespace zolf
