// The measures of a string, from its font's widths alone.
#pragma once

#include "fonts/widths.h"

namespace zolf {

struct StringMeasures {
  // How far it moves the pen, in unscaled text space (ISO 32000-1, 9.4.4).
  double Distance(double font_size, double char_spacing, double word_spacing) const {
    return advance * font_size + characters * char_spacing + word_spaces * word_spacing;
  }

  double advance = 0;  // of the glyphs at font size 1, along the direction of writing
  int characters = 0;
  int word_spaces = 0;
};

StringMeasures MeasureString(const FontWidths& widths, ByteSpan bytes);
size_t BytesBeforeFinalSpaces(const FontWidths& widths, ByteSpan bytes);

}  // namespace zolf
