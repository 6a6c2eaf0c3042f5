/*
 * Turns the picture encoder's result codes into exceptions and routes its output to client
 * streams. The wrappers pass a result through `Check`, except the destroying ones, which drop it.
 * Encoded bytes come back the other way: the encoder calls `PixnorWriteTrampoline` with the
 * address of an `OutputStream`, whose virtual `Write` takes them, and `FileOutputStream` passes
 * them on to a file. A stream has to stay alive until the last pixels are written, because the
 * encoder then delivers the finished picture through it.
 */
#include "dynamic_view/html/pixnor.h"

#include <algorithm>
#include <limits>

#include "zolf/file.h"

namespace zolf {

namespace Pixnor {

void Check(PixnorResult result) {
  if (const auto code = static_cast<uint32_t>(result)) throw Exception(code);
}

// Registers `this` as client data while the derived part is not yet built. That works because
// creating the stream only stores the pointer; `Write` is first called when an encoder delivers a
// picture.
OutputStream::OutputStream(PixnorLibInstance instance) {
  handle = nullptr;
  PixnorResult result;
  {
    // May go out of scope after the call, since the library copies the procedure out of it.
    PixnorOutputStreamCallBacks callbacks;
    callbacks.write = PixnorWriteTrampoline;
    result = PixnorLibCreateOutputStream(instance, this, &callbacks, &handle);
  }
  // A throw here skips the destructor, but nothing is left to free: a failed creation leaves
  // `handle` null.
  Check(result);
}

OutputStream::~OutputStream() {
  if (handle) {
    PixnorLibDestroyOutputStream(handle);
    handle = nullptr;
  }
}

void CreateLibInstance(PixnorLibInstance& instance) {
  instance = nullptr;
  Check(PixnorCreateLibInstance(0, 0, 0, &instance, 0));
}

void LibCreateOutputStream(PixnorLibInstance instance, void* client_data,
                           const PixnorOutputStreamCallBacks& callbacks,
                           PixnorOutputStream& stream) {
  stream = nullptr;
  Check(PixnorLibCreateOutputStream(instance, client_data, &callbacks, &stream));
}

void LibCreateGifEncodeOptions(PixnorLibInstance instance, PixnorGifEncodeOptions& options) {
  options = nullptr;
  Check(PixnorLibCreateGifEncodeOptions(instance, &options));
}

void LibCreateJpegEncodeOptions(PixnorLibInstance instance, PixnorJpegEncodeOptions& options) {
  options = nullptr;
  Check(PixnorLibCreateJpegEncodeOptions(instance, &options));
}

void LibCreatePngEncodeOptions(PixnorLibInstance instance, PixnorPngEncodeOptions& options) {
  options = nullptr;
  Check(PixnorLibCreatePngEncodeOptions(instance, &options));
}

// A level above `kPixnorFinestQuality` is refused and so throws; it is not clamped.
void JpegEncodeOptionsSetQualityLevel(PixnorJpegEncodeOptions options, uint32_t level) {
  Check(PixnorJpegEncodeOptionsSetQualityLevel(options, level));
}

void LibCreateEncoderForGIF(PixnorLibInstance instance, PixnorOutputStream stream,
                            PixnorGifEncodeOptions options, PixnorEncoder& encoder) {
  encoder = nullptr;
  Check(PixnorLibCreateEncoderForGIF(instance, stream, options, &encoder));
}

// The level is copied out of `options` here, so the options may be destroyed once the encoder
// exists, while `stream` is kept by address.
void LibCreateEncoderForJPEG(PixnorLibInstance instance, PixnorOutputStream stream,
                             PixnorJpegEncodeOptions options, PixnorEncoder& encoder) {
  encoder = nullptr;
  Check(PixnorLibCreateEncoderForJPEG(instance, stream, options, &encoder));
}

void LibCreateEncoderForPNG(PixnorLibInstance instance, PixnorOutputStream stream,
                            PixnorPngEncodeOptions options, PixnorEncoder& encoder) {
  encoder = nullptr;
  Check(PixnorLibCreateEncoderForPNG(instance, stream, options, &encoder));
}

void EncoderSetColorSpace(PixnorEncoder encoder, uint32_t color_space) {
  Check(PixnorEncoderSetColorSpace(encoder, color_space));
}

void EncoderSetCommonColorBitDepth(PixnorEncoder encoder, uint32_t bits) {
  Check(PixnorEncoderSetCommonColorBitDepth(encoder, bits));
}

// `size` goes when this returns or throws.
void EncoderSetImageSize(PixnorEncoder encoder, PixnorDimension size) {
  Check(PixnorEncoderSetImageSize(encoder, size));
}

void EncoderSetTransparencyType(PixnorEncoder encoder, uint32_t transparency) {
  Check(PixnorEncoderSetTransparencyType(encoder, transparency));
}

// The call that completes the picture also encodes and delivers it, so a failed write to the
// stream is thrown from here.
void EncoderWritePixelPartBuffers(PixnorEncoder encoder, const PixnorPixelPartBuffer* parts,
                                  uint32_t count) {
  Check(PixnorEncoderWritePixelPartBuffers(encoder, parts, count));
}

void DestroyLibInstance(PixnorLibInstance instance) { PixnorDestroyLibInstance(instance); }
void LibDestroyOutputStream(PixnorOutputStream stream) { PixnorLibDestroyOutputStream(stream); }
void LibDestroyGifEncodeOptions(PixnorGifEncodeOptions options) {
  PixnorLibDestroyGifEncodeOptions(options);
}
void LibDestroyJpegEncodeOptions(PixnorJpegEncodeOptions options) {
  PixnorLibDestroyJpegEncodeOptions(options);
}
void LibDestroyPngEncodeOptions(PixnorPngEncodeOptions options) {
  PixnorLibDestroyPngEncodeOptions(options);
}
void LibDestroyEncoder(PixnorEncoder encoder) { PixnorLibDestroyEncoder(encoder); }

}  // namespace Pixnor

uint32_t PixnorWriteTrampoline(void* client_data, const uint8_t* bytes, uint64_t count,
                               uint64_t* written) {
  try {
    // `client_data` must be the exact `OutputStream` pointer the constructor registered. A count
    // other than the one offered, such as 0 or a negative one turned huge, makes the encoder
    // report a short write.
    const int64_t taken = static_cast<Pixnor::OutputStream*>(client_data)->Write(bytes, count);
    if (written) *written = static_cast<uint64_t>(taken);
    return 0;
  } catch (const std::exception&) {
    return kPixnorWriteFailed;
  }
}

int64_t FileOutputStream::Write(const uint8_t* bytes, uint64_t count) {
  // Taking no bytes makes the encoder fail with a short write instead of losing the picture
  // silently.
  if (!file) return 0;
  // The file layer takes a signed 32-bit count; the encoder hands over blocks well below it.
  const auto clipped =
      static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
  return int64_t{KSFileWrite(file, bytes, clipped)};
}

}  // namespace zolf
