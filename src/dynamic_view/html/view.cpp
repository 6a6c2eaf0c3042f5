/*
 * Keeps the named views of a document and serves each one as streams: the translated page, or a
 * resource by name. A view gathers its resources from a manifest and from its converter, which
 * reports back through the callbacks of ClientOf. Opening without a name creates the converter on
 * demand and starts it, while opening with a name looks the resource up. The view's lock guards
 * its converter and the retired ones, and ResourceSet has a lock of its own. Waiting for a
 * converter must happen outside the view's lock, because a failing run takes that lock in
 * AbortProc. The DV functions at the end wrap this in Guard.
 */
#include "dynamic_view/html/view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/document.h"
#include "dynamic_view/html/json_reader.h"
#include "dynamic_view/keys.h"
#include "io/streams/file_streams.h"
#include "io/streams/stream.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "runtime/slots.h"
#include "zolf/atom.h"
#include "zolf/cos_doc.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {
namespace {

// Counts views across documents; OpenViewStream hands the total so far to a new converter. Relaxed
// order is enough, as no other data is published through the counter.
std::atomic<uint32_t> views_made{0};

// The document's views, destroyed as DVDestroyView destroys them, before the document closes.
struct DocumentViews {
  static constexpr Layer kLayer = Layer::kDynamicView;
  std::map<std::string, PDDynamicView> views;
  DocumentViews() = default;
  DocumentViews(const DocumentViews&) = delete;
  DocumentViews& operator=(const DocumentViews&) = delete;
  ~DocumentViews() {
    // The map is moved out first, since DestroyView erases from the table and would otherwise
    // invalidate this loop. The clear() gives the moved-from map a known, empty state for those
    // lookups.
    const std::map<std::string, PDDynamicView> left = std::move(views);
    views.clear();
    for (const auto& [name, view] : left) DestroyView(view);
  }
};

std::string PDTextKey(KSText name) {
  if (!name) return {};
  int32_t length = 0;
  char* bytes = KSTextGetPDTextCopy(name, &length);
  // Built from the reported length, so zero bytes inside the text stay part of the key; a negative
  // length counts as zero.
  std::string key = bytes ? std::string(bytes, static_cast<size_t>(std::max(length, 0))) : "";
  KSfree(bytes);
  return key;
}

std::string UTF8Of(KSText text) {
  if (!text) return {};
  char* bytes = static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8));
  std::string out = bytes ? bytes : "";
  KSfree(bytes);
  return out;
}

void AddResourceProc(DVResourceLocator* locator, void* data) {
  static_cast<PDDynamicView>(data)->resources.Add(locator, false);
}

void HeadCountProc(void*, uint32_t* count, void* data) {
  if (count) *count = static_cast<PDDynamicView>(data)->resources.HeadCount();
}

bool HeadNameProc(std::string& name, uint32_t index, void* data) {
  return static_cast<PDDynamicView>(data)->resources.HeadNameAt(index, name);
}

// On the worker of a failed run: the view lets the converter go, and what it added with it.
void AbortProc(void* data) {
  const auto view = static_cast<PDDynamicView>(data);
  const std::lock_guard hold(view->lock);
  if (!view->converter) return;
  view->resources.RemoveAfterManifest();
  // The converter is retired, not destroyed, because this runs on its own worker. DestroyView
  // later waits for it and joins it. The move leaves view->converter null, so the next open
  // without a name makes a fresh one.
  view->retired.push_back(std::move(view->converter));
}

// Whether opening the resource reads and draws the document.
bool DrawsFromDocument(const DVResourceLocator& locator) {
  const std::string_view kind = locator.kind();
  return kind == "Image" || kind == "ImageGroup" || kind == "Obj";
}

}  // namespace

Structure2HTMLClient ClientOf(PDDynamicView view) {
  return {AddResourceProc, HeadCountProc, HeadNameProc, AbortProc, view};
}

ResourceSet::~ResourceSet() {
  const std::lock_guard hold(lock_);
  // ordered_ and head_ hold bare pointers into resources_, so they are emptied before the owners
  // go.
  ordered_.clear();
  head_.clear();
  resources_.clear();
}

