// Switching the 3D module on and off for a thread, as the document model starts and stops.
#pragma once

namespace zolf::threed {

void PD3DRegister();
// Destroys the thread's 3D globals, which lets go of the run time.
void PD3DUnregister();

}  // namespace zolf::threed
