// The content reader: a page's, form's or Type 3 glyph's content stream, read with its resources
// into a content of elements.
#pragma once

#include <span>

#include "content/model/content.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

namespace zolf {

// The text state of a content that no caller gave one: size 1, scale 100, the rest 0.
inline constexpr PDETextState kReaderDefaultTextState = {0, 0, 0, 0, 0x10000, 100 << 16, 0};

// Reads `contents` (null, a page or form dictionary, a stream or an array of streams) with
// `resources` (null takes a dictionary's inherited Resources) into a new content, of which the
// caller holds the one reference. `font`, an element font or null, and `text_state` are in force
// at the start, and `leading` is the vertical move of the first T*. Any error ends the parse and
// is raised; contents of another kind, or resources of another document, raise kErrBadParameter.
// A name that the resources lack is looked up in `outer`, the resources of the places where a
// form is drawn, nearest first, as drawing does.
Ref<_t_PDEContent> PDEParseContent(CosObj contents, const CosObj* resources, _t_PDEObject* font,
                                   const PDETextState& text_state, double leading = 0,
                                   std::span<const CosObj> outer = {});

}  // namespace zolf
