/*
 * Passes the text of a page to a sink, first the content and then, if asked, the annotations'
 * appearances. PDPageEnumTextRuns lends the sink a layer context for the length of the walk, and
 * the sink's layer calls keep its current node in step with it. Each capture takes up the byte
 * offset where the one before ended, so offsets run on through the whole page.
 */
#include "words/runs/page_runs.h"

#include "document/document.h"
#include "document/pages/page.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "interactive/annotations/appearance.h"
#include "layers/visibility.h"
#include "runtime/error.h"
#include "zolf/layers.h"

namespace zolf {
namespace {

// A run that finds no memory marks the page, so that those who read its text can tell.
template <class Read>
CaptureResult Capture(PDPage page, Read read) {
  CaptureResult result;
  const KSErrorCode error = Try([&] { result = read(); });
  if (error == kErrNoMemory) page->flags |= kPageTextOutOfMemory;
  // An error raised by the read leaves the whole walk from here, whereas one reported in the
  // result is logged by the caller and the walk goes on.
  RaiseIfError(error);
  return result;
}

CaptureResult CaptureAnnot(PDPage page, CosDict annot, PageTextSink& sink, uint32_t offset) {
  const CosStream form = FindAppearance(annot, atoms::N);
  // An annotation that is left out hands back the offset it was given, so that the next one counts
  // on from there.
  if (!form || annot.FindInt(atoms::F).value_or(0) & kPDAnnotHidden) return {offset};
  KSFixedRect rect = {};
  KSFloatMatrix m;
  const bool is_placed = TryPageRead([&] {
    PDAnnotGetRect(annot, &rect);
    m = PDAnnotGetAppearanceMatrix(annot, form, 1, PDPageGetRotate(page), page).matrix;
  });
  if (!is_placed || rect.left == rect.right || rect.top == rect.bottom) return {offset};
  const vexel::Matrix matrix{m.a, m.b, m.c, m.d, m.h, m.v};
  const CosDict membership = annot.FindDict(atoms::OC);
  sink.OnBeginAnnot(annot);
  if (membership) sink.OnBeginLayer(membership);
  const CaptureResult result =
      CaptureText(page->doc, form, page->dict.FindDict(atoms::Resources), sink, matrix, offset);
  if (membership) sink.OnEndLayer();
  return result;
}

}  // namespace

void PageTextSink::OnBeginLayer(CosDict membership) {
  if (!layers_) return;
  PDOCContextPushOCMD(layers_, PDOCMDGetFromCosObj(membership));
  layer_node_ = PDOCContextGetVisCacheNode(layers_);
}

void PageTextSink::OnEndLayer() {
  if (!layers_) return;
  PDOCContextPopOCMD(layers_);
  layer_node_ = PDOCContextGetVisCacheNode(layers_);
}

bool PDPageEnumTextRuns(PDPage page, PageTextSink& sink, bool with_annots) {
  const PDDoc doc = page->doc;
  if (!page->dict) return true;
  const AutoFreeOCContext layers(PDDocHasOC(doc) ? PDOCContextNewWithOCDisabled(doc) : nullptr);
  if (layers) PDOCContextEnsureVisCache(layers.get());
  // Declared after the context, this is destroyed before it, so the sink's pointer is reset while
  // the context still exists.
  const ScopedValue lent(sink.layers_, layers.get());

  // Without fonts or forms to draw them, a page's content shows no text.
  const CosDict resources = PDGetInheritedAttr(page->dict, atoms::Resources).AsDict();
  const bool may_show_text =
      resources && (resources.Has(atoms::Font) || resources.Has(atoms::XObject));
  CaptureResult result;
  if (may_show_text) result = Capture(page, [&] { return CaptureText(doc, page->dict, {}, sink); });
  if (result.error) PDDocErrLogAdd(doc, result.error, nullptr);
  for (const CosValue annot : with_annots ? page->dict.FindArray(atoms::Annots) : CosArray()) {
    if (result.stopped) break;
    result = Capture(page, [&] { return CaptureAnnot(page, annot, sink, result.shown_bytes); });
    if (result.error) PDDocErrLogAdd(doc, result.error, nullptr);
  }
  // The cache is stored after the walk, once the layers met on the way have been pushed, and also
  // when the sink stopped early.
  if (layers) PDOCContextStoreVisCacheForPage(layers.get(), page);
  return !result.stopped;
}

void PDPageRebuildLayerNodes(PDPage page) {
  struct Idle final : PageTextSink {
    // The text is ignored: the walk is wanted for its layer calls and for the cache that it stores
    // at the end.
    bool OnText(const ShownString&) override { return true; }
  } sink;
  PDPageEnumTextRuns(page, sink, true);
}

}  // namespace zolf
