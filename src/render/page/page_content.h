// What drawing remembers about a page's contents until they change.
#pragma once

#include <cstdint>
#include <optional>

#include "document/pages/page.h"
#include "graphics/model/group.h"
#include "render/page/spot_colors.h"

namespace zolf {

// The options of its questions are those of ResourceEnumerator. For a page that is unreadable the
// answers are no and none. An answer is remembered for the options it was found for; a walk that
// raises passes its error on and leaves nothing remembered.
class PageContent final : public DrawingContent {
 public:
  // The page's own, which is made on first use.
  static Ref<PageContent> Of(PDPage page);

  void Reset() override;

  bool HasTransparency(uint32_t options);
  bool HasOverprint(uint32_t options);
  const SpotColors& Spots(uint32_t options);

  // The same questions as drawing asks them. A resource that cannot be read draws nothing, so it
  // needs nothing of the drawing: the page is drawn as though the walk had not met it, the fault
  // is logged, and the answer is no or none. Only a lack of memory is raised.
  bool HasTransparencyToDraw(uint32_t options);
  bool HasOverprintToDraw(uint32_t options);
  const SpotColors& SpotsToDraw(uint32_t options);

  // What is kept on behalf of callers.
  Ref<const vexel::Group> retained_tree;
  Ref<const vexel::ColorSpace> group_space;

 private:
  template <class Answer>
  struct Remembered {
    std::optional<uint32_t> options;
    Answer answer{};
  };

  explicit PageContent(PDPage page) : page_(page) {}
  template <class Answer, class Detect>
  const Answer& Recall(Remembered<Answer>& memory, uint32_t options, Detect detect);
  template <class Answer, class Detect>
  const Answer& RecallToDraw(Remembered<Answer>& memory, uint32_t options, Detect detect);

  const PDPage page_;
  Remembered<bool> transparency_, overprint_;
  Remembered<SpotColors> spots_;
};

bool IsReadable(PDPage page);

// A display tree that a caller leaves with the page. Both take a null page.
Ref<const vexel::Group> PDPageGetRetainedGOTree(PDPage page);
void PDPageSetRetainedGOTree(PDPage page, Ref<const vexel::Group> tree);

}  // namespace zolf
