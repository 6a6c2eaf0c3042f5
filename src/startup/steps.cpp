#include "startup/steps.h"

#include "document/globals.h"

namespace zolf::startup {

void StartProcessServices() {}

void StartThreadServices() { PDGlobalInit(); }

void CloseThreadDocuments() { PDGlobalTerm(); }

}  // namespace zolf::startup
