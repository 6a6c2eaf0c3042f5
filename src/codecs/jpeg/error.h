// The ways in which the JPEG codec fails. Its filters turn them into library errors.
#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include "runtime/error.h"

namespace zolf {

// What the JPEG filters raise, as general errors without severity: any failure of the codec, no
// memory for the image, and parameters that the encoder cannot take.
inline constexpr KSErrorCode kErrJpegCodec = 1;
inline constexpr KSErrorCode kErrJpegNoMemory = 2;
inline constexpr KSErrorCode kErrJpegBadParameter = 3;

}  // namespace zolf

namespace zolf::jpeg {

enum GXJPEGError : int32_t {
  eGXJPEGErrorBadQuantTable = -1,
  eGXJPEGErrorUndefinedTable = -2,
  eGXJPEGErrorBadHuffmanData = -3,
  eGXJPEGErrorBadScanHeader = -4,
  eGXJPEGErrorScanDecodeFailed = -5,
  eGXJPEGErrorBadFrameHeader = -6,
  eGXJPEGErrorBadMarkerSequence = -7,
  eGXJPEGErrorBadPrecision = -8,
  eGXJPEGErrorBadComponentCount = -9,
  eGXJPEGErrorEmptyImage = -11,
  eGXJPEGErrorInvalidArgument = -102,
  eGXJPEGErrorInsufficientMemory = -103,
  eGXJPEGErrorMarkerAfterImageData = -104,
  eGXJPEGErrorWriteFailed = -105,
  eGXJPEGErrorUnexpectedException = -108,
  eGXJPEGErrorScanBeforeFrame = -109,
  eGXJPEGErrorScanBeforeQuantTables = -110,
  eGXJPEGErrorScanBeforeHuffmanTables = -111,
  eGXJPEGErrorBadSampling = -112,
  eGXJPEGErrorBadHuffmanCode = -300,
  eGXJPEGErrorCorruptScanData = -301,
  eGXJPEGErrorContentHandlerFailed = -350,
  eGXJPEGErrorInvalidTaskScheduler = -353,
  eGXJPEGErrorTooManyScans = -601,
  eGXJPEGErrorImageTooLarge = -602,
  eGXJPEGErrorSamplingNotSupported = -604,
};

class Exception : public std::exception {
 public:
  explicit Exception(GXJPEGError code) : code_(code) {}
  GXJPEGError code() const { return code_; }
  const char* what() const noexcept override { return "JPEG codec error"; }

 private:
  GXJPEGError code_;
};

inline void Expect(bool condition, GXJPEGError otherwise) {
  if (!condition) [[unlikely]]
    throw Exception(otherwise);
}

// Runs `body` and gives what it gives; a failure of the codec raises kErrJpegCodec.
template <typename Body>
auto RaisingCodecErrors(Body body) {
  try {
    return body();
  } catch (const Exception&) {
    Raise(kErrJpegCodec);
  }
}

// The same for the decoder, whose own blocks come from the host's memory procedures: when they
// run out, the codec has failed (it cannot go on), which is what its callers hear. The decoder
// passes on no library error of that code from its source, so none is mistaken for it.
template <typename Body>
auto RaisingDecoderErrors(Body body) {
  try {
    return RaisingCodecErrors(body);
  } catch (const _KSExceptionInfo& raised) {
    if (raised.code == kErrNoMemory) Raise(kErrJpegCodec);
    throw;
  } catch (const std::bad_alloc&) {
    Raise(kErrJpegCodec);
  }
}

}  // namespace zolf::jpeg
