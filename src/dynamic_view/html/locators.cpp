#include "dynamic_view/html/locators.h"

#include "io/streams/file_streams.h"
#include "runtime/error.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {
namespace {

std::atomic<uint32_t> locator_serial{0};
std::atomic<KSFileSys> temp_file_sys{nullptr};

}  // namespace

KSFileSys TempFileSys() { return temp_file_sys.load(std::memory_order_acquire); }
void SetTempFileSys(KSFileSys file_sys) {
  temp_file_sys.store(file_sys, std::memory_order_release);
}

DVResourceLocator::DVResourceLocator(std::string name, const char* kind, KSPathName path,
                                     KSFileSys file_sys)
    : name_(std::move(name)),
      kind_(kind),
      serial_(locator_serial.fetch_add(1, std::memory_order_relaxed)),
      path_(path ? KSFileSysCopyPathName(file_sys, path) : nullptr),
      file_sys_(file_sys) {}

DVResourceLocator::~DVResourceLocator() {
  if (path_) KSFileSysReleasePathName(file_sys_, path_);
}

KSStm DVResourceLocator::OpenStream() const {
  if (!path_) return nullptr;
  KSFile file = nullptr;
  if (KSFileSysOpenFile(file_sys_, path_, kKSFileRead, &file) != kNoError || !file) return nullptr;
  return KSFileStmRdOpenAndOwn(file, 0);
}

KSText DVResourceLocator::NameText() const {
  return KSTextFromSizedUnicode(name_.data(), kKSUTF8, static_cast<int32_t>(name_.size()));
}

DVResourceLocatorTempFile::DVResourceLocatorTempFile(std::string name, KSPathName path)
    : DVResourceLocator(std::move(name), "File", path, TempFileSys()) {}

DVResourceLocatorTempFile::~DVResourceLocatorTempFile() {
  if (path()) KSFileSysRemove(file_sys(), path());
}

DVResourceLocatorManifest::DVResourceLocatorManifest(std::string name, KSPathName path,
                                                     KSFileSys file_sys)
    : DVResourceLocator(std::move(name), "Manifest", path, file_sys) {}

}  // namespace zolf::dynamic_view
