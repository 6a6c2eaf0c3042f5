// Registering with the print interface a resource that a PostScript job downloads once: what is
// made of each kind, the pages for which it is kept, and the drawing of a form, which is built
// here the first time the job registers the form.
#pragma once

#include <cstdint>

#include "print/resource_tree.h"

namespace zolf::print {

class PrintInterface;
struct Controller;

// Registers the node's resource under `scope` for its pages (counted from 1): functions, colour
// spaces, halftones (when the job honours them), shadings and forms. A form is registered only
// when it carries no PostScript and none of its pages is flattened. Raises what reading the
// resource raises; a fault of a form's content is raised as the content error it is.
void RegisterResource(PrintInterface& iface, Controller& controller, const ResNode& node,
                      int16_t scope);

// The error procedure of a form's content while its drawing is built: raises the problem's
// number as a content error (kErrContentNone or'ed with it).
[[noreturn]] void RaiseFormContentError(uint16_t code);

}  // namespace zolf::print
