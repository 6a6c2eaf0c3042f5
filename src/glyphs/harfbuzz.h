// HarfBuzz's calls, reached through the library loaded on first use: only subsetting and shaping
// need it, and loading it with the library would map it, and GLib under it, into every process.
#pragma once

#include <hb-subset.h>
#include <hb.h>
#include "runtime/companion_library.h"

// Each call that the library makes, as its prefix "hb_" and the name without it.
#define ZOLF_HARFBUZZ_CALLS(X)            \
  X(hb_, blob_create)                     \
  X(hb_, blob_create_from_file_or_fail)   \
  X(hb_, blob_create_or_fail)             \
  X(hb_, blob_destroy)                    \
  X(hb_, blob_get_data)                   \
  X(hb_, buffer_add_utf16)                \
  X(hb_, buffer_allocation_successful)    \
  X(hb_, buffer_create)                   \
  X(hb_, buffer_destroy)                  \
  X(hb_, buffer_get_direction)            \
  X(hb_, buffer_get_glyph_infos)          \
  X(hb_, buffer_get_glyph_positions)      \
  X(hb_, buffer_guess_segment_properties) \
  X(hb_, face_builder_add_table)          \
  X(hb_, face_builder_create)             \
  X(hb_, face_count)                      \
  X(hb_, face_create)                     \
  X(hb_, face_destroy)                    \
  X(hb_, face_get_glyph_count)            \
  X(hb_, face_get_table_tags)             \
  X(hb_, face_reference_blob)             \
  X(hb_, face_reference_table)            \
  X(hb_, font_create)                     \
  X(hb_, font_destroy)                    \
  X(hb_, font_set_scale)                  \
  X(hb_, ot_var_get_axis_count)           \
  X(hb_, ot_var_get_axis_infos)           \
  X(hb_, set_add)                         \
  X(hb_, shape)                           \
  X(hb_, subset_input_create_or_fail)     \
  X(hb_, subset_input_destroy)            \
  X(hb_, subset_input_glyph_set)          \
  X(hb_, subset_input_pin_axis_location)  \
  X(hb_, subset_input_set)                \
  X(hb_, subset_input_set_flags)          \
  X(hb_, subset_input_unicode_set)        \
  X(hb_, subset_or_fail)

namespace zolf {

struct HarfBuzzCalls {
  ZOLF_HARFBUZZ_CALLS(ZOLF_CALL_MEMBER)
};

// The calls, the library loaded on the first use in the process and kept loaded. Raises
// kErrResourceLoad, with a line on the module as its detail, when it cannot be loaded or lacks
// one of them.
const HarfBuzzCalls& HarfBuzz();

// A deleter for std::unique_ptr that hands an object back to HarfBuzz.
template <typename T, void (*const HarfBuzzCalls::*kDestroy)(T*)>
struct HarfBuzzReleaser {
  void operator()(T* object) const { (HarfBuzz().*kDestroy)(object); }
};

}  // namespace zolf
