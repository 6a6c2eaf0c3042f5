#include "dynamic_view/html/locators.h"

#include <algorithm>
#include <memory>

#include "description/files/file_attachment.h"
#include "dynamic_view/keys.h"
#include "io/streams/file_streams.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {
namespace {

std::atomic<uint32_t> locator_serial{0};
std::atomic<KSFileSys> temp_file_sys{nullptr};

struct OwnedBytes {
  std::string bytes;
  size_t offset = 0;
};

int32_t ReadOwned(char* data, int32_t count, void* client) {
  auto& owned = *static_cast<OwnedBytes*>(client);
  const size_t n = std::min(static_cast<size_t>(count), owned.bytes.size() - owned.offset);
  std::copy_n(owned.bytes.data() + owned.offset, n, data);
  owned.offset += n;
  return static_cast<int32_t>(n);
}

void DestroyOwned(void* client) { delete static_cast<OwnedBytes*>(client); }

}  // namespace

KSStm OpenBytesStream(std::string bytes) {
  auto owned = std::make_unique<OwnedBytes>();
  owned->bytes = std::move(bytes);
  KSProcStmRdExHandlerRec handler{
      .size = sizeof handler, .readProc = ReadOwned, .destroyProc = DestroyOwned};
  KSStm stream = KSProcStmRdOpenEx(&handler, owned.get());
  owned.release();
  return stream;
}

DVResourceLocatorObj::DVResourceLocatorObj(std::string name, KSPathName path, CosObj object)
    : DVResourceLocator(std::move(name), "Obj", path, TempFileSys()), object_(object) {}

KSStm DVResourceLocatorObj::OpenStream() const {
  Expect(CosObjGetType(object_) != kCosNull, "CosObjValid(resObj)");
  if (CosObjGetType(object_) != kCosDict) return nullptr;
  // Read liberally: a specification without Type that embeds a file is one all the same.
  const CosObj type = CosDictGet(object_, KSAtomFromString("Type"));
  const bool filespec = CosObjGetType(type) == kCosName
                            ? std::string_view(KSAtomGetString(CosNameValue(type))) == "Filespec"
                            : CosDictKnown(object_, KSAtomFromString("EF"));
  if (!filespec) return nullptr;
  std::string contents;
  description::CPDFFileAttachment(object_).GetContents(contents);
  return OpenBytesStream(std::move(contents));
}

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
