// The thread's preferences. The library's own code reads and writes the fields of Prefs().
#pragma once

#include <cstdint>
#include <optional>

#include "io/files/path_name.h"
#include "zolf/preferences.h"

namespace zolf {

struct Preferences {
  // Drawing.
  int16_t greek_level = 0;
  int16_t antialias_level = 0;
  // Added to the flags of every drawing; the three switches add kPDDrawDeferXObjects,
  // kPDDrawPassLayers and kPDDrawOutputPreview.
  uint32_t render_flags = 0;
  KSBool render_bit_2 = false;
  KSBool render_bit_20 = false;
  KSBool ddr = false;
  KSBool show_large_images = true;
  KSBool pass_marked_content_metadata = false;
  KSBool disable_type3_resampling = false;
  uint32_t mesh_resolution = 0;
  uint32_t raster_resolution = 0;
  uint32_t raster_dpi = 300;
  // Window drawing composes the page's content, without its annotations, onto the surface. No
  // operation of the interface sets it.
  KSBool window_compositing = false;

  // Annotations.
  float annot_zoom_factor = 1;
  uint32_t undrawn_annots = 0;  // see PDPrefGetDontDrawAnnot
  KSBool annot_sequence_numbers = false;

  // Fonts.
  KSBool use_local_fonts = true;
  void (*font_substitution_proc)() = nullptr;
  PDFontWarningInfo font_warnings = {nullptr, 15, nullptr};
  PDFontWarningInfo font_raster_warnings = {nullptr, 15, nullptr};

  // Documents and pages.
  KSBool strict_page_errors = false;  // raise for a damaged page, and do not wait for its bytes
  KSBool use_page_labels = true;
  KSBool use_doc_page_boxes = false;
  std::optional<bool> left_to_right;  // overrides what documents say
  KSBool fips_mode = false;  // saves may then use neither the standard handler nor a cipher but AES
  uint32_t start_time = 0;
  // Choices that clients of the function tables may set and read back.
  int16_t security_option = 0;
  int16_t reader_option = 0;

  // Stored and returned for clients of the function tables; the library reads none of them.
  int16_t client_value_a = 0;
  int16_t client_value_b = 0;
  int16_t private_flag = 0;
  // Setting it rebuilds the default calibrated colour spaces, after which it reads 0.
  int16_t calibration_rebuild = 1;

  // Where the files of reference XObjects are looked for.
  uint32_t ref_xobject_flags = 0;
  PathName ref_xobject_base;
  PathName temp_folder;
};

Preferences& Prefs();

// Also tells listeners of the page areas that this changes.
void PDPrefSetUseDocPageBoxes(KSBool use);
// PDPrefGet and PDPrefSet for the names that concern colour; false for any other.
bool GetColorPreference(KSAtom name, void* value);
bool SetColorPreference(KSAtom name, const void* value);

// For function tables, which need a procedure for each direction: for instance
// GetPreference<&Preferences::fips_mode> is PDPrefGetFIPSMode.
template <auto Field>
auto GetPreference() {
  return Prefs().*Field;
}
template <auto Field>
void SetPreference(decltype(GetPreference<Field>()) value) {
  Prefs().*Field = value;
}

}  // namespace zolf
