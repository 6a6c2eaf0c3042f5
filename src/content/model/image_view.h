// Read-only views of an image XObject's compressed form: a Flate view, and a JPEG 2000 view that
// also shows the code stream's attributes, its colour specifications by precedence and its palette.
// And the JPEG 2000 decoder object that an image element keeps for a JPXDecode image.
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/jpx/image.h"
#include "content/model/color_space.h"
#include "content/model/element.h"
#include "io/streams/stream.h"
#include "zolf/content_images.h"

struct _t_PDEImageFlate : _t_PDECosElement {
  static constexpr PDEType kType = kPDEImageFlate;
  explicit _t_PDEImageFlate(CosObj stream) { SetCosObj(stream, true); }
  PDEType GetType() const override { return kPDEImageFlate; }
  const char* GetTypeName() const override { return "PDEImageFlate"; }
};

struct _t_JPXColorSpace : _t_PDEObject {
  static constexpr PDEType kType = kJPXColorSpace;
  PDEType GetType() const override { return kJPXColorSpace; }
  const char* GetTypeName() const override { return "JPXColorSpace"; }

  int32_t precedence = 0;
  uint32_t kind = 0;
  JPXEnumColorSpaceAttrs enum_attrs{};
  zolf::Bytes profile;
  zolf::Ref<_t_JPXColorSpace> next;
};

struct _t_JPXPalette : _t_PDEObject {
  static constexpr PDEType kType = kJPXPalette;
  PDEType GetType() const override { return kJPXPalette; }
  const char* GetTypeName() const override { return "JPXPalette"; }

  int32_t num_entries = 0;
  uint32_t stored_depths[24] = {};  // bit depth minus 1
  int32_t num_components = 0;
  zolf::Bytes table;  // entry after entry, each its components in order
};

struct _t_PDEImageJPX : _t_PDECosElement {
  static constexpr PDEType kType = kPDEImageJPX;
  explicit _t_PDEImageJPX(CosObj stream) { SetCosObj(stream, true); }
  PDEType GetType() const override { return kPDEImageJPX; }
  const char* GetTypeName() const override { return "PDEImageJPX"; }

  // Reads the code stream's attributes, colour specifications and palette, once.
  void Load();

  uint32_t num_color_spaces = 0;
  std::optional<JPXImageAttrs> attrs;
  zolf::Ref<_t_JPXColorSpace> first_color_space;
  zolf::Ref<_t_JPXPalette> palette;
};

namespace zolf {

// The code stream of a stream whose only filter is JPXDecode; nothing when it cannot be read.
std::optional<Ref<const jpx::Image>> PDEOpenJPXImage(CosObj stream);

// What an image element needs of its JPEG 2000 data: geometry, depth, colour and samples.
class PDEImageJPXImpl : public RefCounted {
 public:
  // Raises kErrImageParse when no JPEG 2000 decoding stream can be opened on the stream.
  explicit PDEImageJPXImpl(CosObj stream);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t num_components() const { return num_components_; }
  bool has_palette() const { return image_->palette() != nullptr; }
  // The samples are the colours, or with `indices` and a palette the indices, one a pixel: those
  // that the Indexed space of MakeColorSpace takes.
  // 16, 8, 4, 2 or 1, from the deepest component; 8 or 16 for indices.
  int32_t BitsPerComponent(bool indices) const;
  uint64_t DataSize(bool indices) const;
  // Fills `buffer` of DataSize(indices) bytes.
  void ReadData(uint8_t* buffer, bool indices);
  StmPtr OpenDataStm(bool indices);
  // An Indexed space over the palette, else one of the colour profile; the caller owns it.
  Ref<_t_PDEColorSpace> MakeColorSpace() const;

 private:
  Bytes Decode(bool indices) const;
  const Bytes& Decoded(bool indices);

  CosObj stream_;
  Ref<const jpx::Image> image_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t num_components_ = 0;
  uint8_t depths_[64] = {};
  std::optional<Bytes> decoded_[2];  // the colours, the indices
};

}  // namespace zolf
