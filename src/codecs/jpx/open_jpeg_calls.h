// OpenJPEG's calls, reached through the library loaded on first use: only JPEG 2000 images need it,
// and loading it with the library would map it into every process.
#pragma once

#include <openjpeg.h>
#include "runtime/companion_library.h"

// Each call that the library makes, as its prefix "opj_" and the name without it.
#define ZOLF_OPEN_JPEG_CALLS(X)           \
  X(opj_, codec_set_threads)              \
  X(opj_, create_compress)                \
  X(opj_, create_decompress)              \
  X(opj_, decode)                         \
  X(opj_, decoder_set_strict_mode)        \
  X(opj_, destroy_codec)                  \
  X(opj_, destroy_cstr_info)              \
  X(opj_, end_compress)                   \
  X(opj_, get_cstr_info)                  \
  X(opj_, image_destroy)                  \
  X(opj_, image_tile_create)              \
  X(opj_, read_header)                    \
  X(opj_, set_decode_area)                \
  X(opj_, set_default_decoder_parameters) \
  X(opj_, set_default_encoder_parameters) \
  X(opj_, setup_decoder)                  \
  X(opj_, setup_encoder)                  \
  X(opj_, start_compress)                 \
  X(opj_, stream_create)                  \
  X(opj_, stream_destroy)                 \
  X(opj_, stream_set_read_function)       \
  X(opj_, stream_set_seek_function)       \
  X(opj_, stream_set_skip_function)       \
  X(opj_, stream_set_user_data)           \
  X(opj_, stream_set_user_data_length)    \
  X(opj_, stream_set_write_function)      \
  X(opj_, write_tile)

namespace zolf::jpx {

struct OpenJpegCalls {
  ZOLF_OPEN_JPEG_CALLS(ZOLF_CALL_MEMBER)
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const OpenJpegCalls& OpenJpeg();

}  // namespace zolf::jpx
