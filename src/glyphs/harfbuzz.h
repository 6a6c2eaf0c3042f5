// HarfBuzz's calls, reached through the library loaded on first use: only subsetting and shaping
// need it, and loading it with the library would map it, and GLib under it, into every process.
#pragma once

#include <hb-subset.h>
#include <hb.h>

// Each call that the library makes, named without its "hb_" prefix.
#define ZOLF_HARFBUZZ_CALLS(X)       \
  X(blob_create)                     \
  X(blob_create_from_file_or_fail)   \
  X(blob_create_or_fail)             \
  X(blob_destroy)                    \
  X(blob_get_data)                   \
  X(buffer_add_utf16)                \
  X(buffer_allocation_successful)    \
  X(buffer_create)                   \
  X(buffer_destroy)                  \
  X(buffer_get_direction)            \
  X(buffer_get_glyph_infos)          \
  X(buffer_get_glyph_positions)      \
  X(buffer_guess_segment_properties) \
  X(face_builder_add_table)          \
  X(face_builder_create)             \
  X(face_count)                      \
  X(face_create)                     \
  X(face_destroy)                    \
  X(face_get_glyph_count)            \
  X(face_get_table_tags)             \
  X(face_reference_blob)             \
  X(face_reference_table)            \
  X(font_create)                     \
  X(font_destroy)                    \
  X(font_set_scale)                  \
  X(ot_var_get_axis_count)           \
  X(ot_var_get_axis_infos)           \
  X(set_add)                         \
  X(shape)                           \
  X(subset_input_create_or_fail)     \
  X(subset_input_destroy)            \
  X(subset_input_glyph_set)          \
  X(subset_input_pin_axis_location)  \
  X(subset_input_set)                \
  X(subset_input_set_flags)          \
  X(subset_input_unicode_set)        \
  X(subset_or_fail)

namespace zolf {

struct HarfBuzzCalls {
#define ZOLF_HB_MEMBER(name) decltype(&hb_##name) name = nullptr;
  ZOLF_HARFBUZZ_CALLS(ZOLF_HB_MEMBER)
#undef ZOLF_HB_MEMBER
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
