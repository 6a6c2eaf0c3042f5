// The exported functions of text elements and text items, and their double-matrix twins.
#include "content/model/text_exports.h"

#include <algorithm>
#include <cstring>

#include "content/model/text.h"
#include "content/model/text_font.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "zolf/content_text.h"

using namespace zolf;

namespace {

// Casts a caller's handle to a text item through CheckedAs, so the exports below work on a
// reference and need no null test of their own after this call.
_t_PDETextItem& CheckedItem(const void* item) { return CheckedAs<_t_PDETextItem>(item); }

// Checks the handle against kPDEFont and passes it on as a plain _t_PDEObject pointer, the form in
// which the element and its runs take fonts. This check is what vouches for the type from here on.
_t_PDEObject* CheckedFont(const void* font) { return &CheckedType(font, kPDEFont); }

// The caller's record as a whole one, by the sized copy.
Ref<PDEGraphicStateRC> SharedGState(const PDEGraphicState* state, uint32_t size) {
  // Null is accepted here and interned as such, so adding text without a graphics state works.
  // Setters that must have a state have to refuse null before they call this.
  if (!state) return PDEInternGState(nullptr);
  PDEGraphicState record;
  // `size` is the caller's idea of the record's size and may differ from ours. Interning from the
  // local `record` means the caller's memory is never read as a full PDEGraphicState.
  PDESizedCopy(&record, sizeof record, state, size);
  return PDEInternGState(&record);
}

KSDoubleMatrix ToDouble(const KSFixedMatrix* matrix) {
  // Tested before the dereference below. Callers rely on it for their null check on fixed
  // matrices, while the double twins test their pointer themselves.
  Require(matrix != nullptr);
  return KSFixedMatrixToDouble(*matrix);
}

// Common path of the fixed and double exports: checks the arguments, interns the graphics state,
// gathers everything into TextItemParts and lets the element decide how many runs to make.
void AddText(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes, int32_t length,
             PDEFont font, const PDEGraphicState* gstate, uint32_t gstate_size,
             const PDETextState* text_state, uint32_t text_state_size,
             const KSDoubleMatrix& matrix) {
  _t_PDEText& element = CheckedText(text);
  // Empty text may come with a null pointer, but a positive length needs bytes and a negative
  // length is refused. The test must precede the cast to size_t below, which would turn -1 into a
  // huge size.
  Require(length >= 0 && (bytes != nullptr || length == 0));
  // Keeps the interned state alive for the whole call: `parts` holds only the raw pointer from
  // get(), so this Ref must outlive the call to element.AddText.
  const Ref<PDEGraphicStateRC> shared = SharedGState(gstate, gstate_size);
  TextItemParts parts;
  parts.bytes = {bytes, static_cast<size_t>(length)};
  parts.font = CheckedFont(font);
  parts.gstate = shared.get();
  parts.text_state = text_state;
  parts.text_state_size = text_state_size;
  parts.matrix = &matrix;
  element.AddText(flags, index, parts);
}

// The glyph counterpart of AddText above. The glyph run must be present, and the text state goes
// on with its size, unread here. `shared` again holds the graphics state until the element has
// taken it.
void AddGlyphs(PDEText text, uint32_t flags, int32_t index, const PDEGlyphRun* glyphs, PDEFont font,
               const PDEGraphicState* gstate, uint32_t gstate_size, const PDETextState* text_state,
               uint32_t text_state_size, const KSDoubleMatrix& matrix) {
  _t_PDEText& element = CheckedText(text);
  Require(glyphs != nullptr);
  const Ref<PDEGraphicStateRC> shared = SharedGState(gstate, gstate_size);
  element.AddGlyphs(flags, index, *glyphs, CheckedFont(font), shared.get(), text_state,
                    text_state_size, matrix);
}

// The run's matrix at the run's start or at the character.
KSDoubleMatrix MatrixOf(_t_PDEText& element, uint32_t flags, int32_t index, bool scaled) {
  const TextRunAt at = element.FindRun(flags, index);
  _t_PDETextItem& run = element.Run(at.run);
  // FindRun gives offset -1 when the index names a whole run. Clamping to 0 turns that into the
  // run's first character, so a run and its first character yield the same matrix.
  const int32_t offset = std::max(at.offset, 0);
  return scaled ? run.GetTextMatrixAt(offset) : run.GetMatrixAt(offset);
}

// Advance of a whole run or of one character, in page space if the flag asks for it. An offset of
// -1 becomes from 0, count -1 for the whole run; an offset of 3 becomes from 3, count 1.
KSDoublePoint AdvanceOf(_t_PDEText& element, uint32_t flags, int32_t index) {
  const TextRunAt at = element.FindRun(flags, index);
  _t_PDETextItem& run = element.Run(at.run);
  const int32_t count = at.offset < 0 ? -1 : 1;
  const int32_t from = std::max(at.offset, 0);
  return (flags & kPDETextInPageSpace) ? run.GetPageSpaceAdvance(from, count)
                                       : run.GetAdvance(from, count);
}

// Converts only at the very end, so the advance is computed in double and rounded to fixed once.
KSFixedPoint ToFixed(KSDoublePoint p) { return {KSDoubleToFixed(p.h), KSDoubleToFixed(p.v)}; }

// The two overloads differ in the type of `out`, which lets the fixed and double exports share one
// body. The matrix argument is evaluated before this null test, so a bad element or index is
// reported ahead of a null `out`.
void Put(KSFixedMatrix* out, const KSDoubleMatrix& matrix) {
  Require(out != nullptr);
  *out = KSDoubleMatrixToFixed(matrix);
}

void Put(KSDoubleMatrix* out, const KSDoubleMatrix& matrix) {
  Require(out != nullptr);
  *out = matrix;
}

}  // namespace

