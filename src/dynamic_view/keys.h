// The names that alternate renditions use, made once a thread: atoms that are not predefined may
// differ from one start of the library to the next.
#pragma once

#include "runtime/slots.h"
#include "zolf/base.h"

namespace zolf::dynamic_view {

struct Keys {
  static constexpr Layer kLayer = Layer::kDynamicView;
  Keys();

  KSAtom alternates, alternate, kids, type, subtype, name, media_queries, media_query, media_type;
  KSAtom features, embedded_file, alt_params, ap_params, resources, sections, start, end, resource;
  KSAtom pdf, html, filespec, xobject, font, ef, f, all, print, screen, speech, compat, compat_08;
};
const Keys& K();

// Tells the thread's assert hook when `holds` is false, with the expression's text, and goes on.
void Expect(bool holds, const char* expression, const char* file = __builtin_FILE(),
            int line = __builtin_LINE());

}  // namespace zolf::dynamic_view
