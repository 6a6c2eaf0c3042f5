// Finding, starting and stopping plug-in files.
#pragma once

#include <span>

#include "runtime/containers.h"
#include "zolf/plug_in.h"

namespace zolf::startup {

// Scans the folders, or the default folder when there are none, and runs the start phases.
void ZolfLoadPlugIns(std::span<const String> folders, const KSExtensionPhaseProcs& observer);

// Stops whatever was started, telling `observer`.
void ZolfUnloadPlugIns(const KSExtensionPhaseProcs& observer);

}  // namespace zolf::startup