// --- Text elements ---

PDEText PDETextCreate(void) {
  return Guard([] {
    auto text = MakeRef<_t_PDEText>();
    // Elements default to flag 0; those made for callers carry 1.
    text->flag = 1;
    // Leak gives the local Ref's reference to the caller. Without it the element would be released
    // as the lambda returns, and the handle would dangle.
    return reinterpret_cast<PDEText>(text.Leak());
  });
}

// The unnamed last matrix is accepted for the signature's sake and never read.
void PDETextAdd(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes, int32_t length,
                PDEFont font, const PDEGraphicState* gstate, uint32_t gstate_size,
                const PDETextState* text_state, uint32_t text_state_size,
                const KSFixedMatrix* text_matrix, const KSFixedMatrix*) {
  Guard([&] {
    CheckedText(text);
    AddText(text, flags, index, bytes, length, font, gstate, gstate_size, text_state,
            text_state_size, ToDouble(text_matrix));
  });
}

void zolf::PDETextAddDouble(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes,
                            int32_t length, PDEFont font, const PDEGraphicState* gstate,
                            uint32_t gstate_size, const PDETextState* text_state,
                            uint32_t text_state_size, const KSDoubleMatrix* text_matrix) {
  Guard([&] {
    // Keeps the same order of failures as the fixed twin: the element first, then the matrix.
    CheckedText(text);
    Require(text_matrix != nullptr);
    AddText(text, flags, index, bytes, length, font, gstate, gstate_size, text_state,
            text_state_size, *text_matrix);
  });
}

void PDETextAddGlyphs(PDEText text, uint32_t flags, int32_t index, const PDEGlyphRun* glyphs,
                      PDEFont font, const PDEGraphicState* gstate, uint32_t gstate_size,
                      const PDETextState* text_state, uint32_t text_state_size,
                      const KSFixedMatrix* text_matrix, const KSFixedMatrix*) {
  Guard([&] {
    CheckedText(text);
    AddGlyphs(text, flags, index, glyphs, font, gstate, gstate_size, text_state, text_state_size,
              ToDouble(text_matrix));
  });
}

