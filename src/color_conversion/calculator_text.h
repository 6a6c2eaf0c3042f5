// The text of a calculator function's program as colour conversion writes it back.
#pragma once

#include "content/graphics/calculator_items.h"
#include "runtime/containers.h"

namespace zolf::color_conversion {

// "{ ", each item followed by a blank, and "} ". A real is the shortest decimal text that reads
// back as the same float, in no locale; one that is no finite number raises kErrBadFunction, as
// does an operator without a name.
String CalculatorProgramText(const gro::PDFPCItemList& program);

}  // namespace zolf::color_conversion
