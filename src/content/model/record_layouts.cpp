// Hosts see these records byte for byte, so their layouts are fixed here.
#include <cstddef>

#include "zolf/content_objects.h"

// These checks run at compile time, so a field that is added, moved or resized stops the build
// instead of shifting what a host reads.
static_assert(sizeof(PDEColorValueRec) == 48);
static_assert(sizeof(PDEColorSpec) == 56);
static_assert(sizeof(PDEDash) == 52);
static_assert(sizeof(PDEGraphicState) == 232);
static_assert(offsetof(PDEGraphicState, fill) == 8);
static_assert(offsetof(PDEGraphicState, dash) == 120);
// The dash starts at 120 and takes 52 bytes, so line_width follows at 172 without a gap. A change
// to PDEDash would move it and everything after it.
static_assert(offsetof(PDEGraphicState, line_width) == 172);
static_assert(offsetof(PDEGraphicState, ext_gstate) == 200);
static_assert(offsetof(PDEGraphicState, trailing_value) == 224);
static_assert(sizeof(PDETextState) == 28);
static_assert(sizeof(PDEContentAttrs) == 88);
static_assert(offsetof(PDEContentAttrs, form_bbox) == 40);
static_assert(offsetof(PDEContentAttrs, form_matrix) == 56);
static_assert(sizeof(PDEImageAttrs) == 52);
static_assert(sizeof(PDEFilterSpec) == 24);
static_assert(offsetof(PDEFilterArray, spec) == 4);
// The array type holds one 24-byte spec after the first 4 bytes, with no padding before or after
// it.
static_assert(sizeof(PDEFilterArray) == 4 + 24);
static_assert(sizeof(PDECalGrayRecord) == 28);
static_assert(sizeof(PDECalRGBRecord) == 72);
static_assert(sizeof(PDELabRecord) == 40);
static_assert(sizeof(PDEICCBasedRecord) == 32);
static_assert(sizeof(PDEIndexedRecord) == 40);
static_assert(sizeof(PDESeparationRecord) == 32);
static_assert(offsetof(PDESeparationRecord, colorant) == 8);
static_assert(offsetof(PDESeparationRecord, alternate) == 16);
static_assert(offsetof(PDEICCBasedRecord, profile) == 8);
static_assert(offsetof(PDEIndexedRecord, base) == 8);
static_assert(offsetof(PDEDeviceNRecord, colorants) == 8);
static_assert(sizeof(PDEDeviceNRecord) == 40);
