// Separations: a page as one plate per ink, each the gray of its ink.
#pragma once

#include <string_view>

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

// The inks a page prints with: the four process inks, then its spot colours in the order the
// page first uses them (at most 27).
Vector<String> PageInks(PDPage page);

// Writes one plate of a page as EPS: every paint as the gray of that ink, knocking out or
// overprinting as the graphics state says.
void WritePlate(PDPage page, std::string_view ink, KSStm out);

}  // namespace zolf::print
