// The find handler for the words of pages.

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "layers/visibility.h"
#include "runtime/notifications.h"
#include "words/find/session.h"
#include "words/finder.h"
#include "zolf/file.h"

namespace zolf {
namespace {

constexpr int32_t kMaxPreparedPages = 99;

// The session's finder follows the changes of the document by itself.
struct Instance : KSAlloc {
  ~Instance();

  bool HasPage(int32_t page) const { return page >= 0 && page < PDDocGetNumPages(doc); }

  PDDoc doc = nullptr;
  PDWordFinder finder = nullptr;
  String file_id;
  bool has_changed = true;
  bool is_prepared = false;
};

Instance& Self(void* instance) {
  Require(instance);
  return *static_cast<Instance*>(instance);
}

void OnPagesChanged(PDDoc doc, PDPageChange change, int32_t, int32_t, KSErrorCode, Instance* self) {
  if (doc == self->doc && change != kPDPageRotationChanged && change != kPDPageResourceAdded &&
      change != kPDPageResourceRemoved) {
    self->has_changed = true;
  }
}

void OnContentsChanged(PDPage page, Instance* self) {
  if (page->doc == self->doc) self->has_changed = true;
}

// Any key of an annotation may change the words of its page, and the notice does not say which
// page that is; only a new appearance changes what the search has found.
void OnAnnotChanged(CosObj annot, KSAtom key, KSErrorCode, Instance* self) {
  if (FindDocument(annot) != self->doc) return;
  PDDocNotifyWordFindersPagesChanged(self->doc, kPDPagesReplaced, 0,
                                     PDDocGetNumPages(self->doc) - 1, kNoError);
  if (key == atoms::AP) self->has_changed = true;
}

Instance::~Instance() {
  Unsubscribe(kPDDocDidChangePages, OnPagesChanged, this);
  Unsubscribe(kPDPageContentsDidChange, OnContentsChanged, this);
  Unsubscribe(kPDAnnotDidChange, OnAnnotChanged, this);
}

// The part of the identifier that each save changes.
String FileIdOf(PDDoc doc) {
  uint8_t id[32];
  const int32_t size = std::clamp<int32_t>(PDDocGetID(doc, 1, id, sizeof id), 0, sizeof id);
  return String(id, id + size);
}

void* CreateInstance(PDFindSession session, PDDoc doc, uint32_t) {
  if (!session || session->doc != doc || session->finder->holders > 0) return nullptr;
  auto self = std::make_unique<Instance>();
  self->doc = doc;
  self->finder = session->finder.get();
  self->file_id = FileIdOf(doc);
  Subscribe(kPDDocDidChangePages, OnPagesChanged, self.get());
  Subscribe(kPDPageContentsDidChange, OnContentsChanged, self.get());
  Subscribe(kPDAnnotDidChange, OnAnnotChanged, self.get());
  return self.release();
}

void DestroyInstance(void* instance) { delete static_cast<Instance*>(instance); }

KSBool Purge(void* instance) {
  if (Self(instance).finder->holders == 0) Self(instance).finder->DropWords();
  return false;
}

uint16_t GetItemCount(void* instance, int32_t page) { return Self(instance).HasPage(page); }

KSBool EnumItemWords(void* instance, uint32_t flags, int32_t page, uint16_t item,
                     PDFindWordProc proc, void* client_data) {
  if (!proc || item != 0) return false;
  const PDWordFinder finder = Self(instance).finder;
  const HeldWords held(finder, page, HeldWords::kAll);
  return std::ranges::all_of(
      flags & kFindInReadingOrder ? held->reading_order : held->xy_order, [&](PDWord word) {
        const PDFindWordInfo info{.layer_node = word->layer_node,
                                  .is_unconditional = word->layer_node == 0,
                                  .value1 = static_cast<int32_t>(word->structure_type),
                                  .extra = word->Has2(kPDWordActualText)};
        return proc(finder, word, &info, client_data) != 0;
      });
}

void* MakeObjectFromHits(void* instance, const PDFindHitRange* hits, int32_t count, void* kind) {
  if (kind) *static_cast<KSAtom*>(kind) = atoms::Text;
  const Instance& self = Self(instance);
  TextSelectPtr selection;
  for (int32_t i = 0; hits && i < count;) {
    const PDFindHitRange& first = hits[i];
    Vector<PDHiliteEntry> entries;
    for (; i < count && hits[i].page == first.page && hits[i].item == first.item; ++i) {
      entries.push_back({hits[i].first, static_cast<uint16_t>(hits[i].last - hits[i].first + 1)});
    }
    if (first.item != 0 || !self.HasPage(first.page)) continue;
    const PDTextSelect part = PDTextSelectCreatePageHilite(
        SmartPDPage(self.doc, first.page), entries.data(), static_cast<int32_t>(entries.size()));
    selection ? PDTextSelectMerge(selection.get(), part) : selection.reset(part);
  }
  return selection.release();
}

KSBool FreeObject(void*, void* object, KSAtom kind) {
  if (kind == atoms::Text) PDTextSelectDestroy(static_cast<PDTextSelect>(object));
  return kind == atoms::Text;
}

// A print of no pages has plug-ins bring their appearances up to date. That is only worth it for a
// short document that is quick to read.
KSBool PrepareItems(void* instance, int32_t /*page*/) {
  Instance& self = Self(instance);
  const KSFile file = PDDocGetFile(self.doc);
  if (!self.is_prepared && file &&
      !(KSFileGetFlags(file) & (kKSFileSlowTransfer | kKSFileSlowConnect)) &&
      PDDocGetNumPages(self.doc) <= kMaxPreparedPages) {
    self.is_prepared = true;
    Broadcast(kPDDocWillPrintPages, self.doc, kNoPage, kNoPage, int32_t{0}, KSBool{false});
    Broadcast(kPDDocDidPrintPages, self.doc, kNoPage, kNoPage, int32_t{0});
  }
  return true;
}

KSBool CheckChanged(void* instance) {
  PrepareItems(instance, kNoPage);
  Instance& self = Self(instance);
  if (!std::exchange(self.has_changed, false)) return false;
  const String old_id = std::exchange(self.file_id, FileIdOf(self.doc));
  return CosDocIsDirty(self.doc->cos) || self.file_id.empty() || self.file_id != old_id;
}

CosObj GetItemObject(void* instance, int32_t page, uint16_t) {
  const Instance& self = Self(instance);
  return self.HasPage(page) ? SmartPDPage(self.doc, page)->dict.handle() : kCosNullObj;
}

template <KSBool (*Ask)(PDPage, PDOCContext, uint32_t)>
KSBool AskLayers(void* instance, int32_t page, uint16_t, uint32_t layer_node, PDOCContext context) {
  const Instance& self = Self(instance);
  return layer_node == 0 || !self.HasPage(page) ||
         Ask(SmartPDPage(self.doc, page), context, layer_node);
}

}  // namespace

const PDFindHandlerRec& TextFindHandler() {
  static constexpr PDFindHandlerRec kHandler = {
      .size = sizeof(PDFindHandlerRec),
      .name = "Text",
      .kind_flags = 1,
      .is_default = true,
      .version = 2,
      .create_instance = CreateInstance,
      .destroy_instance = DestroyInstance,
      .purge = Purge,
      .get_item_count = GetItemCount,
      .enum_item_words = EnumItemWords,
      .make_object_from_hits = MakeObjectFromHits,
      .free_object = FreeObject,
      .check_changed = CheckChanged,
      .get_item_object = GetItemObject,
      .is_item_visible = AskLayers<PDPageOCNodeIsVisible>,
      .make_item_visible = AskLayers<PDPageOCNodeMakeVisible>,
      .prepare_items = PrepareItems};
  return kHandler;
}

}  // namespace zolf
