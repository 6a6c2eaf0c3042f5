/*
 * Hands out read streams over the resources of a package, whose bytes come from a file, from the
 * document or from a picture drawn on demand. The base class owns a copy of the path and reads the
 * file there; the image and group locators first write that file anew, while the object locator
 * goes by its object and ignores the path. Locators that use TempFileSys() take it once, when they
 * are made, so a later SetTempFileSys() does not reach them. The temporary-file, image and group
 * destructors remove their file before the base destructor releases the path.
 */
#include "dynamic_view/html/locators.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "cos/objects/views.h"
#include "description/files/file_attachment.h"
#include "dynamic_view/html/converter.h"
#include "dynamic_view/html/image_files.h"
#include "dynamic_view/keys.h"
#include "fonts/web_font.h"
#include "io/streams/file_streams.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/content_objects.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {
namespace {

std::atomic<uint32_t> locator_serial{0};
std::atomic<KSFileSys> temp_file_sys{nullptr};
// The file system of the first manifest locator.
std::once_flag manifest_file_sys_set;
std::atomic<KSFileSys> manifest_file_sys{nullptr};

struct OwnedBytes {
  std::string bytes;
  size_t offset = 0;
};

// Copies at most what is left, and returns 0 at the end: with 10 bytes and the offset at 8, a
// request for 4 gives 2, the next one 0.
int32_t ReadOwned(char* data, int32_t count, void* client) {
  auto& owned = *static_cast<OwnedBytes*>(client);
  const size_t n = std::min(static_cast<size_t>(count), owned.bytes.size() - owned.offset);
  std::copy_n(owned.bytes.data() + owned.offset, n, data);
  owned.offset += n;
  return static_cast<int32_t>(n);
}

void DestroyOwned(void* client) { delete static_cast<OwnedBytes*>(client); }

std::vector<PDEElement> ElementsOf(const description::CPDFElementGroup& group) {
  std::vector<PDEElement> elements;
  for (const description::CPDFElement& member : group.Elements()) {
    elements.push_back(member.GetPDEElement());
  }
  return elements;
}

// Writes the file anew, then opens it for reading; null when either fails.
template <class Write>
KSStm WriteThenOpen(KSFileSys file_sys, KSPathName path, Write write) {
  if (!path) return nullptr;
  KSFile out = nullptr;
  if (KSFileSysOpenFile(file_sys, path, kKSFileWrite | kKSFileCreate, &out) == kNoError && out) {
    // A raise is caught so that the file is closed first, then goes on with the same code.
    const KSErrorCode code = Try([&] { write(out); });
    KSFileClose(out);
    if (code != kNoError) Raise(code);
  }
  KSFile file = nullptr;
  if (KSFileSysOpenFile(file_sys, path, kKSFileRead, &file) != kNoError || !file) return nullptr;
  return KSFileStmRdOpenAndOwn(file, 0);
}

}  // namespace

HeldElements::HeldElements(PDPage page, const std::vector<PDEElement>& elements) {
  // Acquires the page again by its number, which gives this object a reference of its own to
  // release; with a null page none is held.
  if (page) page_ = PDDocAcquirePage(PDPageGetDoc(page), PDPageGetNumber(page));
  for (const PDEElement element : elements) {
    if (!element) continue;
    PDEAcquire(reinterpret_cast<PDEObject>(element));
    elements_.push_back(element);
  }
}

// Each release has its own Try(), so one that raises neither stops the others nor leaves the
// destructor. Elements go before their page.
HeldElements::~HeldElements() {
  for (const PDEElement element : elements_) {
    Try([&] { PDERelease(reinterpret_cast<PDEObject>(element)); });
  }
  if (page_) Try([&] { PDPageRelease(page_); });
}

DVResourceLocatorImage::DVResourceLocatorImage(std::string name, KSPathName path,
                                               const description::CPDFImageElement& image)
    : DVResourceLocator(std::move(name), "Image", path, TempFileSys()),
      image_(image),
      held_(image.GetPage(), {}) {}

DVResourceLocatorImage::~DVResourceLocatorImage() {
  if (path()) KSFileSysRemove(file_sys(), path());
}

KSStm DVResourceLocatorImage::OpenStream() const {
  const std::string& file_name = name();
  // The name's extension picks the format: "a.b.jpg" gives "jpg", and a name without a dot gives
  // "", which WriteImageElement() writes as PNG.
  const size_t dot = file_name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : file_name.substr(dot + 1);
  return WriteThenOpen(file_sys(), path(), [&](KSFile file) {
    CPDFPageRasterizer::WriteImageElement(image_, file, extension);
  });
}

DVResourceLocatorImageGroup::DVResourceLocatorImageGroup(std::string name, KSPathName path,
                                                         const description::CPDFElementGroup& group,
                                                         const CPDFPageRenderOptions& options)
    : DVResourceLocator(std::move(name), "ImageGroup", path, TempFileSys()),
      group_(group),
      options_(options),
      held_(group.GetPage(), ElementsOf(group)) {}

DVResourceLocatorImageGroup::~DVResourceLocatorImageGroup() {
  if (path()) KSFileSysRemove(file_sys(), path());
}