void zolf::PDETextAddGlyphsDouble(PDEText text, uint32_t flags, int32_t index,
                                  const PDEGlyphRun* glyphs, PDEFont font,
                                  const PDEGraphicState* gstate, uint32_t gstate_size,
                                  const PDETextState* text_state, uint32_t text_state_size,
                                  const KSDoubleMatrix* text_matrix) {
  Guard([&] {
    CheckedText(text);
    Require(text_matrix != nullptr);
    AddGlyphs(text, flags, index, glyphs, font, gstate, gstate_size, text_state, text_state_size,
              *text_matrix);
  });
}

void PDETextAddItem(PDEText text, int32_t index, PDETextItem item) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    // InsertItem clamps the index, so an index past the end does not raise as it does in
    // PDETextGetItem: with two runs, index 99 puts the item last.
    element.InsertItem(index, &CheckedItem(item));
  });
}

void PDETextGetAdvance(PDEText text, uint32_t flags, int32_t index, KSFixedPoint* advance) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    Require(advance != nullptr);
    *advance = ToFixed(AdvanceOf(element, flags, index));
  });
}

// Like PDETextGetAdvance, but outside page space the font size and horizontal scale are divided
// out again, leaving the advance as a fraction of the font size. With kPDETextInPageSpace both
// functions give the same result.
void PDETextGetAdvanceWidth(PDEText text, uint32_t flags, int32_t index, KSFixedPoint* advance) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    Require(advance != nullptr);
    KSDoublePoint a = AdvanceOf(element, flags, index);
    if (!(flags & kPDETextInPageSpace)) {
      // In unscaled units, as widths are.
      const PDETextState& state = element.Run(element.FindRun(flags, index).run).text_state();
      // Both values are fixed-point in the state and must become floats before they are multiplied
      // or used as divisors.
      const float size = KSFixedToFloat(state.font_size);
      // h_scale is a percentage and acts on the horizontal part only, so `h` is divided by size
      // and scale, `v` by size alone. With size 12 and h_scale 50 the scale is 6: an advance of
      // (3, 6) becomes (0.5, 0.5).
      const float scale = size * KSFixedToFloat(state.h_scale) / 100.0f;
      a.h = static_cast<float>(a.h) / scale;
      a.v = static_cast<float>(a.v) / size;
    }
    *advance = ToFixed(a);
  });
}

void PDETextGetBBox(PDEText text, uint32_t flags, int32_t index, KSFixedRect* bbox) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    Require(bbox != nullptr);
    *bbox = element.GetRunBBox(flags, index, false);
  });
}

// Only the lowest bit of `adjust` counts: 1 and 3 ask for the adjusted box, 0 and 2 give the same
// box as PDETextGetBBox.
void zolf::PDETextGetBBoxAdjusted(PDEText text, uint32_t flags, int32_t index, uint16_t adjust,
                                  KSFixedRect* bbox) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    Require(bbox != nullptr);
    *bbox = element.GetRunBBox(flags, index, (adjust & 1) != 0);
  });
}

PDEFont PDETextGetFont(PDEText text, uint32_t flags, int32_t index) {
  return Guard([&] {
    _t_PDEText& element = CheckedText(text);
    // A character index gives the font of the run that holds it. No reference is added here,
    // unlike the handle from PDETextCreate.
    return reinterpret_cast<PDEFont>(element.Run(element.FindRun(flags, index).run).font());
  });
}

void PDETextGetGState(PDEText text, uint32_t flags, int32_t index, PDEGraphicState* gstate,
                      uint32_t size) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    element.Run(element.FindRun(flags, index).run).GetGState(gstate, size);
  });
}

PDETextItem PDETextGetItem(PDEText text, int32_t index) {
  // The index counts runs, and one outside them raises. The handle is the element's own run and
  // not a copy, so changes made through the PDETextItem functions show in the element.
  return Guard([&] { return reinterpret_cast<PDETextItem>(&CheckedText(text).Run(index)); });
}

