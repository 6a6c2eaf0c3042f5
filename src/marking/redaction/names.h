// The names that redaction reads and writes and that the table of built-in names lacks.
#pragma once

#include "runtime/atoms.h"

namespace zolf::redaction::names {

// Not kept in statics: atoms made at run time are forgotten when the library stops.
inline KSAtom Redact() { return Intern("Redact"); }
inline KSAtom RO() { return Intern("RO"); }
inline KSAtom OverlayText() { return Intern("OverlayText"); }

}  // namespace zolf::redaction::names