KSStm DVResourceLocatorImageGroup::OpenStream() const {
  return WriteThenOpen(file_sys(), path(), [&](KSFile file) {
    // Draws from the live elements at each opening, which is why held_ must keep them and their
    // page until the locator goes.
    CPDFPageRasterizer::RasterizeElementGroup(group_, file, options_);
  });
}

KSStm OpenBytesStream(std::string bytes) {
  auto owned = std::make_unique<OwnedBytes>();
  owned->bytes = std::move(bytes);
  KSProcStmRdExHandlerRec handler{
      .size = sizeof handler, .readProc = ReadOwned, .destroyProc = DestroyOwned};
  KSStm stream = KSProcStmRdOpenEx(&handler, owned.get());
  // Given up only after the open has returned, so an exception there still frees the bytes; for an
  // opened stream DestroyOwned() does.
  owned.release();
  return stream;
}

DVResourceLocatorObj::DVResourceLocatorObj(std::string name, KSPathName path, CosObj object)
    : DVResourceLocator(std::move(name), "Obj", path, TempFileSys()), object_(object) {}

KSStm DVResourceLocatorObj::OpenStream() const {
  Expect(CosObjGetType(object_) != kCosNull, "CosObjValid(resObj)");
  KSStm stream = nullptr;
  const KSErrorCode code = Try([&] { stream = OpenObject(); });
  if (code != kNoError) {
    LogHandler(PDDocFromCosDoc(CosObjGetDoc(object_)), code, __LINE__);
    Raise(code);
  }
  return stream;
}

KSStm DVResourceLocatorObj::OpenObject() const {
  const CosType kind = CosObjGetType(object_);
  if (kind != kCosDict && kind != kCosStream) return nullptr;
  const CosObj dict = kind == kCosStream ? CosStreamDict(object_) : object_;
  const CosObj type = CosDictGet(dict, KSAtomFromString("Type"));
  const std::string_view type_name =
      CosObjGetType(type) == kCosName ? KSAtomGetString(CosNameValue(type)) : "";
  if (type_name == "XObject") {
    // The resource name doubles as the format: DVOpenImageData() goes by the text after its last
    // dot.
    KSText name = NameText();
    const ScopeExit destroy([&] { KSTextDestroy(name); });
    return DVOpenImageData(name, object_, nullptr);
  }
  if (type_name == "Font") {
    // The translation never names a font object: its web fonts are files of their own.
    Expect(false, "false");
    return PDFontAcquireOpenTypeStream(PDFontFromCosObj(dict));
  }
  // Read liberally: a specification without Type that embeds a file is one all the same.
  const bool filespec = kind == kCosDict && (CosObjGetType(type) == kCosName
                                                 ? type_name == "Filespec"
                                                 : CosDictKnown(dict, KSAtomFromString("EF")));
  // A dictionary whose Type is another name is refused even if it has EF; a Type that is not a
  // name counts as missing, so EF decides.
  if (!filespec) return nullptr;
  const CosObj file = description::CPDFFileAttachment(object_).GetEmbeddedStream().GetCosObj();
  // A specification without an embedded stream opens as an empty file, unlike the null given above
  // for an object that is no specification.
  if (CosObjGetType(file) != kCosStream) return OpenBytesStream({});
  // A file that its filters cannot read to the end is a failure, not a shorter file.
  bool damaged = false;
  const Bytes bytes = CosStream(file).ReadAll(kCosOpenFiltered, &damaged);
  Require(!damaged, kErrStreamRead);
  return OpenBytesStream(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Pairs with the release store below: a thread that sees the pointer also sees the set-up done
// before it was stored.
KSFileSys TempFileSys() { return temp_file_sys.load(std::memory_order_acquire); }
void SetTempFileSys(KSFileSys file_sys) {
  temp_file_sys.store(file_sys, std::memory_order_release);
}

// path_ is initialised before file_sys_, so the copy goes through the parameter, not the member.
// kind is kept as a bare pointer and must outlive the locator; the classes here pass string
// literals.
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
    : DVResourceLocator(std::move(name), "Manifest", path, file_sys) {
  bool first = false;
  // Runs once in the process, however many threads make locators, and the value is never reset, so
  // it outlasts the first locator. The one that sets it has nothing to compare with.
  std::call_once(manifest_file_sys_set, [&] {
    manifest_file_sys.store(file_sys, std::memory_order_release);
    first = true;
  });
  if (!first) OnDefaultFileSys();
}

DVResourceLocatorManifest::~DVResourceLocatorManifest() { OnDefaultFileSys(); }

bool DVResourceLocatorManifest::OnDefaultFileSys() const {
  const bool same = file_sys() == manifest_file_sys.load(std::memory_order_acquire);
  Expect(same, "sDefaultFileSys == mFileSys");
  return same;
}

bool DVResourceLocatorManifest::IsValid() const { return OnDefaultFileSys(); }

KSStm DVResourceLocatorManifest::OpenStream() const {
  // The answer is dropped: the file is opened through this locator's own file system, not the
  // shared one.
  OnDefaultFileSys();
  return DVResourceLocator::OpenStream();
}

}  // namespace zolf::dynamic_view
