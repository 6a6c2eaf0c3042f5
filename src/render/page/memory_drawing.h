// Drawing into a caller's bitmap: the function-table entries beside PDPageDrawContentsToMemory.
#pragma once

#include <cstdint>

#include "color/profile.h"
#include "zolf/draw.h"

namespace zolf {

struct PDRasterRect {
  float left, top, right, bottom;
};

struct PDRasterCancel {
  uint32_t size;
  uint64_t reserved1[2];
  KSCancelProc proc;
  void* data;
  uint64_t reserved2[2];
};

struct PDRasterParams {
  uint32_t size;
  KSAtom color_space;
  const kce::Profile* profile;  // of the bitmap; may be null
  const uint32_t* profile_count;
  uint32_t bits_per_component;
  PDPageDrawFlags flags;
  PDSmoothFlags smoothing;
  int32_t greek_level;
  PDOCContext layers;
  KSFloatMatrix matrix;
  PDRasterRect destination;
  PDRasterRect update;  // all zero: none
  void* buffer;
  int32_t buffer_size;
};

// What every way of drawing into memory comes down to; clients of the function tables may fill
// it themselves.
struct PDRasterRecord {
  uint32_t size;  // must not be 0
  KSAtom color_space;
  const kce::Profile* profile;  // of the bitmap; may be null
  const uint32_t* profile_count;
  uint32_t bits_per_component;
  KSCab params;  // may be null
  int32_t greek_level;
  PDOCContext layers;
  KSFloatMatrix matrix;
  PDRasterRect destination;
  PDRasterRect update;  // all zero: none
  void* buffer;
  uint32_t buffer_size;
};

// These draw `content` unless it is null, and else the page. They return the size of the bitmap,
// and draw only if there is a buffer.
uint32_t PDPageRasterize(PDPage page, CosObj content, const PDRasterRecord* record,
                         const PDRasterCancel* cancel);
int32_t PDPageDrawContentsToMemoryWithParams(PDPage page, CosObj content,
                                             const PDRasterParams* params,
                                             const PDRasterCancel* cancel);
// With "GetNonBlendedAlphaChannelValue" in the cabinet, every pixel starts with its alpha. Returns
// 0 if the matrix or a rectangle is null.
uint32_t PDPageDrawContentsToMemoryWithArgs(
    PDPage page, CosObj content, KSAtom color_space, const kce::Profile* profile,
    const uint32_t* profile_count, uint32_t bits_per_component, KSCab params, int32_t greek_level,
    PDOCContext layers, const KSFloatMatrix* matrix, const PDRasterRect* destination,
    const PDRasterRect* update, void* buffer, uint32_t buffer_size, const PDRasterCancel* cancel);

// As PDPageDrawContentsToMemory, with the options of the cabinet, which may be null. Returns the
// size of the bitmap.
uint32_t PDPageDrawContentsToMemoryEx(PDPage page, KSCab params, const KSDoubleMatrix* matrix,
                                      const KSDoubleRect* update, KSAtom color_space,
                                      uint32_t bits_per_component, const KSDoubleRect* destination,
                                      void* buffer, uint32_t buffer_size, KSCancelProc cancel,
                                      void* cancel_data);

}  // namespace zolf
