#include "support/target.h"

#include <cstdlib>

#include "io/files/file_entries.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"

namespace zolf::fuzz {

OpenDocument::OpenDocument(ByteSpan bytes) : path_(PathName::Temporary(KSGetRamFileSys())) {
  {
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(path_.GetFileSys(), path_.GetKSPathName(),
                                   kKSFileWrite | kKSFileCreate, &file));
    const ScopeExit close([&] { KSFileClose(file); });
    WriteFileAt(file, 0, bytes);
  }
  doc_ = PDDocOpen(path_.GetKSPathName(), path_.GetFileSys(), nullptr, /*repair=*/true);
}

}  // namespace zolf::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first start lasts, so that the process's caches do too.
  ZolfInitData init = {.size = sizeof init, .flags = kZolfInitNoPlugIns | kZolfInitFixedTime};
  static const KSErrorCode start_failure = ZolfInit(&init);
  if (start_failure) std::abort();
  zolf::Try([&] { zolf::Guard([&] { zolf::fuzz::Run({data, size}); }); });
  return 0;
}
