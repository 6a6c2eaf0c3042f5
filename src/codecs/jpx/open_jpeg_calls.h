// OpenJPEG's calls, reached through the library loaded on first use: only JPEG 2000 images need it,
// and loading it with the library would map it into every process.
#pragma once

#include <openjpeg.h>

// Each call that the library makes, named without its "opj_" prefix.
#define ZOLF_OPEN_JPEG_CALLS(X)     \
  X(codec_set_threads)              \
  X(create_compress)                \
  X(create_decompress)              \
  X(decode)                         \
  X(decoder_set_strict_mode)        \
  X(destroy_codec)                  \
  X(destroy_cstr_info)              \
  X(end_compress)                   \
  X(get_cstr_info)                  \
  X(image_destroy)                  \
  X(image_tile_create)              \
  X(read_header)                    \
  X(set_decode_area)                \
  X(set_default_decoder_parameters) \
  X(set_default_encoder_parameters) \
  X(setup_decoder)                  \
  X(setup_encoder)                  \
  X(start_compress)                 \
  X(stream_create)                  \
  X(stream_destroy)                 \
  X(stream_set_read_function)       \
  X(stream_set_seek_function)       \
  X(stream_set_skip_function)       \
  X(stream_set_user_data)           \
  X(stream_set_user_data_length)    \
  X(stream_set_write_function)      \
  X(write_tile)

namespace zolf::jpx {

struct OpenJpegCalls {
#define ZOLF_OPJ_MEMBER(name) decltype(&opj_##name) name = nullptr;
  ZOLF_OPEN_JPEG_CALLS(ZOLF_OPJ_MEMBER)
#undef ZOLF_OPJ_MEMBER
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const OpenJpegCalls& OpenJpeg();

}  // namespace zolf::jpx