void ResourceSet::Unlist(const DVResourceLocator* locator) {
  std::erase(ordered_, locator);
  std::erase(head_, locator);
}

// Takes ownership of the locator at once, so it is freed if anything below throws before it is
// stored. Insertion order is kept in ordered_ and gives the indexes of NameAt.
void ResourceSet::Add(DVResourceLocator* locator, bool head) {
  std::unique_ptr<DVResourceLocator> owned(locator);
  if (!owned) return;
  const std::lock_guard hold(lock_);
  std::shared_ptr<DVResourceLocator>& slot = resources_[owned->name()];
  if (slot) {
    Expect(false, "pos == mResources.end()");
    // The old locator leaves both lists before the assignment below can free it; otherwise they
    // would keep dangling pointers. The replacement goes to the end of the order, and is a head
    // resource only if this call says so.
    Unlist(slot.get());
  }
  slot = std::move(owned);
  if (head) head_.push_back(locator);
  ordered_.push_back(locator);
}

// The shared pointer keeps the locator alive after the lock is released, even if a failed run
// removes it from the set meanwhile.
std::shared_ptr<DVResourceLocator> ResourceSet::Find(const std::string& name) const {
  const std::lock_guard hold(lock_);
  const auto found = resources_.find(name);
  return found == resources_.end() ? nullptr : found->second;
}

uint32_t ResourceSet::Count() const {
  const std::lock_guard hold(lock_);
  return static_cast<uint32_t>(ordered_.size());
}

// Count and NameAt lock separately, so the set can change between the two calls; an index past the
// end gives an empty name.
std::string ResourceSet::NameAt(uint32_t index) const {
  const std::lock_guard hold(lock_);
  return index < ordered_.size() ? ordered_[index]->name() : std::string();
}

uint32_t ResourceSet::HeadCount() const {
  const std::lock_guard hold(lock_);
  return static_cast<uint32_t>(head_.size());
}

bool ResourceSet::HeadNameAt(uint32_t index, std::string& name) const {
  const std::lock_guard hold(lock_);
  if (index >= head_.size()) return false;
  name = head_[index]->name();
  return true;
}

// Removes from the back up to the last manifest entry: with manifest entries m1, m2 and then a, b
// from a run, b and a go and m1, m2 stay. This relies on the manifest being loaded before the
// converter adds anything.
void ResourceSet::RemoveAfterManifest() {
  const std::lock_guard hold(lock_);
  while (!ordered_.empty() && !ordered_.back()->IsManifest()) {
    DVResourceLocator* last = ordered_.back();
    ordered_.pop_back();
    std::erase(head_, last);
    // This drops the set's ownership, so it comes after both lists have let the pointer go.
    resources_.erase(last->name());
  }
}

PDDynamicView CreateView(PDDoc doc, KSText name) {
  _t_PDDoc& record = Checked(doc);
  DocumentViews& table = record.slots.Get<DocumentViews>();
  std::string key = PDTextKey(name);
  // A name already in use gives null and leaves the existing view alone. A null name becomes the
  // empty key, so a document has at most one such view.
  if (table.views.contains(key)) return nullptr;
  auto view = std::make_unique<_t_PDDynamicView>();
  view->doc = doc;
  view->key = key;
  views_made.fetch_add(1, std::memory_order_relaxed);
  PDDynamicView made = view.release();
  table.views.emplace(std::move(key), made);
  return made;
}

PDDynamicView FindView(PDDoc doc, KSText name) {
  _t_PDDoc& record = Checked(doc);
  const DocumentViews* table = record.slots.Find<DocumentViews>();
  if (!table) return nullptr;
  const auto found = table->views.find(PDTextKey(name));
  return found == table->views.end() ? nullptr : found->second;
}