void PDETextGetMatrix(PDEText text, uint32_t flags, int32_t index, KSFixedMatrix* matrix) {
  Guard([&] { Put(matrix, MatrixOf(CheckedText(text), flags, index, false)); });
}

void zolf::PDETextGetMatrixDouble(PDEText text, uint32_t flags, int32_t index,
                                  KSDoubleMatrix* matrix) {
  Guard([&] { Put(matrix, MatrixOf(CheckedText(text), flags, index, false)); });
}

// Gives the same length that PDETextGetText returns for the same flags and index, so it can be
// used to size that function's buffer.
int32_t PDETextGetNumBytes(PDEText text, uint32_t flags, int32_t index) {
  return Guard([&] {
    _t_PDEText& element = CheckedText(text);
    const TextRunAt at = element.FindRun(flags, index);
    _t_PDETextItem& run = element.Run(at.run);
    if (at.offset < 0) return run.text_len();
    int32_t length = 0;
    // GetByteOffset returns where the character starts and writes its byte length through the
    // pointer; only the length matters here.
    run.GetByteOffset(at.offset, &length);
    return length;
  });
}

int32_t PDETextGetNumChars(PDEText text) {
  return Guard([&] { return CheckedText(text).GetNumChars(); });
}

int32_t PDETextGetNumRuns(PDEText text) {
  return Guard([&] { return CheckedText(text).num_runs(); });
}

void PDETextGetQuad(PDEText text, uint32_t flags, int32_t index, KSFixedQuad* quad) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    Require(quad != nullptr);
    // The offset goes to GetQuad unclamped, so -1 still means the whole run there, where MatrixOf
    // would have turned it into the first character.
    const TextRunAt at = element.FindRun(flags, index);
    *quad = element.Run(at.run).GetQuad(at.offset, flags);
  });
}

int32_t PDETextGetRunForChar(PDEText text, int32_t char_index) {
  // The inverse of PDETextRunGetCharOffset: with runs of 3 and 5 characters, character 3 is the
  // first of run 1, and run 1 has offset 3.
  return Guard([&] { return CheckedText(text).RunForChar(char_index); });
}

void PDETextGetState(PDEText text, uint32_t flags, int32_t index, PDETextState* state,
                     uint32_t size) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    element.Run(element.FindRun(flags, index).run).GetTextState(state, size);
  });
}

// The stroke matrix is the identity for every run. Flags and index are unnamed and unread, so an
// index outside the runs raises nothing; only the element and the output pointer are checked.
void PDETextGetStrokeMatrix(PDEText text, uint32_t, int32_t, KSFixedMatrix* matrix) {
  Guard([&] {
    CheckedText(text);
    Put(matrix, kDoubleIdentity);
  });
}

void zolf::PDETextGetStrokeMatrixDouble(PDEText text, uint32_t, int32_t, KSDoubleMatrix* matrix) {
  Guard([&] {
    CheckedText(text);
    Put(matrix, kDoubleIdentity);
  });
}

// Copies the bytes of a run or of one character and returns their number. A null buffer just asks
// for the length. No buffer size is passed, so the caller must provide room for all the bytes, and
// no terminator is written.
int32_t PDETextGetText(PDEText text, uint32_t flags, int32_t index, uint8_t* buffer) {
  return Guard([&] {
    _t_PDEText& element = CheckedText(text);
    const TextRunAt at = element.FindRun(flags, index);
    _t_PDETextItem& run = element.Run(at.run);
    int32_t offset = 0, length = run.text_len();
    // For a character, the return value is the start within the run's bytes, and `length` shrinks
    // from the run's length to that of the character.
    if (at.offset >= 0) offset = run.GetByteOffset(at.offset, &length);
    if (buffer && length > 0) std::memcpy(buffer, run.text().data() + offset, length);
    return length;
  });
}

void PDETextGetTextMatrix(PDEText text, uint32_t flags, int32_t index, KSFixedMatrix* matrix) {
  Guard([&] { Put(matrix, MatrixOf(CheckedText(text), flags, index, true)); });
}

