// The record behind a PDPage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "cos/objects/views.h"
#include "runtime/memory.h"
#include "runtime/slots.h"
#include "zolf/page.h"

namespace zolf {

// What drawing has worked out about a page's contents. The page holds one reference, and a drawing
// that is under way another.
class DrawingContent : public RefCounted {
 public:
  // The contents changed while others hold this object: it must forget what it knows.
  virtual void Reset() = 0;
};

// All rectangles are normalised.
struct PageGeometry {
  static constexpr KSFixedRect kLetter = {0, 792 * kKSFixedOne, 612 * kKSFixedOne, 0};

  KSFixedRect media_box = kLetter;
  KSFixedRect crop_box = kLetter;  // within the media box
  std::optional<KSFixedRect> bleed_box, trim_box, art_box;
  KSFixed width = kLetter.right;  // of the crop box, after rotation
  KSFixed height = kLetter.top;

  // Kept for drawing, and forgotten when the boxes or the contents change.
  struct VisibleBBox {
    KSFixedRect box;
    uint32_t layer_changes;
    uint32_t layer_state;
    bool includes_annots;
  };
  std::optional<KSFixedRect> content_bbox;
  std::optional<VisibleBBox> visible_bbox;
  // Kept for clients of the function tables, which read the first two; the library writes none.
  std::array<uint16_t, 3> attributes{};
};

// In _t_PDPage::flags: its dictionary is missing or damaged, or its size is out of range.
inline constexpr uint32_t kPageUnreadable = 0x1;
// Memory ran out while its text was being read, so what was read of it is not all there is.
inline constexpr uint32_t kPageTextOutOfMemory = 0x80;
inline constexpr int32_t kNoPage = -1;

}  // namespace zolf

// A record that nobody holds may be reused for another page of its document.
struct _t_PDPage : zolf::KSAlloc {
  explicit _t_PDPage(PDDoc owner) : doc(owner) {}

  const PDDoc doc;
  int32_t number = zolf::kNoPage;
  zolf::CosDict dict;  // null if the page cannot be found
  uint32_t ref_count = 0;
  uint32_t last_use = 0;  // the tick of the last time it was found in the cache
  uint32_t flags = 0;     // these follow the page from record to record
  zolf::PageGeometry geometry;

  // A purge drops this whenever only the page holds it.
  zolf::Ref<zolf::DrawingContent> drawing;
  // The state of upper folders, which lasts until the record leaves its page.
  zolf::SlotSet slots;
};

namespace zolf {

// Raises kErrBadParameter for anything but a page record of this thread.
_t_PDPage& Checked(PDPage page);

// Holds an acquired page.
class SmartPDPage {
 public:
  SmartPDPage() = default;
  // Takes over a reference.
  explicit SmartPDPage(PDPage page) : page_(page) {}
  SmartPDPage(PDDoc doc, int32_t number) : page_(PDDocAcquirePage(doc, number)) {}
  SmartPDPage(SmartPDPage&& other) noexcept : page_(other.release()) {}
  SmartPDPage& operator=(SmartPDPage other) noexcept {
    std::swap(page_, other.page_);
    return *this;
  }
  ~SmartPDPage();

  operator PDPage() const { return page_; }
  PDPage operator->() const { return page_; }
  PDPage get() const { return page_; }
  PDPage release() { return std::exchange(page_, nullptr); }

 private:
  PDPage page_ = nullptr;
};

// Null for a page that is damaged or has not arrived yet.
PDPage PDDocAcquirePageStrict(PDDoc doc, int32_t number);
// The page of a page dictionary, acquired; null for anything that is not a page of an open
// document.
PDPage PDDocAcquirePageFromCosObj(CosObj page_dict);

// Drops or resets the drawing content, and the bounding boxes that came from it.
void DiscardDrawingContent(PDPage page);
void PDPageClearFlags(PDPage page);

}  // namespace zolf
