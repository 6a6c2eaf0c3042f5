// Owners of OpenJPEG's objects. It only ever sees a bare codestream, in memory.
#pragma once

#include <algorithm>
#include <memory>

#include "codecs/jpx/open_jpeg_calls.h"
#include "platform/machine.h"
#include "runtime/error.h"

namespace zolf::jpx {

template <auto OpenJpegCalls::*kDestroy>
struct Destroyer {
  template <class T>
  void operator()(T* object) const {
    (OpenJpeg().*kDestroy)(object);
  }
};

using CodecPtr = std::unique_ptr<opj_codec_t, Destroyer<&OpenJpegCalls::destroy_codec>>;
using CodecStreamPtr = std::unique_ptr<opj_stream_t, Destroyer<&OpenJpegCalls::stream_destroy>>;
using CodecImagePtr = std::unique_ptr<opj_image_t, Destroyer<&OpenJpegCalls::image_destroy>>;

inline constexpr size_t kCodecBufferSize = 65536;

// Gives the codec as many threads as the work repays.
inline void ShareWork(opj_codec_t* codec, uint64_t samples) {
  constexpr uint64_t kSamplesPerThread = 1 << 17;
  constexpr unsigned kMostThreads = 8;
  const uint64_t threads = std::min<uint64_t>(samples / kSamplesPerThread,
                                              std::min(platform::ProcessorCount(), kMostThreads));
  if (threads > 1) OpenJpeg().codec_set_threads(codec, static_cast<int>(threads));
}

}  // namespace zolf::jpx