void DestroyView(PDDynamicView view) {
  if (!view) return;
  if (DocumentViews* table = Checked(view->doc).slots.Find<DocumentViews>()) {
    const auto found = table->views.find(view->key);
    // The pointer is compared as well as the key, so that only this view's own entry is erased.
    if (found != table->views.end() && found->second == view) table->views.erase(found);
  }
  std::vector<std::shared_ptr<Structure2HTML>> converters;
  {
    const std::lock_guard hold(view->lock);
    // Both are taken under the lock and waited for after it is released: a worker that is failing
    // needs the lock in AbortProc, and would never finish if it were held here. With the converter
    // moved out, AbortProc returns early.
    converters = std::move(view->retired);
    if (view->converter) converters.push_back(std::move(view->converter));
  }
  for (const std::shared_ptr<Structure2HTML>& converter : converters) {
    converter->Wait();
    converter->JoinWorker();
  }
  // Converters hold the view as their callback data, so these references are dropped before the
  // view is deleted.
  converters.clear();
  delete view;
}

KSStm OpenViewStream(PDDynamicView view, KSText name, bool threaded) {
  if (!view) Raise(kErrBadParameter);
  if (name) {
    const std::shared_ptr<DVResourceLocator> locator = view->resources.Find(UTF8Of(name));
    if (!locator) return nullptr;
    if (DrawsFromDocument(*locator)) {
      std::shared_ptr<Structure2HTML> converter;
      {
        const std::lock_guard hold(view->lock);
        converter = view->converter;
      }
      // Lets the translation finish before a resource that reads the document is opened, so the
      // two do not work on it at once. The local shared pointer keeps the converter alive without
      // the lock.
      if (converter) converter->Wait();
    }
    return locator->OpenStream();
  }
  std::shared_ptr<Structure2HTML> converter;
  {
    const std::lock_guard hold(view->lock);
    if (!view->converter) {
      // The threaded flag counts only here: later opens reuse the converter as it was made, until
      // a failed run retires it.
      view->converter = std::make_shared<Structure2HTML>(
          view->doc, views_made.load(std::memory_order_relaxed), threaded, ClientOf(view));
    }
    converter = view->converter;
  }
  // Called without the lock, which AbortProc needs if the run fails.
  return converter->Start();
}

void LoadResourceManifest(PDDynamicView view, KSFileSys fs, KSPathName path) {
  if (!view || !path) Raise(kErrBadParameter);
  KSFile file = nullptr;
  if (KSFileSysOpenFile(fs, path, kKSFileRead, &file) != kNoError || !file) {
    Expect(false, "err == 0");
    return;
  }
  // The manifest is read to its end through a stream, whatever parts a host's file system hands
  // it in. The reader takes a zero byte as the end of the text.
  std::string text;
  {
    StmPtr stream;
    {
      // Until the stream exists nobody owns the file, so it is closed here if opening the stream
      // raises or gives null. Afterwards the stream owns it, and closing it here too would be a
      // double close.
      const ScopeExit close_unowned([&] {
        if (!stream) KSFileClose(file);
      });
      stream = StmPtr(KSFileStmRdOpenAndOwn(file, 0));
    }
    while (true) {
      // An empty window means the end or a read error; failed() tells them apart after the loop.
      // Bytes "ab", zero, "cd" leave "ab" in the text.
      const ByteSpan window = stream->Window();
      if (window.empty()) break;
      const auto* const zero =
          static_cast<const uint8_t*>(std::memchr(window.data(), 0, window.size()));
      const size_t taken = zero ? static_cast<size_t>(zero - window.data()) : window.size();
      text.append(reinterpret_cast<const char*>(window.data()), taken);
      if (zero) break;
      stream->Consume(taken);
    }
    if (stream->failed()) {
      Expect(false, "err == 0");
      return;
    }
  }
  const std::optional<JsonValue> document = ParseJson(text);
  if (!document) {
    Expect(false, "err == 0");
    return;
  }
  if (document->type != JsonValue::Type::kObject) return;
  // Paths in the manifest are resolved against the folder that holds it.
  KSPathName folder = KSFileSysAcquireParent(fs, path);
  const ScopeExit release([&] {
    if (folder) KSFileSysReleasePathName(fs, folder);
  });
  bool failed = false;
  // A missing list is fine. A malformed entry is skipped and remembered in `failed`, so the
  // remaining entries still load and the error is reported once, at the end.
  auto read = [&](const char* member, bool head) {
    const JsonValue* list = document->Find(member);
    if (!list) return;
    if (list->type != JsonValue::Type::kArray) {
      failed = true;
      return;
    }
    for (const JsonValue& item : list->items) {
      const JsonValue* name = item.Find("path");
      if (item.type != JsonValue::Type::kObject || !name ||
          name->type != JsonValue::Type::kString) {
        failed = true;
        continue;
      }
      KSText relative = KSTextFromSizedUnicode(name->text.data(), kKSUTF8,
                                               static_cast<int32_t>(name->text.size()));
      const ScopeExit destroy([&] { KSTextDestroy(relative); });
      KSPathName file_path = nullptr;
      // Try turns a raised error into a code, so one bad path does not end the loop.
      const KSErrorCode code = Try([&] {
        file_path = KSFileSysCreatePathName(fs, KSAtomFromString("FolderPathNameWithKSText"),
                                            folder, relative);
      });
      if (code != kNoError || !file_path) {
        failed = true;
        continue;
      }
      const ScopeExit drop([&] { KSFileSysReleasePathName(fs, file_path); });
      if (head) {
        const size_t dot = name->text.rfind('.');
        const std::string extension =
            dot == std::string::npos ? name->text : name->text.substr(dot + 1);
        // The name must begin with its own extension: "css/site.css" passes, while "js/app.css"
        // does not, since "css" is first found at position 7. Without a dot the whole name counts
        // as the extension.
        Expect((extension == "css" || extension == "js") && name->text.find(extension) == 0,
               "ValidateHeadResourceName(name)");
      }
      view->resources.Add(new DVResourceLocatorManifest(name->text, file_path, fs), head);
    }
  };
  // Embedded entries are added first and so get the lower indexes.
  read("embed", true);
  read("resources", false);
  if (failed) Expect(false, "err == 0");
}

}  // namespace zolf::dynamic_view

