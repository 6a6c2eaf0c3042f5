// The keys of a text run's description, made once a thread: a description has one dictionary a
// run, and looking each key's text up again for every run would cost more than making the run's
// values. Atoms that are not predefined may differ from one start of the library to the next.
#pragma once

#include "runtime/slots.h"
#include "zolf/base.h"

namespace zolf::description {

struct RunKeys {
  static constexpr Layer kLayer = Layer::kDescription;
  RunKeys();

  KSAtom index, bounds, graphic_state, text, font, text_state, text_matrix, skew, angle, css;
};
const RunKeys& RunK();

}  // namespace zolf::description
