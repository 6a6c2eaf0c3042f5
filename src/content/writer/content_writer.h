// Writing a content's elements back as a content stream and the Resources dictionary that it
// names, in a target document.
#pragma once

#include <cstdint>

#include "zolf/content_objects.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"

struct _t_PDEContent;
struct _t_PDEFont;

namespace zolf {

// The writer's flags, as PDEContentToCosObj takes them.
enum : uint32_t {
  kPDEWriteKnownState = kPDEContentWriteKnownState,
  kPDEWriteForm = kPDEContentWriteForm,
  kPDEWriteGlyph = kPDEContentWriteGlyph,
  kPDEWriteDefaultSpaces = kPDEContentWriteDefaultSpaces,
  kPDEWriteAllKnown = kPDEContentWriteAllKnown,
  kPDEWritePlainShading = kPDEContentWritePlainShading,
  kPDEWriteFivePlaces = kPDEContentWriteFivePlaces,
  kPDEWriteOneLine = kPDEContentWriteOneLine,
  kPDEWriteExplicitState = kPDEContentWriteExplicitState,
  kPDEWriteNoBBox = kPDEContentWriteNoBBox,
  kPDEWriteIntoResources = kPDEContentWriteIntoResources
};

// Writes `content` as a new indirect stream of `doc` into `*contents`, and its Resources into
// `*resources` (a new direct dictionary, or with kPDEWriteIntoResources the one given there).
// `attrs` null means the content's own; `filters` may be null. With kPDEWriteForm a given `font`,
// `text_state` and a non-zero `leading` are the text state the form starts in, which its content
// was read in: what the content did not set itself is not written. Raises kErrPDEWrongType for
// what is no content and kErrBadParameter for a null out argument; on any error both out
// arguments hold null objects.
void PDEContentToCosObjInternal(_t_PDEContent& content, uint32_t flags,
                                const PDEContentAttrs* attrs, CosDoc doc,
                                const PDEFilterArray* filters, CosObj* contents, CosObj* resources,
                                _t_PDEFont* font, double leading,
                                const PDETextState* text_state = nullptr);

}  // namespace zolf
