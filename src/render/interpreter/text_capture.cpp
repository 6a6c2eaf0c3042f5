/*
 * Runs the parser over a content with a sink in place of a drawing.
 */
#include "render/interpreter/parser.h"
#include "render/interpreter/text_sink.h"

namespace zolf {

CaptureResult CaptureText(PDDoc doc, CosDict content, CosDict resources, TextSink& sink,
                          const vexel::Matrix& matrix, uint32_t first_offset) {
  RunContext context({.doc = doc, .content = content, .resources = resources, .matrix = matrix},
                     &sink);
  context.shown_bytes = first_offset;
  const KSErrorCode error =
      Try([&] { IPParser(context, nullptr, IEGStateRec::Initial(matrix)).Run(); });
  // Other errors are returned beside the offset reached, so the strings captured before them still
  // count.
  if (error && context.IsFatal(error)) Raise(error);
  return {context.shown_bytes, context.stopped(), error};
}

}  // namespace zolf
