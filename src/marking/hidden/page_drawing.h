// Draws a page for the hidden-text scanner into a bitmap of its own grid, without smoothing, so
// that every pixel of a recoloured character carries exactly the colour that its colorer gave.
#pragma once

#include "marking/hidden/bitmap_geometry.h"
#include "marking/hidden/page_object.h"
#include "render/interpreter/content_params.h"

namespace zolf {

class HTTextColorer;

struct HTPageDrawing {
  static constexpr HTPageObject::Rgb kPreviewBackground = {224, 224, 224};

  PDPage page;
  const HTBitmapGeometry& geometry;
  KSFloatRect crop_box;

  // The pixels, row_bytes a row. Without a colorer the page is drawn with the document's layers and
  // then its visible annotations; with one, in the mode kRecoloredText with all layers on, its text
  // smoothed only for a preview. A preview is grey with the crop box white, anything else white.
  // A problem in the content is logged and what was drawn stays. Raises kErrNoMemory when the
  // bitmap cannot be had.
  Bytes Draw(DrawMode mode, bool preview, HTTextColorer* colorer) const;
  // The same into `pixels`, whose storage is reused: what it held is painted over.
  void DrawInto(Bytes& pixels, DrawMode mode, bool preview, HTTextColorer* colorer) const;
};

}  // namespace zolf
