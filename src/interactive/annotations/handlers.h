// Reading the procedures of annotation handlers, whose records may be shorter than ours.
#pragma once

#include "zolf/annot_handler.h"

namespace zolf {

// Null if there is no handler, or its record ends before that procedure.
template <class Proc>
Proc HandlerProc(const PDAnnotHandler* handler, Proc PDAnnotHandler::*member) {
  if (!handler) return nullptr;
  const char* end = reinterpret_cast<const char*>(&(handler->*member) + 1);
  const size_t needed = end - reinterpret_cast<const char*>(handler);
  return handler->size >= needed ? handler->*member : nullptr;
}

// The handler of the annotation's subtype, or null.
inline PDAnnotHandler* HandlerOf(PDAnnot annot) {
  return PDGetAnnotHandlerByName(PDAnnotGetSubtype(annot));
}

}  // namespace zolf
