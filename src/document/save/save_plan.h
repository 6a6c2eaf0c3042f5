// Turning what a caller asked for into a save that the document allows.
#pragma once

#include "cos/writing/save_crypt.h"
#include "zolf/save.h"

namespace zolf {

struct SavePlan {
  bool Has(PDSaveFlags flags) const { return params.flags & flags; }
  bool Has2(PDSaveFlags2 flags) const { return params.flags2 & flags; }

  PDDocSaveParams params;     // of the full size, with flags that agree with each other
  bool copies_bytes = false;  // nothing has changed, so the copy is the file itself
  // An update that was asked to be a full save with object streams, which it may have too.
  bool packs_update = false;
};

// Raises kErrBadParameter for a null record or an impossible size.
PDDocSaveParams CompleteSaveParams(const PDDocSaveParams* params);

// Raises kErrNeedsFullSave when the save must be an update and cannot be one.
SavePlan PDDocNormalizeSaveParams(PDDoc doc, const PDDocSaveParams& params,
                                  const CosSaveCrypt& crypt);

}  // namespace zolf