void zolf::PDETextGetTextMatrixDouble(PDEText text, uint32_t flags, int32_t index,
                                      KSDoubleMatrix* matrix) {
  Guard([&] { Put(matrix, MatrixOf(CheckedText(text), flags, index, true)); });
}

// Reads the state through GetNormalizedTextState, whereas PDETextGetState uses GetTextState. Each
// has its own setter, PDETextRunSetTextState and PDETextRunSetState, and the two pairs should not
// be mixed.
void PDETextGetTextState(PDEText text, uint32_t flags, int32_t index, PDETextState* state,
                         uint32_t size) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    element.Run(element.FindRun(flags, index).run).GetNormalizedTextState(state, size);
  });
}

KSBool PDETextIsAtPoint(PDEText text, uint32_t flags, int32_t index, KSFixedPoint point) {
  return Guard([&]() -> KSBool {
    const KSFixedRect box = CheckedText(text).GetRunBBox(flags, index, false);
    // All four edges count as inside: with a box from 0 to 10, a point at 10 hits.
    return box.left <= point.h && point.h <= box.right && box.bottom <= point.v &&
           point.v <= box.top;
  });
}

KSBool PDETextIsAtRect(PDEText text, uint32_t flags, int32_t index, KSFixedRect rect) {
  return Guard([&]() -> KSBool {
    const KSFixedRect box = CheckedText(text).GetRunBBox(flags, index, false);
    // Puts swapped corners in order, since the overlap test below needs left <= right and bottom
    // <= top. `rect` came by value, so the caller's copy stays as it was.
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
    // Touching edges count as overlap: a rect given as left 20, right 5 becomes 5 to 20 and still
    // meets a box that ends at 5.
    return rect.left <= box.right && box.left <= rect.right && rect.bottom <= box.top &&
           box.bottom <= rect.top;
  });
}

void PDETextRemove(PDEText text, uint32_t flags, int32_t index, int32_t count) {
  // The flags decide whether index and count mean runs or characters; PDETextRemoveItems below
  // takes no flags and counts runs only.
  Guard([&] { CheckedText(text).Remove(flags, index, count); });
}

void PDETextRemoveItems(PDEText text, int32_t index, int32_t count) {
  Guard([&] { CheckedText(text).RemoveItems(index, count); });
}

void PDETextReplaceChars(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes,
                         int32_t count) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    const TextRunAt at = element.FindRun(flags, index);
    _t_PDETextItem& run = element.Run(at.run);
    // An index that names a whole run replaces all of its text, with `count` as the new length.
    // Otherwise the replacement starts at the character found, and `count` goes to ReplaceChars.
    if (at.offset < 0) {
      run.ReplaceText(bytes, count);
    } else {
      run.ReplaceChars(at.offset, bytes, count);
    }
  });
}

int32_t PDETextRunGetCharOffset(PDEText text, int32_t run) {
  return Guard([&] { return CheckedText(text).RunCharOffset(run); });
}

int32_t PDETextRunGetNumChars(PDEText text, int32_t run) {
  return Guard([&] { return CheckedText(text).Run(run).GetNumChars(); });
}

void PDETextRunSetFont(PDEText text, int32_t run, PDEFont font) {
  Guard([&] {
    // Taken in a statement of its own, so that a bad element or run is reported before a bad font.
    _t_PDETextItem& item = CheckedText(text).Run(run);
    item.SetFont(CheckedFont(font));
  });
}

void PDETextRunSetGState(PDEText text, int32_t run, const PDEGraphicState* gstate, uint32_t size) {
  Guard([&] {
    _t_PDETextItem& item = CheckedText(text).Run(run);
    // Needed because SharedGState accepts null: without this test, a null pointer would set the
    // run to the state interned for null.
    Require(gstate != nullptr);
    item.SetGState(SharedGState(gstate, size));
  });
}

