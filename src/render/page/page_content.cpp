#include "render/page/page_content.h"

#include "document/pages/detectors.h"
#include "render/page/content_drawing.h"
#include "runtime/error.h"

namespace zolf {

Ref<PageContent> PageContent::Of(PDPage page) {
  Ref<DrawingContent>& held = Checked(page).drawing;
  if (!held) held = Ref<DrawingContent>(new PageContent(page));
  return Ref(static_cast<PageContent*>(held.get()));
}

void PageContent::Reset() {
  transparency_.options = overprint_.options = spots_.options = std::nullopt;
  retained_tree = nullptr;
}

template <class Answer, class Detect>
const Answer& PageContent::Recall(Remembered<Answer>& memory, uint32_t options, Detect detect) {
  if (memory.options != options) {
    memory.answer = Answer{};
    // A resource that cannot be read draws nothing, so it needs nothing of the drawing: the page
    // is drawn as though the walk had not met it, and the fault is logged.
    const KSErrorCode error = Try([&] {
      if (IsReadable(page_)) memory.answer = detect(page_->dict, options);
    });
    if (error == kErrNoMemory) Raise(error);
    if (error) {
      memory.answer = Answer{};
      PDDrawErrorFilter(page_->doc, error, nullptr);
    }
    memory.options = options;
  }
  return memory.answer;
}

bool PageContent::HasTransparency(uint32_t options) {
  return Recall(transparency_, options, PDPageDetectTransparency);
}

bool PageContent::HasOverprint(uint32_t options) {
  return Recall(overprint_, options, PDPageDetectOverprint);
}

const SpotColors& PageContent::Spots(uint32_t options) {
  return Recall(spots_, options, PDPageCollectSpotColors);
}

bool IsReadable(PDPage page) { return page->dict && !(page->flags & kPageUnreadable); }

Ref<const vexel::Group> PDPageGetRetainedGOTree(PDPage page) {
  return page ? PageContent::Of(page)->retained_tree : nullptr;
}

void PDPageSetRetainedGOTree(PDPage page, Ref<const vexel::Group> tree) {
  if (page) PageContent::Of(page)->retained_tree = std::move(tree);
}

}  // namespace zolf
