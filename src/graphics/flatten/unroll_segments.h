// The colour segments that draw one leaf as others, for ports that take paths and images but no
// Type 3 fonts or patterns: the flattening port asks them before it keeps a leaf, so that its
// target gets vectors of them, and what is transparent inside them is flattened with the rest.
#pragma once

#include "graphics/print/print_port.h"

namespace zolf::vexel {

// Paths filled or stroked with a tiling pattern (`decode_tiling`) become the pattern's cells that
// meet them, each under the path's outline, up to `limits::kFlattenedPatternCells` cells; paths
// painted with a shading pattern (`decode_shading`) become the shading under their outline.
Ref<const ColorSegment> CreatePatternDecoderSegment(bool decode_tiling, bool decode_shading);

// Tiling patterns that stay patterns have their cells drawn through the pipeline, so that the
// colour segments reach inside them; each cell is made once.
Ref<const ColorSegment> CreatePatternCollectorSegment();

// Type 3 text filled with a colour or a pattern becomes what its glyph procedures draw, each
// under its glyph's matrix. With `keeps_stencil_text`, for a target that writes glyph procedures
// as fonts, text of stencil glyphs filled with one colour stays text (and so stays readable)
// where its procedures draw nothing that needs flattening.
Ref<const ColorSegment> CreateType3FontUnrollSegment();
Ref<const ColorSegment> CreateType3FontUnrollSegment(bool keeps_stencil_text);

}  // namespace zolf::vexel
