// Loading a module for a plug-in, in a way that a relative path cannot steer.
#pragma once

namespace zolf {

// An absolute path is loaded as it is; of any other only the file name counts, and the system's
// loader looks for that. Gives the handle, for dlclose, or null.
void* SafeLoadModule(const char16_t* name);
void* SafeLoadModuleA(const char* name);

}  // namespace zolf
