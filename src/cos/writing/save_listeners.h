// The procedures that hear of every save on a thread.
#pragma once

#include "zolf/cos_file.h"

namespace zolf {

enum class SavePhase : int32_t { kBefore = 0, kAfter = 1 };

// A listener's failure does not stop the save.
void TellSaveListeners(CosDoc doc, SavePhase phase, CosDocSaveFlags flags);

}  // namespace zolf
