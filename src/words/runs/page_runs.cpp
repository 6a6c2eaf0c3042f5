#include "words/runs/page_runs.h"

#include <array>

#include "document/document.h"
#include "document/pages/page.h"
#include "layers/visibility.h"
#include "runtime/error.h"
#include "zolf/layers.h"

namespace zolf {
namespace {

constexpr int32_t kAnnotHidden = 0x2;

std::optional<vexel::Rect> ReadRect(CosArray array) {
  std::array<double, 4> edges;
  if (!array.ReadNumbers(edges)) return std::nullopt;
  return vexel::Rect{edges[0], edges[1], edges[2], edges[3]}.Normalized();
}

CosStream NormalAppearance(CosDict annot) {
  const CosValue normal = annot.FindDict(atoms::AP).Get(atoms::N);
  if (normal.IsStream()) return normal;
  const auto state = annot.Get(atoms::AS).AsCosName();
  return state ? normal.AsDict().FindStream(*state) : CosStream();
}

// Fits the appearance to the annotation's rectangle (ISO 32000-1, 12.5.5).
std::optional<vexel::Matrix> AppearanceMatrix(CosDict annot, CosStream form) {
  const auto rect = ReadRect(annot.FindArray(atoms::Rect));
  const auto box = ReadRect(form.FindArray(atoms::BBox));
  if (!rect || !box || rect->width() == 0 || rect->height() == 0) return std::nullopt;
  vexel::Matrix matrix;
  if (std::array<double, 6> m; form.FindArray(atoms::Matrix).ReadNumbers(m)) {
    matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  const vexel::Rect bounds = matrix.MapRect(*box);
  if (!(bounds.width() > 0 && bounds.height() > 0)) return std::nullopt;
  return matrix * vexel::Matrix::Translation(-bounds.x0, -bounds.y0) *
         vexel::Matrix::Scale(rect->width() / bounds.width(), rect->height() / bounds.height()) *
         vexel::Matrix::Translation(rect->x0, rect->y0);
}

CaptureResult CaptureAnnot(PDPage page, CosDict annot, PageTextSink& sink, uint32_t offset) {
  const CosStream form = NormalAppearance(annot);
  const auto matrix = AppearanceMatrix(annot, form);
  if (!matrix || annot.FindInt(atoms::F).value_or(0) & kAnnotHidden) return {offset};
  const CosDict membership = annot.FindDict(atoms::OC);
  sink.OnBeginAnnot(annot);
  if (membership) sink.OnBeginLayer(membership);
  const CaptureResult result =
      CaptureText(page->doc, form, page->dict.FindDict(atoms::Resources), sink, *matrix, offset);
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
  const ScopedValue lent(sink.layers_, layers.get());

  CaptureResult result = CaptureText(doc, page->dict, {}, sink);
  if (result.error) PDDocErrLogAdd(doc, result.error, nullptr);
  for (const CosValue annot : with_annots ? page->dict.FindArray(atoms::Annots) : CosArray()) {
    if (result.stopped) break;
    result = CaptureAnnot(page, annot, sink, result.shown_bytes);
    if (result.error) PDDocErrLogAdd(doc, result.error, nullptr);
  }
  if (layers) PDOCContextStoreVisCacheForPage(layers.get(), page);
  return !result.stopped;
}

void PDPageRebuildLayerNodes(PDPage page) {
  struct Idle final : PageTextSink {
    bool OnText(const ShownString&) override { return true; }
  } sink;
  PDPageEnumTextRuns(page, sink, true);
}

}  // namespace zolf