void PDETextRunSetMatrix(PDEText text, int32_t run, const KSFixedMatrix* matrix) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    element.Run(run);
    element.SetRunMatrix(run, ToDouble(matrix));
  });
}

void zolf::PDETextRunSetMatrixDouble(PDEText text, int32_t run, const KSDoubleMatrix* matrix) {
  Guard([&] {
    _t_PDEText& element = CheckedText(text);
    // The range check again, ahead of the null test on the matrix.
    element.Run(run);
    Require(matrix != nullptr);
    element.SetRunMatrix(run, *matrix);
  });
}

void PDETextRunSetState(PDEText text, int32_t run, const PDETextState* state, uint32_t size) {
  Guard([&] { CheckedText(text).Run(run).SetTextState(state, size); });
}

// A run's stroke follows its text matrix: there is nothing to set, and the matrix is not read.
// The element and the run are checked as for every run setter.
void PDETextRunSetStrokeMatrix(PDEText text, int32_t run, const KSFixedMatrix*) {
  Guard([&] { CheckedText(text).Run(run); });
}

// Sets the matrix through the item's SetTextMatrix, the counterpart of the scaled matrix that
// PDETextGetTextMatrix reads. PDETextRunSetMatrix goes through the element's SetRunMatrix instead.
void PDETextRunSetTextMatrix(PDEText text, int32_t run, const KSFixedMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& item = CheckedText(text).Run(run);
    item.SetTextMatrix(ToDouble(matrix));
  });
}

void zolf::PDETextRunSetTextMatrixDouble(PDEText text, int32_t run, const KSDoubleMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& item = CheckedText(text).Run(run);
    Require(matrix != nullptr);
    item.SetTextMatrix(*matrix);
  });
}

void PDETextRunSetTextState(PDEText text, int32_t run, const PDETextState* state, uint32_t size) {
  Guard([&] { CheckedText(text).Run(run).SetNormalizedTextState(state, size); });
}

void PDETextSplitRunAt(PDEText text, int32_t char_index) {
  // The index counts characters over the whole element, not within a run: with runs of 3 and 5
  // characters, index 5 lies two characters into the second run.
  Guard([&] { CheckedText(text).SplitRunAt(char_index); });
}

// --- Text items ---

namespace {

PDETextItem CreateItem(const uint8_t* text, int32_t length, PDEFont font,
                       const PDEGraphicState* gstate, uint32_t gstate_size,
                       const PDETextState* text_state, uint32_t text_state_size,
                       const KSDoubleMatrix& matrix) {
  // Stricter than adding text to an element: an item must have at least one byte, so length 0 is
  // refused here though PDETextAdd accepts it.
  Require(text != nullptr && length > 0);
  // Must stay in scope until Create returns, because `parts.gstate` is a raw pointer into it.
  const Ref<PDEGraphicStateRC> shared = SharedGState(gstate, gstate_size);
  TextItemParts parts;
  parts.bytes = {text, static_cast<size_t>(length)};
  parts.font = CheckedFont(font);
  parts.gstate = shared.get();
  parts.text_state = text_state;
  parts.text_state_size = text_state_size;
  parts.matrix = &matrix;
  // The caller receives the reference that Leak gives up. The item belongs to no element until
  // PDETextAddItem inserts it.
  return reinterpret_cast<PDETextItem>(_t_PDETextItem::Create(parts).Leak());
}

}  // namespace

PDETextItem PDETextItemCreate(const uint8_t* text, int32_t length, PDEFont font,
                              const PDEGraphicState* gstate, uint32_t gstate_size,
                              const PDETextState* text_state, uint32_t text_state_size,
                              const KSFixedMatrix* text_matrix) {
  return Guard([&] {
    return CreateItem(text, length, font, gstate, gstate_size, text_state, text_state_size,
                      ToDouble(text_matrix));
  });
}

