// The openers that function tables offer for putting a filter directly over a stream.
//
// With `close_base`, closing the filter closes that stream too. Each gives null, and leaves the
// stream open, when a record is refused or the filter cannot start. A record begins with its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zolf/stream.h"

namespace zolf {

KSStm KSStmOpenASCII85Decode(KSStm source, KSBool close_base);
KSStm KSStmOpenFlateDecode(KSStm source, KSBool close_base);
KSStm KSStmOpenFlateEncode(KSStm sink, KSBool close_base);
KSStm KSStmOpenLZWEncode(KSStm sink, KSBool close_base);

struct KSDCTDecodeParamsRec {
  size_t size;
  int16_t color_transform;
};

struct KSDCTInfoRec {
  size_t size;
  uint32_t width;
  uint32_t height;
  uint32_t components;
  float quality_factor;
  uint32_t color_transform;
  KSBool is_jfif;
  uint16_t density_unit;
  uint16_t horizontal_density;
  uint16_t vertical_density;
};

KSStm KSStmOpenDCTDecode(KSStm source, KSBool close_base, const KSDCTDecodeParamsRec* params,
                         KSDCTInfoRec* info);

struct KSDCTEncodeParamsRec {
  size_t size;
  float quality_factor;
  uint32_t width;
  uint32_t height;
  uint32_t components;
  uint32_t color_transform;
  uint16_t process;  // 0 baseline, 1 extended, 2 progressive
  uint16_t variant;  // 2: tables per component when extended; 2 and 3: refinement scans
  uint8_t horizontal_samples[4];  // 0 counts as 1
  uint8_t vertical_samples[4];
  KSBool write_app14;
  KSBool write_jfif;
  uint16_t density_unit;
  uint16_t horizontal_density;
  uint16_t vertical_density;
};
KSStm KSStmOpenDCTEncode(KSStm sink, KSBool close_base, const KSDCTEncodeParamsRec* params);

// Decodes a JPEG image and encodes it again, without subsampling, into a temporary file that goes
// with the stream that reads it. Raises kErrFileIO for no source and for data that cannot be
// converted.
KSStm KSStmReencodeJPEG(KSStm source);

enum KSJPXColorMethod : uint16_t { kKSJPXNone, kKSJPXEnumerated, kKSJPXProfile, kKSJPXVendor };

struct KSJPXDecodeParamsRec {
  size_t size;
  uint64_t reserved;
};

// The caller frees the three blocks with KSfree.
struct KSJPXInfoRec {
  size_t size;
  uint32_t width;
  uint32_t height;
  uint16_t components;
  uint16_t bits_per_component;
  uint16_t color_method;  // none for a vendor's colour
  uint16_t enumerated_space;
  uint32_t profile_size;
  uint32_t vendor_data_size;
  void* profile;
  void* vendor_data;
  void* palette;  // column after column, each value big-endian in whole bytes
  uint8_t vendor[16];
  uint32_t palette_entries;
  uint32_t lab_parameters[6];
  uint32_t illuminant;
  KSBool has_transparency;
  KSBool is_premultiplied;
};

KSStm KSStmOpenJPXDecode(KSStm source, KSBool close_base, const KSJPXDecodeParamsRec* params,
                         KSJPXInfoRec* info);

struct KSJPXColorSpecRec {
  size_t size;
  uint16_t method;
  uint16_t enumerated_space;
  uint32_t profile_size;
  const uint8_t* profile;
  uint8_t vendor[16];
  const uint8_t* vendor_data;
  uint32_t vendor_data_size;
  uint32_t lab_parameters[6];
  KSBool illuminant_is_named;
  uint16_t illuminant_index;  // into jpx::kIlluminantNames
  uint16_t color_temperature;
};

struct KSJPXPaletteRec {
  size_t size;
  uint32_t entries;
  uint32_t columns;
  const uint8_t* depths_less_one;
  const uint8_t* const* column_values;
};

struct KSJPXEncodeParamsRec {
  size_t size;
  // Callers that fill the record for the Cos layer set it; the opener's own argument decides.
  KSBool close_base;
  KSBool color_transform;
  KSBool lossless;
  KSBool only_one_profile;
  uint32_t width;
  uint32_t height;
  uint32_t colors;
  uint32_t bits_per_component;
  uint32_t quality;
  uint32_t total_compressed_size;
  uint32_t tile_width;
  uint32_t tile_height;
  uint32_t resolution_progression_size;
  uint16_t resolution_unit;  // 0 none, 1 the inch, 2 the centimetre
  uint16_t horizontal_resolution;
  uint16_t vertical_resolution;
  int32_t color_spec_count;
  const KSJPXColorSpecRec* color_specs;
  const KSJPXPaletteRec* palette;
};

KSStm KSStmOpenJPXEncode(KSStm sink, KSBool close_base, const KSJPXEncodeParamsRec* params);

}  // namespace zolf
