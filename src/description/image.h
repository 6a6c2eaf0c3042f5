// What the description layer knows of one image XObject: its size in samples, colour space, bits,
// masks, placement and resolution, whether its samples can be used as stored, and those samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cos/objects/handle.h"
#include "zolf/content_images.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::description {

// Decoded samples of an image, row by row.
class CPDFImageData {
 public:
  CPDFImageData(uint8_t bits, uint8_t components, int32_t width, int32_t rows)
      : bits_per_component(bits), components(components), width(width), rows(rows) {}
  CPDFImageData(const CPDFImageData&) = delete;
  CPDFImageData& operator=(const CPDFImageData&) = delete;
  virtual ~CPDFImageData() { FreeBuffer(); }

  // Bytes of one row: bits × components × width, rounded up to whole bytes.
  int64_t RowBytes() const;
  // Frees a previous buffer and allocates `rows` rows, zeroed, or `size` bytes when it is not 0
  // (one byte for a size of 0). False when the allocation fails.
  bool Allocate(int32_t new_rows, int64_t size = 0);
  // Frees an owned buffer; rows and width become 0.
  void Clear();

  uint8_t bits_per_component;
  uint8_t components;
  int32_t width;
  int32_t rows;
  uint8_t* buffer = nullptr;
  int64_t size = 0;
  bool owns_buffer = true;

 private:
  void FreeBuffer();
};

class CPDFImage {
 public:
  // An image element of page content: placement, bounds and resolution are known.
  CPDFImage(PDEImage image, std::string name);
  // An image stream alone: the identity matrix, and bounds, user sizes and resolutions of 0.
  explicit CPDFImage(CosObj stream);
  CPDFImage(const CPDFImage&) = delete;
  CPDFImage& operator=(const CPDFImage&) = delete;
  virtual ~CPDFImage() = default;

  bool IsIndexed() const { return components == 1 && family == "Indexed"; }
  // Reads the decoded samples into `data`; an allocation failure leaves it null.
  void LoadImageData();
  // Reads the decoded samples into `into`; failures are recorded, not passed on.
  void ReadSamples(CPDFImageData* into) const;
  // Components of a colour-space family; `space` is the space itself (an array for ICCBased).
  static uint8_t GetComponentCount(CosObj space, const std::string& family);

  CosObj stream = kCosNullObj;
  CosObj dictionary = kCosNullObj;
  std::string name;
  KSFixedMatrix matrix{0x10000, 0, 0, 0x10000, 0, 0};
  KSFixedRect bounds{0, 0, 0, 0};
  int32_t height = 0;
  int32_t width = 0;
  KSFixed user_height = 0;
  KSFixed user_width = 0;
  KSFixed resolution_horizontal = 0;
  KSFixed resolution_vertical = 0;
  std::string family;
  std::string base_family;
  uint8_t components = 0;
  uint8_t base_components = 0;
  uint8_t bits_per_component = 0;
  int32_t stream_length = 0;
  bool image_mask = false;
  bool has_mask = false;
  bool has_soft_mask = false;
  bool color_key_mask = false;
  uint32_t mask_object = 0;
  uint32_t soft_mask_object = 0;
  bool plain_rgb = true;
  bool jpeg2000 = false;
  std::unique_ptr<CPDFImageData> data;

 private:
  void ReadStreamLength();
  void ComputeBounds();
  void ReadImageDict();
  void ReadColorSpace(CosObj space);
  void ComputeResolution();
  void ComputePlainRGB();
};

}  // namespace zolf::description