PDETextItem zolf::PDETextItemCreateDouble(const uint8_t* text, int32_t length, PDEFont font,
                                          const PDEGraphicState* gstate, uint32_t gstate_size,
                                          const PDETextState* text_state, uint32_t text_state_size,
                                          const KSDoubleMatrix* text_matrix) {
  return Guard([&] {
    Require(text_matrix != nullptr);
    return CreateItem(text, length, font, gstate, gstate_size, text_state, text_state_size,
                      *text_matrix);
  });
}

// Copies no more than `size` bytes but returns the full text length. For a text of 10 bytes and a
// size of 4 the result is 10, which tells the caller that the copy was cut short. A null buffer or
// a size of 0 only asks for the length.
int32_t PDETextItemCopyText(PDETextItem item, uint8_t* buffer, int32_t size) {
  return Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    if (buffer && size > 0) {
      PDESizedCopy(buffer, size, checked.text().data(), checked.text().size());
    }
    return checked.text_len();
  });
}

PDEFont PDETextItemGetFont(PDETextItem item) {
  return Guard([&] { return reinterpret_cast<PDEFont>(CheckedItem(item).font()); });
}

void PDETextItemGetGState(PDETextItem item, PDEGraphicState* gstate, uint32_t size) {
  Guard([&] { CheckedItem(item).GetGState(gstate, size); });
}

int32_t PDETextItemGetTextLen(PDETextItem item) {
  return Guard([&] { return CheckedItem(item).text_len(); });
}

// Despite the name this uses GetMatrixAt, as PDETextGetMatrix does, and not the GetTextMatrixAt
// behind PDETextGetTextMatrix. The character index goes on unclamped.
void PDETextItemGetTextMatrix(PDETextItem item, int32_t char_index, KSFixedMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    Put(matrix, checked.GetMatrixAt(char_index));
  });
}

void zolf::PDETextItemGetTextMatrixDouble(PDETextItem item, int32_t char_index,
                                          KSDoubleMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    Put(matrix, checked.GetMatrixAt(char_index));
  });
}

void PDETextItemGetTextState(PDETextItem item, PDETextState* state, uint32_t size) {
  Guard([&] { CheckedItem(item).GetTextState(state, size); });
}

void PDETextItemRemoveChars(PDETextItem item, int32_t char_index, int32_t count) {
  Guard([&] { CheckedItem(item).RemoveChars(char_index, count); });
}

void PDETextItemReplaceChars(PDETextItem item, int32_t char_index, const uint8_t* bytes,
                             int32_t count) {
  Guard([&] { CheckedItem(item).ReplaceChars(char_index, bytes, count); });
}

void PDETextItemReplaceText(PDETextItem item, const uint8_t* bytes, int32_t length) {
  Guard([&] { CheckedItem(item).ReplaceText(bytes, length); });
}

void PDETextItemSetFont(PDETextItem item, PDEFont font) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    checked.SetFont(CheckedFont(font));
  });
}

void PDETextItemSetGState(PDETextItem item, const PDEGraphicState* gstate, uint32_t size) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    // Null is refused for the same reason as in PDETextRunSetGState.
    Require(gstate != nullptr);
    checked.SetGState(SharedGState(gstate, size));
  });
}

// Sets through SetMatrix, which matches the GetMatrixAt used by PDETextItemGetTextMatrix. Changing
// only one of the pair would stop a matrix that was read from being written back unchanged.
void PDETextItemSetTextMatrix(PDETextItem item, const KSFixedMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    checked.SetMatrix(ToDouble(matrix));
  });
}

void zolf::PDETextItemSetTextMatrixDouble(PDETextItem item, const KSDoubleMatrix* matrix) {
  Guard([&] {
    _t_PDETextItem& checked = CheckedItem(item);
    Require(matrix != nullptr);
    checked.SetMatrix(*matrix);
  });
}

void PDETextItemSetTextState(PDETextItem item, const PDETextState* state, uint32_t size) {
  // Uses the plain text state, like PDETextRunSetState, and not the normalized form.
  Guard([&] { CheckedItem(item).SetTextState(state, size); });
}
