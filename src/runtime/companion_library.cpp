/*
 * Raises a failed library load as kErrResourceLoad, with the platform's description as its detail.
 */
#include "runtime/companion_library.h"

#include "runtime/error.h"

namespace zolf {

void RaiseCompanionFailure(const char* file, const std::string& failure) {
  RaiseWithDetail(kErrResourceLoad,
                  platform::DescribeModuleFailure(file, {"the loader's path"}, failure));
}

}  // namespace zolf
