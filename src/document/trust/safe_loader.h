// Loading a module for a plug-in, in a way that a relative path cannot steer.
#pragma once

#include <string_view>

namespace zolf {

// An absolute path is loaded as it is; of any other only the file name counts. A module that
// belongs beside the library is loaded from the library's own folder, in whatever case its name
// is given; the system's loader looks for any other. Gives the handle, for dlclose, or null.
void* SafeLoadModule(const char16_t* name);
void* SafeLoadModuleA(const char* name);

// The same with the library's folder given.
void* SafeLoadModuleFrom(const char* name, std::string_view own_folder);

// Whether the file name is that of a module that belongs beside the library.
bool IsCompanionModule(std::string_view file_name);

}  // namespace zolf
