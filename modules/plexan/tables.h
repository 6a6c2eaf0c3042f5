// The library's procedures as the port library reaches them: through the function tables that its
// start entry is handed, by selector, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_objects.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"
#include "zolf/display_tree.h"
#include "zolf/document.h"
#include "zolf/hft.h"
#include "zolf/stream.h"

namespace plexan {

// The record that the start entry is handed: ten tables, then their ten versions.
enum TableIndex {
  // The order is the layout of the record: an enumerator from 0 to 9 indexes both arrays, so
  // moving one would send its calls to another table. kTableCount, after the last, is 10 and sizes
  // both arrays.
  kSupportTable,
  kCosTable,
  kCoreTable,
  kSysFontTable,
  kModelTable,
  kExtraTable,
  kContentWriteTable,
  kContentReadTable,
  kContentPrivateTable,
  kPrivateTable,
  kTableCount
};
struct TableRecord {
  HFT tables[kTableCount];
  uint32_t versions[kTableCount];
};
// Ten pointers of 8 bytes and ten versions of 4 make 80 + 40 = 120 with no padding. A target with
// pointers of another size stops here instead of reading the versions at a wrong offset.
static_assert(sizeof(TableRecord) == 120);

// The tables and the answers about the tree, from start to stop.
struct Library {
  TableRecord record;
  const VexelDisplayTreeProcs* tree;
};
// Entry reads this object anew at each call, so the record must be in it before the first wrapper
// below is used.
extern Library library;

// The cast checks nothing, so Proc must repeat the procedure's own parameters and result exactly,
// down to KSBool and the integer widths, and the selector must lie in that table. The wrappers
// below keep these pairs in one place.
template <typename Proc>
Proc Entry(TableIndex table, int selector) {
  return reinterpret_cast<Proc>(library.record.tables[table][selector]);
}

// The few procedures that the port calls.
[[noreturn]] inline void Raise(KSErrorCode code) {
  Entry<void (*)(KSErrorCode)>(kCoreTable, 1)(code);
  // The procedure leaves by raising the error and must not come back; the compiler relies on that
  // here, and callers may omit a return after Raise.
  __builtin_unreachable();
}
// The second argument is the indirect flag, which NewArray and NewDict let the caller choose. For
// integers, doubles, booleans and names it is fixed at false, so the value is direct and belongs
// in one container.
inline CosObj NewInteger(CosDoc doc, int32_t value) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 7)(doc, false, value);
}
inline CosObj NewDouble(CosDoc doc, double value) {
  return Entry<CosObj (*)(CosDoc, KSBool, double)>(kCosTable, 104)(doc, false, value);
}
inline CosObj NewBoolean(CosDoc doc, bool value) {
  return Entry<CosObj (*)(CosDoc, KSBool, KSBool)>(kCosTable, 9)(doc, false, value);
}
inline CosObj NewName(CosDoc doc, const char* text) {
  return Entry<CosObj (*)(CosDoc, KSBool, const char*)>(kCosTable, 95)(doc, false, text);
}
inline CosObj NewArray(CosDoc doc, bool indirect = false) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 12)(doc, indirect, 0);
}
inline CosObj NewDict(CosDoc doc, bool indirect = false) {
  return Entry<CosObj (*)(CosDoc, KSBool, int32_t)>(kCosTable, 13)(doc, indirect, 0);
}
inline void Put(CosObj dict, const char* key, CosObj value) {
  Entry<void (*)(CosObj, const char*, CosObj)>(kCosTable, 87)(dict, key, value);
}
inline CosObj Get(CosObj dict, const char* key) {
  return Entry<CosObj (*)(CosObj, const char*)>(kCosTable, 85)(dict, key);
}
// The index passed is the current length: for an array of three, holding 0 to 2, the value goes in
// at 3, and for an empty one at 0.
inline void Append(CosObj array, CosObj value) {
  const int32_t length = Entry<int32_t (*)(CosObj)>(kCosTable, 29)(array);
  Entry<void (*)(CosObj, int32_t, CosObj)>(kCosTable, 27)(array, length, value);
}
inline CosObj ArrayGet(CosObj array, int32_t index) {
  return Entry<CosObj (*)(CosObj, int32_t)>(kCosTable, 25)(array, index);
}
inline void PutArray(CosObj array, int32_t index, CosObj value) {
  Entry<void (*)(CosObj, int32_t, CosObj)>(kCosTable, 26)(array, index, value);
}
inline int32_t ObjType(CosObj obj) { return Entry<int32_t (*)(CosObj)>(kCosTable, 2)(obj); }
inline KSAtom Atom(const char* text) { return Entry<KSAtom (*)(const char*)>(kCoreTable, 5)(text); }

