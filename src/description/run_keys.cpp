/*
 * Interns the ten dictionary keys in the constructor, and RunK hands out the calling thread's own
 * set; the member css stands for the key "CSS".
 */
#include "description/run_keys.h"

#include "runtime/atoms.h"

namespace zolf::description {

RunKeys::RunKeys()
    : index(Intern("index")),
      bounds(Intern("bounds")),
      graphic_state(Intern("graphic_state")),
      text(Intern("text")),
      font(Intern("font")),
      text_state(Intern("text_state")),
      text_matrix(Intern("text_matrix")),
      skew(Intern("skew")),
      angle(Intern("angle")),
      css(Intern("CSS")) {}

const RunKeys& RunK() { return ThreadSlot<RunKeys>(); }

}  // namespace zolf::description
