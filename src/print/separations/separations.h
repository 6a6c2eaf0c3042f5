// Separations: a page as one plate per ink, each the gray of its ink.
#pragma once

#include <string_view>

#include "runtime/containers.h"
#include "zolf/print.h"

namespace zolf::print {

// The inks a page prints with: the four process inks, then its spot colours in the order the
// page first uses them (at most 27).
Vector<String> PageInks(PDPage page);

// Writes each plate of the spec whose EmitState is 0 as EPS into its output stream: every paint as
// the gray of that ink, knocking out or overprinting as the graphics state says. Raises the first
// plate's failure once all were tried.
void WritePlates(PDPage page, const PDSeparationSpec& spec);

}  // namespace zolf::print
