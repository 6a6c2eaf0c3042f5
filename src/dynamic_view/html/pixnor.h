// The image writer's side of the picture encoder: its failing results as exceptions, and the
// streams that take what it encodes.
#pragma once

#include <exception>

#include "dynamic_view/html/pixnor_library.h"
#include "zolf/stream.h"

namespace zolf {

namespace Pixnor {

class Exception : public std::exception {
 public:
  explicit Exception(uint32_t code_) : code(code_) {}
  uint32_t code;
};

template <class Handle>
struct BaseRef {
  Handle handle = nullptr;
};

// Takes what the encoder writes. Not copyable: the encoder holds its address.
class OutputStream : public BaseRef<Impl::OutputStream*> {
 public:
  explicit OutputStream(PixnorLibInstance instance);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  virtual ~OutputStream();

  // Gives how many bytes it took.
  virtual int64_t Write(const uint8_t* bytes, uint64_t count) = 0;
};

// Each clears its out handle, makes the call and throws Exception when it fails.
void CreateLibInstance(PixnorLibInstance& instance);
void LibCreateOutputStream(PixnorLibInstance instance, void* client_data,
                           const PixnorOutputStreamCallBacks& callbacks,
                           PixnorOutputStream& stream);
void LibCreateGifEncodeOptions(PixnorLibInstance instance, PixnorGifEncodeOptions& options);
void LibCreateJpegEncodeOptions(PixnorLibInstance instance, PixnorJpegEncodeOptions& options);
void LibCreatePngEncodeOptions(PixnorLibInstance instance, PixnorPngEncodeOptions& options);
void JpegEncodeOptionsSetQualityLevel(PixnorJpegEncodeOptions options, uint32_t level);
void LibCreateEncoderForGIF(PixnorLibInstance instance, PixnorOutputStream stream,
                            PixnorGifEncodeOptions options, PixnorEncoder& encoder);
void LibCreateEncoderForJPEG(PixnorLibInstance instance, PixnorOutputStream stream,
                             PixnorJpegEncodeOptions options, PixnorEncoder& encoder);
void LibCreateEncoderForPNG(PixnorLibInstance instance, PixnorOutputStream stream,
                            PixnorPngEncodeOptions options, PixnorEncoder& encoder);
void EncoderSetColorSpace(PixnorEncoder encoder, uint32_t color_space);
void EncoderSetCommonColorBitDepth(PixnorEncoder encoder, uint32_t bits);
void EncoderSetImageSize(PixnorEncoder encoder, PixnorDimension size);
void EncoderSetTransparencyType(PixnorEncoder encoder, uint32_t transparency);
void EncoderWritePixelPartBuffers(PixnorEncoder encoder, const PixnorPixelPartBuffer* parts,
                                  uint32_t count);

// These do not look at the result.
void DestroyLibInstance(PixnorLibInstance instance);
void LibDestroyOutputStream(PixnorOutputStream stream);
void LibDestroyGifEncodeOptions(PixnorGifEncodeOptions options);
void LibDestroyJpegEncodeOptions(PixnorJpegEncodeOptions options);
void LibDestroyPngEncodeOptions(PixnorPngEncodeOptions options);
void LibDestroyEncoder(PixnorEncoder encoder);

// Throws Exception when the low 32 bits of `result` are not zero.
void Check(PixnorResult result);

}  // namespace Pixnor

// The encoder's write procedure: a standard exception from the stream becomes its failure,
// and a raise of the library passes through.
uint32_t PixnorWriteTrampoline(void* client_data, const uint8_t* bytes, uint64_t count,
                               uint64_t* written);

// Writes at the file's position; the file stays open when the stream goes.
class FileOutputStream : public Pixnor::OutputStream {
 public:
  FileOutputStream(PixnorLibInstance instance, KSFile file_)
      : Pixnor::OutputStream(instance), file(file_) {}
  int64_t Write(const uint8_t* bytes, uint64_t count) override;

  KSFile file;
};

}  // namespace zolf
