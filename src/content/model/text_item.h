// A text item: one run of shown text, a string of character codes in one font with its own text
// state, graphics state and text matrix. Text elements are lists of them; the reader makes one for
// each string that a content stream shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "content/model/graphic_element.h"
#include "content/model/object.h"
#include "runtime/containers.h"
#include "runtime/inline_vector.h"
#include "zolf/content_text.h"
#include "zolf/geometry.h"

namespace zolf {

// The text state of an item that has none.
inline constexpr PDETextState kDefaultTextState = {0, 0, 0, 0, 0x10000, 100 << 16, 0};

// What a new item is made of; everything but the bytes, the font and the matrix may be left out.
struct TextItemParts {
  std::span<const uint8_t> bytes;
  _t_PDEObject* font = nullptr;              // an element font (type 8); the item takes a reference
  PDEGraphicStateRC* gstate = nullptr;       // may be null; the item takes a reference
  const PDETextState* text_state = nullptr;  // null: the default
  size_t text_state_size = sizeof(PDETextState);
  const KSDoubleMatrix* matrix = nullptr;
  const KSDoublePoint* delta = nullptr;
  const KSDoublePoint* advance = nullptr;
  const KSDoublePoint* adjust = nullptr;
  uint32_t glyph_count = 0;
  const uint32_t* glyph_offsets = nullptr;  // glyph_count + 1, from any base
  const KSDoublePoint* glyph_positions = nullptr;
  std::span<const uint32_t> unicode;
  bool raw_bytes = false;                 // keep the bytes as they are, whatever the font asks
  int32_t* pending_line_count = nullptr;  // taken over and zeroed when not 0
  uint16_t line_flag = 0;
  // Shown in the font in force where its form is drawn, which the form's content does not set.
  bool inherits_font = false;
};

// Bumped whenever any item's character count may have changed, so that elements know when their
// cached counts are stale.
uint64_t TextCharCountEpoch();

}  // namespace zolf

struct _t_PDETextItem final : _t_PDEObject {
  static constexpr PDEType kType = kPDETextItem;

  static zolf::Ref<_t_PDETextItem> Create(const zolf::TextItemParts& parts);
  ~_t_PDETextItem() override;

