#include "startup/steps.h"

namespace zolf::startup {

void StartProcessServices() {}

void StartThreadServices() {}

void CloseThreadDocuments() {}

}  // namespace zolf::startup
