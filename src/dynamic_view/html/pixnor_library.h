// The picture encoder that writes a translation's GIF, JPEG and PNG files. Each call gives a
// result whose low 32 bits are 0 on success; encoded bytes go to a client's write procedure.
#pragma once

#include <cstdint>

namespace zolf {

namespace Pixnor::Impl {
struct LibInstance;
struct OutputStream;
struct GifEncodeOptions;
struct JpegEncodeOptions;
struct PngEncodeOptions;
struct Encoder;
}  // namespace Pixnor::Impl

using PixnorResult = uint64_t;
using PixnorLibInstance = Pixnor::Impl::LibInstance*;
using PixnorOutputStream = Pixnor::Impl::OutputStream*;
using PixnorGifEncodeOptions = Pixnor::Impl::GifEncodeOptions*;
using PixnorJpegEncodeOptions = Pixnor::Impl::JpegEncodeOptions*;
using PixnorPngEncodeOptions = Pixnor::Impl::PngEncodeOptions*;
using PixnorEncoder = Pixnor::Impl::Encoder*;

// The low 32 bits of a failing result.
enum PixnorErrorCode : uint32_t {
  kPixnorBadArgument = 1,
  kPixnorUnsupported = 2,
  kPixnorBadState = 3,
  kPixnorWriteFailed = 4,  // what a write procedure gives when its stream failed
  kPixnorShortWrite = 5,   // the write procedure took fewer bytes than it was given
  kPixnorNoMemory = 6,
};

// RGB is 0, the value that the image writer always passes for its three or four components.
enum PixnorColorSpace : uint32_t { kPixnorRGB = 0, kPixnorGray = 1 };
// With an alpha channel each pixel's last sample is its opacity.
enum PixnorTransparency : uint32_t { kPixnorOpaque = 0, kPixnorAlphaChannel = 1 };

inline constexpr uint32_t kPixnorFinestQuality = 12;
inline constexpr uint32_t kPixnorDefaultQuality = 8;

// Gives 0 and sets `written` to the bytes taken, or gives the stream's failure.
using PixnorWriteProc = uint32_t (*)(void* client_data, const uint8_t* bytes, uint64_t count,
                                     uint64_t* written);

struct PixnorOutputStreamCallBacks {
  PixnorOutputStreamCallBacks() = default;
  ~PixnorOutputStreamCallBacks() = default;
  PixnorWriteProc write = nullptr;
};

struct PixnorDimension {
  PixnorDimension(uint32_t width_, uint32_t height_) : width(width_), height(height_) {}
  ~PixnorDimension() = default;
  uint32_t width;
  uint32_t height;
};

// Rows of pixels, samples interleaved, with no padding; a part may end inside a row.
struct PixnorPixelPartBuffer {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
};

PixnorResult PixnorCreateLibInstance(uint32_t reserved1, uint32_t reserved2, uint32_t reserved3,
                                     PixnorLibInstance* instance, uint32_t reserved4);
PixnorResult PixnorDestroyLibInstance(PixnorLibInstance instance);
PixnorResult PixnorLibCreateOutputStream(PixnorLibInstance instance, void* client_data,
                                         const PixnorOutputStreamCallBacks* callbacks,
                                         PixnorOutputStream* stream);
PixnorResult PixnorLibDestroyOutputStream(PixnorOutputStream stream);
PixnorResult PixnorLibCreateGifEncodeOptions(PixnorLibInstance instance,
                                             PixnorGifEncodeOptions* options);
PixnorResult PixnorLibCreateJpegEncodeOptions(PixnorLibInstance instance,
                                              PixnorJpegEncodeOptions* options);
PixnorResult PixnorLibCreatePngEncodeOptions(PixnorLibInstance instance,
                                             PixnorPngEncodeOptions* options);
PixnorResult PixnorLibDestroyGifEncodeOptions(PixnorGifEncodeOptions options);
PixnorResult PixnorLibDestroyJpegEncodeOptions(PixnorJpegEncodeOptions options);
PixnorResult PixnorLibDestroyPngEncodeOptions(PixnorPngEncodeOptions options);
// From 0, the coarsest, to 12, the finest.
PixnorResult PixnorJpegEncodeOptionsSetQualityLevel(PixnorJpegEncodeOptions options,
                                                    uint32_t level);
PixnorResult PixnorLibCreateEncoderForGIF(PixnorLibInstance instance, PixnorOutputStream stream,
                                          PixnorGifEncodeOptions options, PixnorEncoder* encoder);
PixnorResult PixnorLibCreateEncoderForJPEG(PixnorLibInstance instance, PixnorOutputStream stream,
                                           PixnorJpegEncodeOptions options, PixnorEncoder* encoder);
PixnorResult PixnorLibCreateEncoderForPNG(PixnorLibInstance instance, PixnorOutputStream stream,
                                          PixnorPngEncodeOptions options, PixnorEncoder* encoder);
PixnorResult PixnorLibDestroyEncoder(PixnorEncoder encoder);
PixnorResult PixnorEncoderSetColorSpace(PixnorEncoder encoder, uint32_t color_space);
// Only 8 bits per sample are taken.
PixnorResult PixnorEncoderSetCommonColorBitDepth(PixnorEncoder encoder, uint32_t bits);
PixnorResult PixnorEncoderSetImageSize(PixnorEncoder encoder, PixnorDimension size);
PixnorResult PixnorEncoderSetTransparencyType(PixnorEncoder encoder, uint32_t transparency);
// The file is written when the last pixel arrives; its settings are fixed from the first part.
PixnorResult PixnorEncoderWritePixelPartBuffers(PixnorEncoder encoder,
                                                const PixnorPixelPartBuffer* parts, uint32_t count);

}  // namespace zolf