// Page elements, through the content tables.
namespace elements {
inline PDEContent NewContent() { return Entry<PDEContent (*)()>(kContentWriteTable, 1)(); }
inline void ToCosObj(PDEContent content, uint32_t flags, CosDoc doc, const PDEFilterArray* filters,
                     CosObj* contents, CosObj* resources) {
  Entry<void (*)(PDEContent, uint32_t, const PDEContentAttrs*, uint32_t, CosDoc,
                 const PDEFilterArray*, CosObj*, CosObj*)>(kContentWriteTable, 2)(
      content, flags, nullptr, 0, doc, filters, contents, resources);
}
inline int32_t ElementCount(PDEContent content) {
  return Entry<int32_t (*)(PDEContent)>(kContentReadTable, 4)(content);
}
// Here the index is that of the element to follow, not of the new one as in Append: with three
// elements it is 2, and with none it is -1, which puts the element first.
inline void AddLast(PDEContent content, PDEElement element) {
  Entry<void (*)(PDEContent, int32_t, PDEElement)>(kContentWriteTable, 4)(
      content, ElementCount(content) - 1, element);
}
inline void SetGState(PDEElement element, const PDEGraphicState& state) {
  Entry<void (*)(PDEElement, const PDEGraphicState*, uint32_t)>(kContentWriteTable, 5)(
      element, &state, sizeof state);
}
inline void SetClip(PDEElement element, PDEClip clip) {
  Entry<void (*)(PDEElement, PDEClip)>(kContentWriteTable, 7)(element, clip);
}
inline void SetPaintOp(PDEPath path, uint32_t op) {
  Entry<void (*)(PDEPath, uint32_t)>(kContentWriteTable, 18)(path, op);
}
inline PDEPath NewPath() { return Entry<PDEPath (*)()>(kContentWriteTable, 19)(); }
// Counts the clip's own elements, then passes the last index, or -1 for an empty clip, by the same
// rule as AddLast.
inline void ClipAddLast(PDEClip clip, PDEElement element) {
  const int32_t count = Entry<int32_t (*)(PDEClip)>(kContentReadTable, 34)(clip);
  Entry<void (*)(PDEClip, int32_t, PDEElement)>(kContentWriteTable, 24)(clip, count - 1, element);
}
inline PDEText NewText() { return Entry<PDEText (*)()>(kContentWriteTable, 16)(); }
inline PDEFont FontFromCosObj(CosObj font) {
  return Entry<PDEFont (*)(const CosObj*)>(kContentWriteTable, 35)(&font);
}
// Positioned glyphs of `font` as a run at the end of `text`, under the text matrix.
inline void AddGlyphs(PDEText text, const PDEGlyphRun& glyphs, PDEFont font,
                      const PDEGraphicState& state, const PDETextState& text_state,
                      const KSDoubleMatrix& matrix) {
  // INT32_MAX as the index stands for the end, so no count is read first, unlike in AddLast. Both
  // state records carry their sizes.
  Entry<void (*)(PDEText, uint32_t, int32_t, const PDEGlyphRun*, PDEFont, const PDEGraphicState*,
                 uint32_t, const PDETextState*, uint32_t, const KSDoubleMatrix*)>(
      kContentWriteTable, 163)(text, kPDETextByRun, INT32_MAX, &glyphs, font, &state, sizeof state,
                               &text_state, sizeof text_state, &matrix);
}
// A container of marked content, with no content yet; `dict` may be the null object.
inline PDEContainer NewContainer(KSAtom tag, CosObj dict, bool is_inline) {
  // A null object still has an address, so it is found by its type and turned into a null pointer,
  // which means no dictionary.
  return Entry<PDEContainer (*)(KSAtom, const CosObj*, KSBool)>(kContentWriteTable, 47)(
      tag, ObjType(dict) == kCosNull ? nullptr : &dict, is_inline);
}
inline void SetContainerContent(PDEContainer container, PDEContent content) {
  Entry<void (*)(PDEContainer, PDEContent)>(kContentWriteTable, 50)(container, content);
}
inline PDEClip NewClip() { return Entry<PDEClip (*)()>(kContentWriteTable, 26)(); }
inline PDEColorSpace SpaceFromName(KSAtom family) {
  return Entry<PDEColorSpace (*)(KSAtom)>(kContentWriteTable, 37)(family);
}
inline PDEColorSpace SpaceFromCosObj(CosObj space) {
  return Entry<PDEColorSpace (*)(const CosObj*)>(kContentWriteTable, 38)(&space);
}
inline PDEClip CopyClip(PDEClip clip) {
  return Entry<PDEClip (*)(PDEClip)>(kContentWriteTable, 64)(clip);
}
inline PDEImage ImageFromCosObj(CosObj image, const double matrix[6]) {
  return Entry<PDEImage (*)(const CosObj*, const double*, PDEColorSpace, const PDEColorValueRec*)>(
      kContentWriteTable, 160)(&image, matrix, nullptr, nullptr);
}
inline void SetMatrix(PDEElement element, const double matrix[6]) {
  Entry<void (*)(PDEElement, const double*)>(kContentWriteTable, 165)(element, matrix);
}
// Segments as 32-bit floats: each operator, then its operands.
inline void SetPathData(PDEPath path, const std::vector<float>& items) {
  // The length is in bytes, not items: an operator with two operands is three floats, given as 12.
  Entry<void (*)(PDEPath, const float*, int32_t)>(kContentWriteTable, 168)(
      path, items.data(), static_cast<int32_t>(items.size() * sizeof(float)));
}
inline void Release(PDEObject object) { Entry<void (*)(PDEObject)>(kContentReadTable, 52)(object); }
// One reference to a content object, given back when it goes.
template <typename Handle>
class Owned {
 public:
  Owned() = default;
  // Takes over a reference the caller already holds and adds none, so the same handle must not be
  // released elsewhere or given to a second Owned.
  explicit Owned(Handle handle) : handle_(handle) {}
  // The source is left null, so its destructor releases nothing. Declaring the moves also removes
  // copying, which would release one reference twice.
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  // The old handle passes to the other object and is released when that one goes, which may be
  // later than the assignment.
  Owned& operator=(Owned&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Owned() {
    if (handle_) Release(reinterpret_cast<PDEObject>(handle_));
  }
  Handle get() const { return handle_; }
  PDEElement element() const { return reinterpret_cast<PDEElement>(handle_); }

 private:
  Handle handle_ = nullptr;
};

// The default graphics state, with the references to its two spaces that come with it.
class DefaultGState {
 public:
  DefaultGState() {
    Entry<void (*)(PDEGraphicState*, uint32_t)>(kContentReadTable, 64)(&state, sizeof state);
    fill_ = Owned<PDEColorSpace>(state.fill.space);
    stroke_ = Owned<PDEColorSpace>(state.stroke.space);
  }
  // The space handles in it are borrowed from the two members below: a copy of the state must not
  // outlive this object unless something else holds them. Giving the state another space does not
  // change what is released.
  PDEGraphicState state{};

 private:
  Owned<PDEColorSpace> fill_, stroke_;
};
}  // namespace elements

// An indirect stream of the bytes, encoded by the filter that `attributes` names (or none).
CosObj NewStream(CosDoc doc, const std::string& bytes, CosObj attributes);
CosObj NewNull();

}  // namespace plexan
