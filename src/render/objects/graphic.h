// The record behind the handles of zolf/page_objects.h. It lives on the walk's stack.
#pragma once

#include "cos/objects/views.h"
#include "render/interpreter/graphics_state.h"
#include "runtime/error.h"
#include "zolf/page_objects.h"

struct _t_PDGraphic {
  enum class Kind : int32_t { kShape = 0, kInlineImage = 3, kXObject = 16, kCharProc = 19 };

  Kind kind;
  const zolf::IEGStateRec& state;
  zolf::CosDict dict;       // the stream of an XObject or a glyph; an inline image's dictionary
  zolf::CosDict resources;  // of the content or the font that it belongs to
  const zolf::vexel::Shape* shape = nullptr;
  const zolf::vexel::Image* image = nullptr;  // an inline one
};

namespace zolf {

using GraphicKind = _t_PDGraphic::Kind;

inline const _t_PDGraphic& Checked(PDGraphic graphic, GraphicKind kind) {
  Require(graphic);
  Require(graphic->kind == kind, kErrInternal);
  return *graphic;
}

}  // namespace zolf
