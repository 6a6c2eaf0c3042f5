// Rewriting a configuration's arrays for another document, with the copies of their groups.
#pragma once

#include "cos/objects/views.h"

namespace zolf {

// The copy of a source's group, or null if it is not carried over.
using GroupLookup = FunctionRef<CosValue(CosValue group)>;

// What an array may hold besides groups.
enum class LayerArrayKind {
  kFlat,          // nothing
  kOrder,         // labels, and arrays with more than a label
  kRadioButtons,  // arrays of at least two groups
  kAnything,      // labels and arrays
};

// A new direct array in `target`, without what is not carried over; null if nothing is left. An
// array that occurs again, or is nested too deeply, is left out.
CosArray TranslateArray(CosArray source, LayerArrayKind kind, CosDoc target, GroupLookup lookup);

}  // namespace zolf