using namespace zolf;
using namespace zolf::dynamic_view;

PDDynamicView DVCreateView(PDDoc doc, KSText name) {
  return Guard([&] { return CreateView(doc, name); });
}

PDDynamicView DVFindView(PDDoc doc, KSText name) {
  return Guard([&] { return FindView(doc, name); });
}

void DVDestroyView(PDDynamicView view) {
  Guard([&] { DestroyView(view); });
}

KSStm DVOpenStream(PDDynamicView view, KSText name) {
  return Guard([&] { return OpenViewStream(view, name, false); });
}

KSStm DVOpenStreamThreaded(PDDynamicView view, KSText name) {
  return Guard([&] { return OpenViewStream(view, name, true); });
}

void DVLoadResourceManifest(PDDynamicView view, KSFileSys fs, KSPathName path) {
  Guard([&] { LoadResourceManifest(view, fs, path); });
}

uint32_t DVResourceCount(PDDynamicView view) {
  return Guard([&] { return view ? view->resources.Count() : 0u; });
}

// A null view or an index out of range gives an empty text, not null.
KSText DVResourceName(PDDynamicView view, uint32_t index) {
  return Guard([&] {
    const std::string name = view ? view->resources.NameAt(index) : std::string();
    return KSTextFromSizedUnicode(name.data(), kKSUTF8, static_cast<int32_t>(name.size()));
  });
}

CosObj DVObjFromResourceName(PDDynamicView view, KSText name) {
  return Guard([&]() -> CosObj {
    if (!view) return kCosNullObj;
    const std::string key = PDTextKey(name);
    // The number is scanned as far as it goes; what follows it does not matter.
    unsigned number = 0;
    // "VRNL_Obj_12.png" gives object 12; a name without the prefix or without a number after it
    // gives the null object.
    if (std::sscanf(key.c_str(), "VRNL_Obj_%u", &number) != 1) return kCosNullObj;
    return CosDocGetObjByID(PDDocGetCosDoc(view->doc), number);
  });
}

void DVResourceNameFromObj(PDDynamicView view, CosObj obj, KSText name) {
  Guard([&] {
    if (!view || !name) return;
    char text[128];
    // The inverse of DVObjFromResourceName: object 12 becomes "VRNL_Obj_12". The prefix takes 9
    // characters and a 32-bit number at most 10, so the buffer is ample.
    std::snprintf(text, sizeof text, "VRNL_Obj_%u", CosObjGetID(obj));
    KSTextSetPDText(name, text);
  });
}
