// Walks all the text of a page: its content, and then the appearances of its annotations.
#pragma once

#include "render/interpreter/text_sink.h"
#include "zolf/layer_context.h"
#include "zolf/page.h"

namespace zolf {

// Follows the layers, none of which hides anything.
class PageTextSink : public TextSink {
 public:
  virtual void OnBeginAnnot(CosDict /*annot*/) {}
  void OnBeginLayer(CosDict membership) final;
  void OnEndLayer() final;

 protected:
  ~PageTextSink() = default;
  // What the text at hand depends on, for PDPageOCNodeIsVisible.
  uint32_t layer_node() const { return layer_node_; }

 private:
  friend bool PDPageEnumTextRuns(PDPage page, PageTextSink& sink, bool with_annots);

  PDOCContext layers_ = nullptr;
  uint32_t layer_node_ = 0;
};

// False when the sink stopped it. A fault in the content is logged, and ends only that content.
bool PDPageEnumTextRuns(PDPage page, PageTextSink& sink, bool with_annots);

// Numbers the page's layer nodes again, as its words know them.
void PDPageRebuildLayerNodes(PDPage page);

}  // namespace zolf
