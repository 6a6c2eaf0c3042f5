/*
 * Answers whether a page's contents use transparency, overprint or spot colours, and keeps each
 * answer on the page so that asking again with the same options costs no walk. The plain questions
 * go through Recall, which lets errors out. Those for drawing go through RecallToDraw, which wraps
 * Recall and turns errors other than a lack of memory into a logged no or none. Both share the
 * same memory, so an answer found by one serves the other.
 */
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
  // Clearing the options alone is enough: an empty optional differs from every options value, so
  // the next question walks again and overwrites the old answer.
  transparency_.options = overprint_.options = spots_.options = std::nullopt;
  retained_tree = nullptr;
}

template <class Answer, class Detect>
const Answer& PageContent::Recall(Remembered<Answer>& memory, uint32_t options, Detect detect) {
  if (memory.options != options) {
    // Only a walk that ends is remembered.
    Answer answer = IsReadable(page_) ? detect(page_->dict, options) : Answer{};
    memory.answer = std::move(answer);
    memory.options = options;
  }
  // The reference is into the memory itself, so a later question with other options changes what
  // an earlier caller still holds.
  return memory.answer;
}

template <class Answer, class Detect>
const Answer& PageContent::RecallToDraw(Remembered<Answer>& memory, uint32_t options,
                                        Detect detect) {
  static const Answer kNone{};
  const Answer* answer = &kNone;
  // The pointer leaves kNone only if Recall returns. A failed walk is not remembered, so the next
  // question walks, and may log, again.
  const KSErrorCode error = Try([&] { answer = &Recall(memory, options, detect); });
  if (error == kErrNoMemory) Raise(error);
  if (error) PDDrawErrorFilter(page_->doc, error, nullptr);
  return *answer;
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

bool PageContent::HasTransparencyToDraw(uint32_t options) {
  return RecallToDraw(transparency_, options, PDPageDetectTransparency);
}

bool PageContent::HasOverprintToDraw(uint32_t options) {
  return RecallToDraw(overprint_, options, PDPageDetectOverprint);
}

const SpotColors& PageContent::SpotsToDraw(uint32_t options) {
  return RecallToDraw(spots_, options, PDPageCollectSpotColors);
}

bool IsReadable(PDPage page) { return page->dict && !(page->flags & kPageUnreadable); }

Ref<const vexel::Group> PDPageGetRetainedGOTree(PDPage page) {
  return page ? PageContent::Of(page)->retained_tree : nullptr;
}

void PDPageSetRetainedGOTree(PDPage page, Ref<const vexel::Group> tree) {
  if (page) PageContent::Of(page)->retained_tree = std::move(tree);
}

}  // namespace zolf
