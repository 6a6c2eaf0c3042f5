// The entries of text elements and text items that only the function tables publish: the
// double-matrix twins of the exports and the box that the word finder asks for.
#pragma once

#include <cstdint>

#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/geometry.h"

namespace zolf {

// As PDETextAdd and PDETextAddGlyphs, with a double matrix and no stroke matrix.
void PDETextAddDouble(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes,
                      int32_t length, PDEFont font, const PDEGraphicState* gstate,
                      uint32_t gstate_size, const PDETextState* text_state,
                      uint32_t text_state_size, const KSDoubleMatrix* text_matrix);
void PDETextAddGlyphsDouble(PDEText text, uint32_t flags, int32_t index, const PDEGlyphRun* glyphs,
                            PDEFont font, const PDEGraphicState* gstate, uint32_t gstate_size,
                            const PDETextState* text_state, uint32_t text_state_size,
                            const KSDoubleMatrix* text_matrix);
// With bit 0 of `adjust`, boxes of oversized fonts give way to their ascent and descent.
void PDETextGetBBoxAdjusted(PDEText text, uint32_t flags, int32_t index, uint16_t adjust,
                            KSFixedRect* bbox);
void PDETextGetMatrixDouble(PDEText text, uint32_t flags, int32_t index, KSDoubleMatrix* matrix);
void PDETextGetTextMatrixDouble(PDEText text, uint32_t flags, int32_t index,
                                KSDoubleMatrix* matrix);
void PDETextGetStrokeMatrixDouble(PDEText text, uint32_t flags, int32_t index,
                                  KSDoubleMatrix* matrix);
void PDETextRunSetMatrixDouble(PDEText text, int32_t run, const KSDoubleMatrix* matrix);
void PDETextRunSetTextMatrixDouble(PDEText text, int32_t run, const KSDoubleMatrix* matrix);
PDETextItem PDETextItemCreateDouble(const uint8_t* text, int32_t length, PDEFont font,
                                    const PDEGraphicState* gstate, uint32_t gstate_size,
                                    const PDETextState* text_state, uint32_t text_state_size,
                                    const KSDoubleMatrix* text_matrix);
void PDETextItemGetTextMatrixDouble(PDETextItem item, int32_t char_index, KSDoubleMatrix* matrix);
void PDETextItemSetTextMatrixDouble(PDETextItem item, const KSDoubleMatrix* matrix);

}  // namespace zolf
