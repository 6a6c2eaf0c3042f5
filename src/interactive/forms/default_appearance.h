// A form's default appearance: how the text of its fields looks (ISO 32000-1, 12.7.3.3).
#pragma once

#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/color_value.h"

namespace zolf {

struct FormDARec {
  String base_font = "Helvetica";  // empty if unknown
  String font_resource;            // if empty, the base font's short name
  KSFixed font_size = 0;           // 0 fits the text to the field
  KSFixed char_spacing = 0;
  KSFixed word_spacing = 0;
  KSFixed scaling = 100 * kKSFixedOne;
  KSFixed leading = 0;
  KSFixed rise = 0;
  PDColorValue stroke = {};
  PDColorValue fill = {};
  int32_t render_mode = 0;
  int32_t quadding = 0;
};

// Raises kErrBadParameter for a text that is too long, and kErrNoStartXref for one that sets no
// font, stacks more than four colour components or gives a colour the wrong number of them.
FormDARec FormParseDA(std::string_view text);
// Raises kErrBadParameter for a value out of range.
String FormFormatDA(const FormDARec& record);

// Raises kErrBadObject if the form has an appearance but no fonts.
FormDARec FormReadDA(CosDict form);
// Also adds the font to the form's resources. Raises as FormReadDA does for the form's current
// appearance, which then stays as it is.
void FormWriteDA(CosDict form, FormDARec record);

}  // namespace zolf
