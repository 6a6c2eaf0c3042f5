// Text capture: running a content for its text alone. No image, outline, path or colour space is
// read for it, and no layer hides anything.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "fonts/widths.h"
#include "graphics/model/geometry.h"
#include "zolf/document.h"

namespace zolf {

// One string that is not empty: the operand of Tj, ' or ", or one element of a TJ array. It is
// valid during the call that it is passed to.
struct ShownString {
  // Cleaned up: tabs, zeros and final line ends for which the font has no glyph are spaces in a TJ
  // array, and a single string has lost those line ends and final spaces.
  ByteSpan codes;
  PDFont font;
  const FontWidths* widths;
  // Text space at font size 1, with its origin where the string starts, to the space of the
  // capture. Font size, horizontal scaling and rise are in it.
  vexel::Matrix matrix;
  float advance;  // in that text space, along the direction of writing, with the spacings
  float char_spacing, word_spacing, font_size, horizontal_scale;  // as the operators set them
  int render_mode;
  uint32_t offset;  // the bytes of all strings shown before this one
  // The components of the colour that paints it; none for a pattern.
  std::span<const float> color;
  CosValue color_space;  // as the resources have it; null for a device space
};

// Every begin is matched by an end, also when the content leaves sequences open, but not after a
// stop. What a sink raises passes out of CaptureText.
class TextSink {
 public:
  // False stops the capture.
  virtual bool OnText(const ShownString& text) = 0;

  // BMC, which has no properties (`has_properties` false), and BDC, whose properties are null when
  // the resources lack the ones it names. An inline dictionary is destroyed after the call.
  virtual void OnBeginMarkedContent(std::string_view /*tag*/, CosDict /*properties*/,
                                    bool /*has_properties*/) {}
  virtual void OnEndMarkedContent() {}
  // An EMC with no sequence open, which ends nothing.
  virtual void OnUnmatchedEndMarkedContent() {}
  // Around what depends on an optional content group or membership dictionary.
  virtual void OnBeginLayer(CosDict /*membership*/) {}
  virtual void OnEndLayer() {}
  virtual void OnBeginForm(CosStream /*form*/) {}
  virtual void OnEndForm() {}

 protected:
  ~TextSink() = default;
};

struct CaptureResult {
  uint32_t shown_bytes = 0;      // the offset that a further string would get
  bool stopped = false;          // by the sink
  KSErrorCode error = kNoError;  // the fault in the content that ended it early
};

// `content` is a page dictionary or a stream, whose /Matrix is not applied. `resources` serve when
// it has none of its own. `matrix` maps its user space to the space of the capture.
CaptureResult CaptureText(PDDoc doc, CosDict content, CosDict resources, TextSink& sink,
                          const vexel::Matrix& matrix = {}, uint32_t first_offset = 0);

// The bytes of a string that take part in showing it. In a simple font, tabs and zeros without a
// glyph become spaces, and final line ends without one are dropped, or with `replace` also made
// spaces.
size_t IETextCharCount(PDFont font, MutableByteSpan bytes, bool replace);
// In text space at font size 1. At font size 0 the spacings count as nothing.
float IETextStringWidth(const FontWidths& widths, ByteSpan bytes, float char_spacing,
                        float word_spacing, float font_size);

}  // namespace zolf
