// What the built-in handler keeps of one action. It refers to no object of the action's document.
#pragma once

#include <memory>
#include <optional>

#include "cos/objects/views.h"
#include "runtime/memory.h"
#include "zolf/action.h"
#include "zolf/errors.h"

namespace zolf {

// What a paste that cannot be done raises: the number of kErrBadParameter, without a severity.
inline constexpr KSErrorCode kErrCannotPasteAction = kErrBadParameter & 0xFFFF;

// The constructors of its subclasses read an action, and raise if it cannot be copied.
class ActionData : public KSAlloc {
 public:
  virtual ~ActionData() = default;

  virtual bool CanPaste(PDDoc) const { return true; }
  // Makes the action anew.
  virtual CosDict Paste(PDDoc doc) const = 0;
};
using ActionDataPtr = std::unique_ptr<ActionData>;

bool HasActionData(KSAtom subtype);
// Null if the action cannot be copied.
ActionDataPtr ReadActionData(PDAction action);

// For GoTo, GoToR and GoToE, and for bare destinations.
ActionDataPtr ReadGoToAction(CosDict action);
ActionDataPtr ReadThreadAction(CosDict action);
ActionDataPtr ReadLayerStateAction(CosDict action);

// The file that an action refers to, and whether it opens in a new window.
class ActionFile {
 public:
  ActionFile() = default;
  explicit ActionFile(CosDict action);

  bool has_name() const { return !name_.empty(); }
  void PutInto(CosDict action, PDDoc doc) const;

 private:
  U16String name_;
  std::optional<KSAtom> file_sys_;  // its /FS
  std::optional<bool> new_window_;
};

}  // namespace zolf
