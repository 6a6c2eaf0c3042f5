// A font's widths as plug-ins get them: a table of procedures that read one code at a time.
#pragma once

#include <cstdint>

#include "zolf/font.h"

struct _t_PDWidth;

// Each procedure moves `*text` past one code and lowers `*left`. Widths are at font size 1.
struct PDWidthProcs {
  // These three give the displacement of a vertical font.
  int32_t (*thousandths)(_t_PDWidth* widths, const uint8_t** text, int32_t* left);
  KSFixed (*fixed_width)(_t_PDWidth* widths, const uint8_t** text, int32_t* left);
  float (*float_width)(_t_PDWidth* widths, const uint8_t** text, int32_t* left);
  float (*horizontal_width)(_t_PDWidth* widths, const uint8_t** text, int32_t* left);
  // A simple font gives its width and no position vector.
  void (*fixed_vertical)(_t_PDWidth* widths, const uint8_t** text, int32_t* left,
                         KSFixed* displacement, KSFixedPoint* position);
  void (*float_vertical)(_t_PDWidth* widths, const uint8_t** text, int32_t* left,
                         float* displacement, KSFloatPoint* position);
  void (*release)(_t_PDWidth* widths);
};

struct _t_PDWidth {
  const PDWidthProcs* procs;
};

namespace zolf {

// The caller releases the result through its own procedure.
_t_PDWidth* PDFontAcquireWidths(PDFont font);

}  // namespace zolf