  // Reading a page's content makes an item for every string it shows, and dropping the content
  // frees them all: each thread keeps the blocks of the items it freed for the next ones.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  PDEType GetType() const override { return kPDETextItem; }
  const char* GetTypeName() const override { return "PDETextItem"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;

  // With bit 0 of `flags` the copy has no graphics state.
  zolf::Ref<_t_PDETextItem> Copy(uint32_t flags) const;
  // The box of character `index` (negative: the whole item) in user space.
  KSFixedRect GetCharBBox(int32_t index, uint32_t flags, bool adjust);
  // The graphics state's resources, then `proc` on the font with `parent`.
  bool EnumItemResources(_t_PDEObject* parent, ResourceProc proc, void* client_data);

  int32_t GetNumChars();
  // The byte offset of character `index`, and its length in bytes when asked.
  int32_t GetByteOffset(int32_t index, int32_t* length = nullptr);
  // The advance of `count` characters from `index` (negative: to the end), in text space.
  KSDoublePoint GetAdvance(int32_t index, int32_t count);
  KSDoublePoint GetPageSpaceAdvance(int32_t index, int32_t count);
  void GetPlacement(KSDoubleMatrix* matrix, KSDoublePoint* delta, KSDoublePoint* advance,
                    KSDoublePoint* adjust) const;
  // The text matrix at character `index`, without size, scaling and rise.
  KSDoubleMatrix GetMatrixAt(int32_t index);
  // Size, scaling and rise as a matrix.
  KSDoubleMatrix GetScaleMatrix() const;
  // GetScaleMatrix, then GetMatrixAt.
  KSDoubleMatrix GetTextMatrixAt(int32_t index);
  // The object base's form, which raises: an item is placed by the one below.
  using _t_PDEObject::SetMatrix;
  // Answers whether all three points were given.
  bool SetMatrix(const KSDoubleMatrix& matrix, const KSDoublePoint* delta = nullptr,
                 const KSDoublePoint* advance = nullptr, const KSDoublePoint* adjust = nullptr);
  // Sets the matrix that includes size, scaling and rise; the text state is normalised to it.
  void SetTextMatrix(const KSDoubleMatrix& matrix);
  void GetTextState(PDETextState* state, size_t size) const;
  void GetNormalizedTextState(PDETextState* state, size_t size) const;
  void SetTextState(const PDETextState* state, size_t size);
  void SetNormalizedTextState(const PDETextState* state, size_t size);
  // Raises kErrPDEWrongType for what is not an element font.
  void SetFont(_t_PDEObject* font);
  void SetGState(zolf::Ref<zolf::PDEGraphicStateRC> gstate);
  // Raises kErrBadParameter without a graphics state.
  void GetGState(PDEGraphicState* state, size_t size) const;
  void ReplaceText(const uint8_t* bytes, int32_t length);
  void ReplaceChars(int32_t index, const uint8_t* bytes, int32_t count);
  void RemoveChars(int32_t index, int32_t count);
  // The characters from `index` on move to a new item; null for index 0.
  zolf::Ref<_t_PDETextItem> Split(int32_t index);
  void MoveBy(const KSDoublePoint* by);
  KSFixedQuad GetQuad(int32_t index, uint32_t flags);

  _t_PDEObject* font() const { return font_.get(); }
  zolf::PDEGraphicStateRC* gstate() const { return gstate_.get(); }
  const PDETextState& text_state() const {
    return text_state_ ? *text_state_ : zolf::kDefaultTextState;
  }
  bool has_text_state() const { return text_state_.has_value(); }
  std::span<const uint8_t> text() const { return text_; }
  int32_t text_len() const { return static_cast<int32_t>(text_.size()); }
  bool has_placement() const { return has_placement_ != 0; }
  uint16_t GetLineFlag() const { return line_flag_; }
  bool inherits_font() const { return inherits_font_; }
  int32_t GetLineCount() const { return line_count_; }
  KSDoublePoint GetDelta() const { return delta_; }
  void SetDelta(KSDoublePoint delta) {
    delta_ = delta;
    ResetBBox();
  }
  uint32_t num_glyphs() const { return extras_ ? extras_->num_glyphs : 0; }
  // Glyphs placed one by one: each glyph's byte offset (and the end after the last), and its
  // position, the translation of its text matrix ((0, 0): it follows the one before).
  std::span<const uint32_t> glyph_offsets() const {
    return extras_ ? std::span<const uint32_t>(extras_->glyph_offsets)
                   : std::span<const uint32_t>();
  }
  std::span<const KSDoublePoint> glyph_positions() const {
    return extras_ ? std::span<const KSDoublePoint>(extras_->glyph_positions)
                   : std::span<const KSDoublePoint>();
  }
  const uint32_t* unicode() const {
    return extras_ && !extras_->unicode.empty() ? extras_->unicode.data() : nullptr;
  }

 private:
  // What few items have: glyphs placed one by one, and the characters that they stand for. Kept
  // apart, so that the many items that read content makes stay small.
  struct Extras : zolf::KSAlloc {
    uint32_t num_glyphs = 0;
    zolf::Vector<uint32_t> glyph_offsets;          // num_glyphs + 1
    zolf::Vector<KSDoublePoint> glyph_positions;   // num_glyphs
    zolf::Vector<KSDoublePoint> placed_positions;  // num_glyphs
    zolf::Vector<uint32_t> unicode;                // ends in 0; empty: none
  };

  // Defined out of line, so that making an item sets its members without first clearing all of
  // its bytes: reading content makes one for every string that it shows.
  _t_PDETextItem();
  void ResetBBox() { bbox_kind_ = BoxKind::kNone; }
  void ResetCounts();
  void FreeGlyphData();
  Extras& extras();
  // The box of a character (negative: the whole item) in text space.
  KSDoubleRect CharBox(int32_t index, uint32_t flags, bool adjust);

  KSDoubleMatrix text_matrix_ = {1, 0, 0, 1, 0, 0};
  KSDoublePoint delta_ = {0, 0};
  KSDoublePoint advance_ = {0, 0};
  KSDoublePoint adjust_ = {0, 0};
  zolf::Ref<zolf::PDEGraphicStateRC> gstate_;
  zolf::Ref<_t_PDEObject> font_;
  std::optional<PDETextState> text_state_;  // none: the default
  zolf::InlineVector<uint8_t, 16> text_;
  // Which box of the whole item bbox_cache_ holds: a pass over content that it then reads back
  // asks for each run's adjusted box twice, and most other readers for its glyph box.
  enum class BoxKind : uint8_t { kNone, kGlyphs, kGlyphsAdjusted, kAdvanceAdjusted };
  KSFixedRect bbox_cache_ = zolf::kEmptyBox;
  int32_t num_chars_ = -1;
  int32_t line_count_ = 0;
  uint16_t has_placement_ = 0;
  uint16_t line_flag_ = 0;
  BoxKind bbox_kind_ = BoxKind::kNone;
  bool inherits_font_ = false;
  std::unique_ptr<Extras> extras_;  // null: none
};
