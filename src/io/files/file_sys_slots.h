// Reaching the procedures of a file-system record, which may be shorter than ours or have gaps.
#pragma once

#include <cstddef>

#include "runtime/error.h"
#include "zolf/file_sys.h"

namespace zolf {

// The record that a caller's argument stands for.
inline KSFileSys OrDefault(KSFileSys fs) { return fs ? fs : KSGetDefaultFileSys(); }

// The procedure in a slot, or null.
template <class Proc>
Proc FindSlot(KSFileSys fs, Proc KSFileSysRec::*slot) {
  static constexpr KSFileSysRec kLayout = {};
  const auto offset = static_cast<size_t>(reinterpret_cast<const char*>(&(kLayout.*slot)) -
                                          reinterpret_cast<const char*>(&kLayout));
  fs = OrDefault(fs);
  return fs && fs->size > offset ? fs->*slot : nullptr;
}

// Raises kErrMethodUnavailable when the slot is missing.
template <class Proc>
Proc RequireSlot(KSFileSys fs, Proc KSFileSysRec::*slot) {
  const Proc proc = FindSlot(fs, slot);
  Require(proc, kErrMethodUnavailable);
  return proc;
}

// Calls a slot, or gives `fallback` when it is missing.
template <class Result, class... Params, class Fallback, class... Args>
Result CallSlotOr(Fallback fallback, KSFileSys fs, Result (*KSFileSysRec::*slot)(Params...),
                  Args... args) {
  const auto proc = FindSlot(fs, slot);
  return proc ? proc(args...) : static_cast<Result>(fallback);
}

}  // namespace zolf
