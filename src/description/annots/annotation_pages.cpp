#include "description/annots/annotation_pages.h"

#include "cos/objects/views.h"
#include "document/document.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/annot.h"
#include "zolf/page.h"

namespace zolf::description {

namespace {

struct AnnotPages {
  static constexpr Layer kLayer = Layer::kDescription;

  int32_t page_count = -1;                // when the record was read; -1 before
  HashMap<uint32_t, int32_t> first_page;  // by object number: indirect annotations only
  bool has_damaged_page = false;

  void Read(PDDoc doc) {
    first_page.clear();
    has_damaged_page = false;
    page_count = PDDocGetNumPages(doc);
    for (int32_t index = 0; index < page_count; ++index) {
      // A damaged page lists nothing here; the caller's search logs it.
      has_damaged_page |= Try([&] {
                            const PDPage held = PDDocAcquirePage(doc, index);
                            const ScopeExit release([&] { PDPageRelease(held); });
                            const int32_t count = PDPageGetNumAnnots(held);
                            for (int32_t i = 0; i < count; ++i) {
                              const CosObj annot = PDPageGetAnnot(held, i);
                              if (CosObjIsIndirect(annot))
                                first_page.try_emplace(CosObjGetID(annot), index);
                            }
                          }) != kNoError;
    }
  }
};

bool IsListedOn(PDDoc doc, int32_t index, CosObj annot) {
  bool listed = false;
  Try([&] {
    const PDPage held = PDDocAcquirePage(doc, index);
    const ScopeExit release([&] { PDPageRelease(held); });
    listed = PDPageGetAnnotIndex(held, annot) >= 0;
  });
  return listed;
}

}  // namespace

std::optional<int32_t> RecordedAnnotPage(PDDoc doc, CosObj annot) {
  if (!doc || !CosObjIsIndirect(annot)) return std::nullopt;
  AnnotPages& record = Checked(doc).slots.Get<AnnotPages>();
  bool fresh = false;
  if (record.page_count != PDDocGetNumPages(doc)) {
    record.Read(doc);
    fresh = true;
  }
  for (;;) {
    // A page that could not be read may hold it: only the search can tell, and it notes the page.
    if (record.has_damaged_page) return std::nullopt;
    const auto found = record.first_page.find(CosObjGetID(annot));
    // The lists may have been edited since the record was read: only a page that still lists the
    // annotation counts, and a record read just now is sure of a miss.
    if (found != record.first_page.end() && IsListedOn(doc, found->second, annot)) {
      return found->second;
    }
    if (fresh) return found == record.first_page.end() ? std::optional<int32_t>(-1) : std::nullopt;
    record.Read(doc);
    fresh = true;
  }
}

}  // namespace zolf::description
