// The saver that writes a linearized file (ISO 32000-1, Annex F).
#pragma once

#include "cos/writing/linearized/plan.h"
#include "cos/writing/save.h"

namespace zolf {

// Makes the request, which is for a full save, write its file by the plan.
void UseLinearizedSaver(CosSaveRequest& request, LinC plan);

}  // namespace zolf
