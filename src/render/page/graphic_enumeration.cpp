/*
 * Records a content into a display tree and then walks the finished tree, passing its graphics to
 * a callback. The callback therefore runs only after the whole content has been run, not while it
 * is being interpreted.
 */
#include "render/page/graphic_enumeration.h"

#include "graphics/ports/recording_port.h"
#include "render/interpreter/drawing.h"
#include "render/page/content_drawing.h"
#include "runtime/error.h"

namespace zolf {
namespace {

class CallbackFilter final : public GraphicFilter {
 public:
  explicit CallbackFilter(GraphicCallback callback) : callback_(callback) {}

  bool Filter(const GraphicCall& call) override { return callback_(call); }

 private:
  GraphicCallback callback_;
};

}  // namespace

bool PDContentEnumGraphics(ContentParams params, GraphicCallback callback) {
  vexel::RecordingPort port;
  // An error is held back here so that the graphics recorded before it are still walked; it shows
  // only in the result.
  const KSErrorCode error = Try([&] { DrawContent(params, port); });
  // Nothing is left out by its ids: the run itself leaves out what the context hides.
  CallbackFilter to_callback(callback);
  IterateGraphics(port.Finish(), to_callback);
  return !error;
}

bool PDCosObjEnumGraphics(CosObj object, CosDict resources, PDOCContext layers,
                          GraphicCallback callback) {
  const CosDict content(object);
  // An object that gives no dictionary is refused before its document is looked up.
  Require(content, kErrBadParameter);
  const PDDoc doc = PDDocFromCosDoc(CosObjGetDoc(object));
  Require(doc, kErrBadParameter);
  return PDContentEnumGraphics(MakeContentParams(doc, content, {.layers = layers}, resources),
                               callback);
}

}  // namespace zolf
