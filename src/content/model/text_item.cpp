/*
 * Measures, places and edits one run of character codes shown in one font. Measuring runs down a
 * chain: GetCharBBox and GetQuad ask CharBox for a box, CharBox asks GetAdvance, and GetAdvance
 * finds the byte offset and asks the font; GetMatrixAt uses the same advance to place the box in
 * user space. Two results are cached, the character count and one box of the whole item. Code that
 * changes what the box rests on must call ResetBBox, and code that changes the bytes or the font
 * must also call ResetCounts, which moves an epoch shared by the items of all threads.
 */
#include "content/model/text_item.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "content/model/text_font.h"
#include "runtime/thread.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"

using namespace zolf;

namespace {

// Any thread may bump it; a spurious change only makes an element count its runs again.
std::atomic<uint64_t> char_count_epoch{1};

// Relaxed order is enough: readers only compare the number, and no other data is published through
// it.
void BumpEpoch() { char_count_epoch.fetch_add(1, std::memory_order_relaxed); }

// Going through fixed point and back leaves multiples of 1/65536, the precision that the fixed
// boxes have.
KSDoublePoint Rounded(KSDoublePoint p) {
  return {KSFixedToDouble(KSDoubleToFixed(p.h)), KSFixedToDouble(KSDoubleToFixed(p.v))};
}

// To five decimals, so that positions that came through single precision compare alike.
double FiveDecimals(double v) { return v == 0 ? 0 : std::floor(v * 100000 + 0.5) / 100000; }

KSDoubleRect MapBox(const KSDoubleMatrix& m, const KSDoubleRect& r) {
  KSDoubleRect out;
  KSDoubleMatrixTransformRect(&out, &m, &r);
  return out;
}

// Left below right and bottom below top.
KSFixedRect Normalized(KSFixedRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  return r;
}

// The blocks of freed items, for the thread's next ones. A page's items outnumber by far what the C
// library's cache of small blocks keeps for a thread, so its items would come from its slower
// bins. Only so many are kept.
struct TextItemBlocks {
  static constexpr Layer kLayer = Layer::kContent;
  static constexpr size_t kMostKept = 4096;

  // Room for the full number is taken here, so that keeping a block in operator delete does not
  // have to grow the list.
  TextItemBlocks() { kept.reserve(kMostKept); }
  ~TextItemBlocks() {
    // The items in these blocks were already destroyed, so only raw memory is left to give back.
    for (void* block : kept) KSfree(block);
  }
  // A copy would hold the same pointers, and both destructors would free them.
  TextItemBlocks(const TextItemBlocks&) = delete;
  TextItemBlocks& operator=(const TextItemBlocks&) = delete;

  Vector<void*> kept;
};

}  // namespace

// Every item of a page's content comes and goes through these: taking or keeping a block makes
// no call.
void* _t_PDETextItem::operator new(size_t size) {
  // A thread without its globals has no list and takes a plain block. Kept blocks need no check
  // against `size`: the class is final, so each of them was made for an object of this same size.
  if (!current_thread) return KSmallocOrRaise(size);
  TextItemBlocks& blocks = current_thread->globals->slots.Get<TextItemBlocks>();
  if (blocks.kept.empty()) return KSmallocOrRaise(size);
  void* block = blocks.kept.back();
  blocks.kept.pop_back();
  return block;
}

// The block joins the list of the thread that frees the item, which need not be the one that made
// it. Kept or fresh, a block came from KSmallocOrRaise, so KSfree fits in either case.
void _t_PDETextItem::operator delete(void* block) {
  if (!block) return;
  // An item freed where its thread's blocks are gone, or are enough, goes back at once.
  TextItemBlocks* blocks =
      current_thread ? current_thread->globals->slots.Find<TextItemBlocks>() : nullptr;
  if (blocks && blocks->kept.size() < TextItemBlocks::kMostKept) {
    blocks->kept.push_back(block);
  } else {
    KSfree(block);
  }
}

uint64_t zolf::TextCharCountEpoch() { return char_count_epoch.load(std::memory_order_relaxed); }

// The font must already be an element font, since ElementFontOf casts without a check. A null
// graphics state or text state is allowed.
Ref<_t_PDETextItem> _t_PDETextItem::Create(const TextItemParts& parts) {
  Require(parts.font != nullptr && parts.matrix != nullptr);
  Ref<_t_PDETextItem> item(new _t_PDETextItem());
  item->gstate_ = Ref(parts.gstate);
  item->font_ = Ref(parts.font);
  item->line_flag_ = parts.line_flag;
  item->inherits_font_ = parts.inherits_font;
  // Taking the count zeroes the caller's, so that one item alone carries it and the next one made
  // starts from 0.
  if (parts.pending_line_count && *parts.pending_line_count != 0) {
    item->line_count_ = std::exchange(*parts.pending_line_count, 0);
  }

  _t_PDEFont& font = ElementFontOf(parts.font);
  if (parts.raw_bytes || !CodesAreGlyphIDs(font)) {
    item->text_.assign(parts.bytes.begin(), parts.bytes.end());
  } else {
    // Codes that are glyph ids are kept as two bytes each, high byte first.
    for (ByteSpan rest = parts.bytes; !rest.empty();) {
      // The code 0x0141 is stored as the bytes 01 41. Where no code can be read, one byte is
      // skipped and stands as glyph 0; without that step the loop would not end. The min below
      // keeps a code that claims more bytes than are left from running past the end.
      FontCode code = NextFontCode(font, rest);
      if (code.consumed <= 0) code = {0, 1};
      item->text_.push_back(static_cast<uint8_t>(code.code >> 8));
      item->text_.push_back(static_cast<uint8_t>(code.code));
      rest = rest.subspan(std::min<size_t>(code.consumed, rest.size()));
    }
  }
  // text_len() and the byte offsets are int32_t, so a longer text could not be addressed.
  Require(item->text_.size() <= size_t{std::numeric_limits<int32_t>::max()}, kErrNumberOutOfRange);

  item->SetMatrix(*parts.matrix, parts.delta, parts.advance, parts.adjust);
  item->SetTextState(parts.text_state, parts.text_state_size);
  item->num_chars_ = -1;
  // Without positions every entry is (0, 0), which means that the glyph follows the one before it.
  if (parts.glyph_count > 0) {
    Extras& extras = item->extras();
    extras.num_glyphs = parts.glyph_count;
    if (parts.glyph_positions) {
      extras.glyph_positions.assign(parts.glyph_positions,
                                    parts.glyph_positions + parts.glyph_count);
    } else {
      extras.glyph_positions.assign(parts.glyph_count, KSDoublePoint{0, 0});
    }
    // Starts as a copy; GetAdvance then overwrites single entries with what the font hands back.
    extras.placed_positions = extras.glyph_positions;
    extras.glyph_offsets.resize(parts.glyph_count + 1);
    for (uint32_t i = 0; i <= parts.glyph_count; ++i) {
      // Offsets may count from any base and are made relative to the first: 10, 12, 15 become 0,
      // 2, 5. The last one is the end of the text, hence one entry more than there are glyphs.
      extras.glyph_offsets[i] =
          parts.glyph_offsets ? parts.glyph_offsets[i] - parts.glyph_offsets[0] : 0;
    }
  }
  if (!parts.unicode.empty()) {
    Extras& extras = item->extras();
    extras.unicode.assign(parts.unicode.begin(), parts.unicode.end());
    // unicode() hands out a bare pointer without a length, so the closing 0 is how its reader
    // finds the end.
    extras.unicode.push_back(0);
  }
  return item;
}

_t_PDETextItem::Extras& _t_PDETextItem::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

_t_PDETextItem::_t_PDETextItem() = default;
_t_PDETextItem::~_t_PDETextItem() = default;

// The font and the graphics state are shared by reference, while the extras are duplicated, so
// editing one item leaves the glyph entries of the other alone. The line count and line flag are
// not carried over: the copy has 0 for both.
Ref<_t_PDETextItem> _t_PDETextItem::Copy(uint32_t flags) const {
  Ref<_t_PDETextItem> copy(new _t_PDETextItem());
  copy->text_matrix_ = text_matrix_;
  copy->delta_ = delta_;
  copy->advance_ = advance_;
  copy->adjust_ = adjust_;
  copy->has_placement_ = has_placement_;
  copy->font_ = font_;
  copy->text_state_ = text_state_;
  copy->text_ = text_;
  copy->bbox_cache_ = bbox_cache_;
  copy->bbox_kind_ = bbox_kind_;
  copy->num_chars_ = num_chars_;
  copy->inherits_font_ = inherits_font_;
  if (extras_) copy->extras_ = std::make_unique<Extras>(*extras_);
  if (!(flags & 1)) copy->gstate_ = gstate_;
  return copy;
}

// -1 makes GetNumChars ask the font again; the epoch tells elements that their own totals may be
// stale.
void _t_PDETextItem::ResetCounts() {
  num_chars_ = -1;
  BumpEpoch();
}

// Drops the glyph entries but keeps the unicode values, which do not depend on the font's codes.
// When there are none, the whole record goes. The count must fall to 0 with the arrays, because
// GetAdvance indexes them by it.
void _t_PDETextItem::FreeGlyphData() {
  if (!extras_) return;
  if (extras_->unicode.empty()) return extras_.reset();
  extras_->num_glyphs = 0;
  extras_->glyph_offsets = {};
  extras_->glyph_positions = {};
  extras_->placed_positions = {};
}

// --- Characters ---

int32_t _t_PDETextItem::GetNumChars() {
  // Counted on first demand and kept until ResetCounts; counting may mean reading the whole text
  // through the font's encoding.
  if (num_chars_ < 0) num_chars_ = ElementFontOf(font_.get()).CountChars(text_);
  return num_chars_;
}

int32_t _t_PDETextItem::GetByteOffset(int32_t index, int32_t* length) {
  // The reader measures every run it adds from its first character: no count is needed for that.
  if (index == 0 && !length) return 0;
  // As many characters as bytes means that each takes one byte, so index and offset agree. The
  // index just past the last character is valid too: it gives the end of the text, with length 0.
  if (text_len() == GetNumChars()) {
    // One byte a character: the font need not be asked.
    Require(index >= 0 && index <= text_len());
    if (length) *length = index < text_len() ? 1 : 0;
    return index;
  }
  int32_t size = 0;
  const int32_t offset = ElementFontOf(font_.get()).CharByteOffset(text_, index, &size);
  if (length) *length = size;
  return offset;
}

// --- Advances ---

KSDoublePoint _t_PDETextItem::GetAdvance(int32_t index, int32_t count) {
  // Takes one of two ways. Text without glyph entries, or a single character, is measured by the
  // font in one call. Several placed glyphs are measured from their positions, plus the advance of
  // the last one. A negative `count` means up to the end.
  _t_PDEFont& font = ElementFontOf(font_.get());
  const int32_t start = GetByteOffset(index);
  const PDETextState& state = text_state();
  // Text that grew past its glyph entries measures from the font alone.
  const uint32_t num_glyphs = this->num_glyphs();
  const bool positioned = num_glyphs > 0 && uint32_t(index) < num_glyphs;
  // The linear part of the text matrix, then the position of the glyph being measured. The font
  // gets a pointer to it, and the last two values are read back afterwards into placed_positions.
  double context[6] = {text_matrix_.a, text_matrix_.b, text_matrix_.c, text_matrix_.d, 0, 0};
  const auto advance_from = [&](int32_t byte, int32_t n, uint32_t glyph) {
    if (positioned && glyph < num_glyphs) {
      context[4] = extras_->glyph_positions[glyph].h;
      context[5] = extras_->glyph_positions[glyph].v;
    }
    PDEAdvanceRequest request;
    request.state = &state;
    request.glyph_ids = CodesAreGlyphIDs(font);
    request.displacement = positioned ? context : nullptr;
    double out[2] = {};
    font.GetAdvance(ByteSpan(text_).subspan(byte), n, request, out);
    if (positioned && glyph < num_glyphs) {
      extras_->placed_positions[glyph] = {context[4], context[5]};
    }
    return KSDoublePoint{out[0], out[1]};
  };

  // A single character must end here: the call for the last glyph at the end of this method relies
  // on it to stop the recursion.
  if (!positioned || count == 1) return advance_from(start, count, static_cast<uint32_t>(index));

  // Glyphs placed one by one: the advance runs from the first glyph to the last one placed.
  const Vector<KSDoublePoint>& positions = extras_->glyph_positions;
  const KSDoublePoint first = positions[index];
  double min_x = first.h, max_x = first.h, min_y = first.v, max_y = first.v;
  uint32_t last = static_cast<uint32_t>(index);
  const bool vertical = font.IsVertical();
  // Added in 64 bits, so that a large `count` cannot wrap; the loop also stops at the last glyph
  // entry.
  const uint64_t end = count < 0 ? num_glyphs : uint64_t(index) + count;
  for (uint32_t j = static_cast<uint32_t>(index); j < end && j < num_glyphs; ++j) {
    const KSDoublePoint p = positions[j];
    // A glyph without a position of its own leaves the extent unknown, so the whole request is
    // measured by the font after all.
    if (p.h == 0 && p.v == 0) return advance_from(start, count, j);
    // Called for its effect on placed_positions[j]; the advance itself is not used.
    advance_from(GetByteOffset(static_cast<int32_t>(j)), 1, j);
    // Compared before the extremes are updated below, so `last` is the first glyph to reach the
    // furthest right or, in a vertical font, the lowest point.
    if (!vertical && p.h > max_x) last = j;
    if (vertical && p.v < min_y) last = j;
    min_x = std::min(min_x, p.h), max_x = std::max(max_x, p.h);
    min_y = std::min(min_y, p.v), max_y = std::max(max_y, p.v);
  }
  // The extent to the right of the first glyph or, when none lies there, to its left as a negative
  // number. Positions 100, 110, 125 give 25, and 100, 90, 80 give -20. The vertical extent is
  // found in the same way.
  const KSDoublePoint d = {max_x > first.h ? max_x - first.h : min_x - first.h,
                           max_y > first.v ? max_y - first.v : min_y - first.v};
  const KSDoubleMatrix linear = {
      text_matrix_.a, text_matrix_.b, text_matrix_.c, text_matrix_.d, 0, 0};
  // Positions include the scale and rotation of the text matrix, and advances do not, so the
  // linear part is undone. With a matrix that doubles, the 25 becomes 12.5, and the advance of the
  // last glyph is added to that.
  const KSDoublePoint in_text = KSDoubleVectorTransform(KSDoubleMatrixInverse(linear), d);
  const KSDoublePoint tail = GetAdvance(static_cast<int32_t>(last), 1);
  return {FiveDecimals(in_text.h) + tail.h, FiveDecimals(in_text.v) + tail.v};
}

KSDoublePoint _t_PDETextItem::GetPageSpaceAdvance(int32_t index, int32_t count) {
  return KSDoubleVectorTransform(text_matrix_, GetAdvance(index, count));
}

// --- Matrices ---

void _t_PDETextItem::GetPlacement(KSDoubleMatrix* matrix, KSDoublePoint* delta,
                                  KSDoublePoint* advance, KSDoublePoint* adjust) const {
  if (matrix) *matrix = text_matrix_;
  if (delta) *delta = delta_;
  if (advance) *advance = advance_;
  if (adjust) *adjust = adjust_;
}

KSDoubleMatrix _t_PDETextItem::GetMatrixAt(int32_t index) {
  // The reader hands over the line origin as the delta and the point on the line as the advance:
  // the run starts where both and the adjustment lead.
  KSDoubleMatrix m = text_matrix_;
  // The three points are in text space and go through the matrix: with a scale of 2, a delta of 10
  // and an advance of 5 move the origin by 30.
  KSDoubleMatrixPreTranslate(m, delta_.h + advance_.h + adjust_.h,
                             delta_.v + advance_.v + adjust_.v);
  if (index > 0) {
    const KSDoublePoint a = GetAdvance(0, index);
    KSDoubleMatrixPreTranslate(m, a.h, a.v);
  }
  return m;
}

// h_scale is a percentage: size 12 at 50 gives 6 across and 12 up. An item without a text state
// counts as size 1 at 100 percent without rise, which is the identity.
KSDoubleMatrix _t_PDETextItem::GetScaleMatrix() const {
  if (!text_state_) return kDoubleIdentity;
  const double size = KSFixedToDouble(text_state_->font_size);
  return {size * KSFixedToDouble(text_state_->h_scale) / 100,
          0,
          0,
          size,
          0,
          KSFixedToDouble(text_state_->text_rise)};
}

KSDoubleMatrix _t_PDETextItem::GetTextMatrixAt(int32_t index) {
  const KSDoubleMatrix scale = GetScaleMatrix(), at = GetMatrixAt(index);
  KSDoubleMatrix result;
  KSDoubleMatrixConcat(&result, &at, &scale);
  return result;
}

// A point left out becomes (0, 0), so earlier placement does not survive. has_placement_ is set
// only when all three are given, even though one or two are still stored and used.
bool _t_PDETextItem::SetMatrix(const KSDoubleMatrix& matrix, const KSDoublePoint* delta,
                               const KSDoublePoint* advance, const KSDoublePoint* adjust) {
  text_matrix_ = matrix;
  delta_ = delta ? *delta : KSDoublePoint{0, 0};
  advance_ = advance ? *advance : KSDoublePoint{0, 0};
  adjust_ = adjust ? *adjust : KSDoublePoint{0, 0};
  has_placement_ = delta && advance && adjust ? 1 : 0;
  ResetBBox();
  return has_placement_ != 0;
}

// `matrix` already holds size, scaling and rise, so they must leave the text state or they would
// count twice. The three placement points are cleared for the same reason.
void _t_PDETextItem::SetTextMatrix(const KSDoubleMatrix& matrix) {
  SetMatrix(matrix);
  if (text_state_) {
    PDETextState normalized;
    GetNormalizedTextState(&normalized, sizeof normalized);
    // The normalised record keeps only three flag bits; four are taken from the old state, which
    // must be read before it is overwritten.
    normalized.flags = text_state_->flags & 0xF;
    *text_state_ = normalized;
  }
  ResetBBox();
}

// --- Text states ---

void _t_PDETextItem::GetTextState(PDETextState* state, size_t size) const {
  Require(state != nullptr);
  const PDETextState& current = text_state();
  PDESizedCopy(state, size, &current, sizeof current);
}

// Size, scaling and rise take their defaults, and spacing becomes a share of the font size: 2 at
// size 10 gives 0.2. SetTextState never stores a size of 0, so a stored state can be divided by.
void _t_PDETextItem::GetNormalizedTextState(PDETextState* state, size_t size) const {
  Require(state != nullptr);
  const PDETextState& current = text_state();
  PDETextState normalized = kDefaultTextState;
  normalized.flags = current.flags & 7;
  normalized.char_spacing = KSFixedDiv(current.char_spacing, current.font_size);
  normalized.word_spacing = KSFixedDiv(current.word_spacing, current.font_size);
  normalized.render_mode = current.render_mode;
  PDESizedCopy(state, size, &normalized, sizeof normalized);
}

void _t_PDETextItem::SetTextState(const PDETextState* state, size_t size) {
  if (!state) {
    text_state_.reset();
  } else {
    // Made in place: a copy of a record just written stalls on reading it back.
    PDETextState& stored = text_state_.emplace();
    // A caller may pass a shorter record, which must not be read beyond `size`; a full one is
    // assigned directly.
    if (size >= sizeof stored) {
      stored = *state;
    } else {
      PDESizedCopy(&stored, sizeof stored, state, size);
    }
    // Modes 4 to 7 add clipping to modes 0 to 3, so 6 is stored as 2.
    stored.render_mode %= 4;  // only the painting part is kept
    // A size or scale of 0 would flatten the scale matrix, and GetNormalizedTextState divides by
    // the size.
    if (stored.font_size == 0) stored.font_size = kKSFixedOne;
    if (stored.h_scale == 0) stored.h_scale = 100 << 16;
  }
  ResetBBox();
}

void _t_PDETextItem::SetNormalizedTextState(const PDETextState* state, size_t size) {
  if (!state) {
    text_state_.reset();
  } else {
    // The old size, scaling, rise and placement are folded into the matrix first, while the old
    // state is still there to read. The run keeps its start and scale, and the new record then
    // applies on top. A null state skips this and leaves the matrix as it is.
    SetTextMatrix(GetTextMatrixAt(0));
    PDETextState record;
    PDESizedCopy(&record, sizeof record, state, size);
    record.flags %= 8;
    SetTextState(&record, sizeof record);
  }
  has_placement_ = 0;
  ResetBBox();
}

// --- Font and graphics state ---

void _t_PDETextItem::SetFont(_t_PDEObject* font) {
  Require(font != nullptr && font->GetType() == kPDEFont, kErrPDEWrongType);
  // Glyph entries belong to the old font, and another encoding may split the same bytes into a
  // different number of characters, so entries, count and box all go.
  font_ = Ref(font);
  ResetBBox();
  FreeGlyphData();
  ResetCounts();
}

// The box depends on the graphics state too: GetCharBBox widens stroked text by the line width.
void _t_PDETextItem::SetGState(Ref<PDEGraphicStateRC> gstate) {
  gstate_ = std::move(gstate);
  ResetBBox();
}

void _t_PDETextItem::GetGState(PDEGraphicState* state, size_t size) const {
  Require(state != nullptr && gstate_);
  PDESizedCopy(state, size, &gstate_->state(), sizeof(PDEGraphicState));
}

// --- Editing the text ---

void _t_PDETextItem::ReplaceText(const uint8_t* bytes, int32_t length) {
  if (!bytes || length <= 0) {
    text_ = {};
  } else if (bytes < text_.data() || bytes >= text_.data() + text_.size()) {
    text_.assign(bytes, bytes + length);
  } else {
    // From the item's own text: a prefix or a tail of it.
    const Vector<uint8_t> copy(bytes, bytes + length);
    // Assigning straight from the item's own storage would read bytes while they are being
    // overwritten.
    text_.assign(copy.begin(), copy.end());
  }
  // Glyph entries and unicode values both describe the old text, so nothing of them is kept here,
  // unlike in SetFont.
  extras_.reset();
  ResetCounts();
  ResetBBox();
}

// `index` counts characters but `count` counts bytes. Writing past the end makes the text longer:
// 4 bytes at offset 8 of a 10-byte text leave 12. Glyph entries stay, so GetAdvance must cope with
// more characters than entries.
void _t_PDETextItem::ReplaceChars(int32_t index, const uint8_t* bytes, int32_t count) {
  Require(bytes != nullptr && count >= 0);
  const int32_t offset = GetByteOffset(index);
  const size_t end = size_t(offset) + size_t(count);
  if (end > text_.size()) text_.resize(end);
  std::memcpy(text_.data() + offset, bytes, count);
  ResetCounts();
  ResetBBox();
}

void _t_PDETextItem::RemoveChars(int32_t index, int32_t count) {
  if (count == 0) return;
  const int32_t chars = GetNumChars();
  // Summed in 64 bits, so that a large index and count cannot wrap round and pass the test.
  Require(index >= 0 && count > 0 && int64_t{index} + count <= chars);
  if (count == chars) return ReplaceText(nullptr, 0);
  // Offsets are taken before anything changes. With five two-byte characters, removing two from
  // index 1 gives 2 and 6, so bytes 0 to 1 and 6 to 9 stay.
  const int32_t from = GetByteOffset(index), to = GetByteOffset(index + count);
  Vector<uint8_t> kept(text_.begin(), text_.begin() + from);
  kept.insert(kept.end(), text_.begin() + to, text_.end());
  ReplaceText(kept.data(), static_cast<int32_t>(kept.size()));
}

// The order matters: the offset and the advance are measured while text and glyph entries are
// whole, and only then are the two texts cut.
Ref<_t_PDETextItem> _t_PDETextItem::Split(int32_t index) {
  if (index == 0) return nullptr;
  const int32_t at = GetByteOffset(index);
  Ref<_t_PDETextItem> tail = Copy(0);
  const KSDoublePoint moved = GetAdvance(0, index);
  // The tail starts where character `index` stood: the advance of the part before it is added to
  // its own, under the same matrix.
  tail->advance_.h += moved.h;
  tail->advance_.v += moved.v;
  const Vector<uint8_t> text(text_.begin(), text_.end());
  const uint32_t glyphs = num_glyphs();
  // Taken out first, because ReplaceText drops the extras of the item it works on.
  std::unique_ptr<Extras> extras = std::move(extras_);
  tail->ReplaceText(text.data() + at, static_cast<int32_t>(text.size()) - at);
  ReplaceText(text.data(), at);
  if (glyphs > uint32_t(index)) {
    Extras& moved_extras = tail->extras();
    moved_extras.num_glyphs = glyphs - index;
    moved_extras.glyph_positions.assign(extras->glyph_positions.begin() + index,
                                        extras->glyph_positions.end());
    moved_extras.placed_positions.assign(extras->placed_positions.begin() + index,
                                         extras->placed_positions.end());
    // The tail's offsets start again from 0: for 0, 2, 5, 9 split at 2 the base is 5, which leaves
    // 0 and 4. The loop includes the closing offset.
    const uint32_t base = extras->glyph_offsets[index];
    for (size_t i = index; i < extras->glyph_offsets.size(); ++i)
      moved_extras.glyph_offsets.push_back(extras->glyph_offsets[i] - base);
  }
  return tail;
}

// The distance is in text space, as advance_ is. A null `by` moves nothing and only drops the
// cached box.
void _t_PDETextItem::MoveBy(const KSDoublePoint* by) {
  if (by) advance_.h += by->h, advance_.v += by->v;
  ResetBBox();
}

// --- Boxes ---

KSDoubleRect _t_PDETextItem::CharBox(int32_t index, uint32_t flags, bool adjust) {
  _t_PDEFont& font = ElementFontOf(font_.get());
  const bool glyph_bounds = (flags & kPDETextGlyphBounds) != 0;
  KSDoublePoint a = {0, 0};
  // With glyph bounds the font box already covers the last glyph, so the advance stops where that
  // glyph starts, and a single glyph needs none. Otherwise the advance alone gives the length of
  // the box and must cover every character.
  if (index < 0) {
    const int32_t n = GetNumChars();
    if (glyph_bounds && n >= 2) a = GetAdvance(0, n - 1);
    if (!glyph_bounds) a = GetAdvance(0, n);
  } else if (!glyph_bounds) {
    a = GetAdvance(index, 1);
  }
  a = Rounded(a);

  const PDEFontAttrs attrs = font.Attrs();
  const bool vertical = font.IsVertical();
  // The attributes give the box in whole thousandths of text space.
  const KSDoubleRect font_box = {attrs.fontBBox.left / 1000.0, attrs.fontBBox.top / 1000.0,
                                 attrs.fontBBox.right / 1000.0, attrs.fontBBox.bottom / 1000.0};
  // Without glyph bounds the font box gives only the extent across the writing direction; the
  // advance added below gives the one along it.
  KSDoubleRect box = {0, 0, 0, 0};
  if (glyph_bounds) {
    box = font_box;
  } else if (vertical) {
    box.left = font_box.left, box.right = font_box.right;
  } else {
    box.top = font_box.top, box.bottom = font_box.bottom;
  }
  if (adjust && !vertical && !font.IsType3()) {
    // Boxes of damaged or oversized fonts give way to the ascent and descent.
    const double height = box.top - box.bottom;
    // Absolute values, so a descent counts the same whether the font states it as negative or
    // positive.
    const double ascent = std::abs(attrs.ascent) / 1000.0;
    const double descent = std::abs(attrs.descent) / 1000.0;
    // Heights are for size 1. A box 1.8 high with ascent 0.8 and descent 0.2 exceeds 1.5 times
    // their sum and becomes 0.8 to -0.2; with 1.0 and 0.3 the limit is 1.95 and it stays. Above
    // 2.5 the font's own figures are not consulted.
    if (height > 2.5) {
      box.top = 1.0, box.bottom = -0.25;
    } else if (height > 1.5 && ascent + descent > 0 && height > 1.5 * (ascent + descent)) {
      box.top = ascent, box.bottom = -descent;
    }
  }
  // The font box is scaled before the advance is added, because advances already include size and
  // scaling.
  box = MapBox(GetScaleMatrix(), box);
  if (a.h < 0) box.left += a.h;
  if (a.h > 0) box.right += a.h;
  // Here the vertical advance extends the box against its sign: -12 raises the top by 12, where
  // other fonts lower the bottom by 12.
  if (IsVerticalOverHorizontal(font)) {
    if (a.v < 0) box.top -= a.v;
    if (a.v > 0) box.bottom -= a.v;
  } else {
    if (a.v < 0) box.bottom += a.v;
    if (a.v > 0) box.top += a.v;
  }
  return box;
}

KSFixedRect _t_PDETextItem::GetCharBBox(int32_t index, uint32_t flags, bool adjust) {
  // Three boxes of the whole item can be cached, one at a time. Single characters, and the plain
  // advance box without adjustment, stay kNone and are computed on each call.
  BoxKind kind = BoxKind::kNone;
  if (index < 0 && (flags & kPDETextGlyphBounds)) {
    kind = adjust ? BoxKind::kGlyphsAdjusted : BoxKind::kGlyphs;
  } else if (index < 0 && adjust) {
    kind = BoxKind::kAdvanceAdjusted;
  }
  // kNone must be ruled out first: it also marks an empty cache, so comparing alone would return a
  // stale box.
  if (kind != BoxKind::kNone && kind == bbox_kind_) return bbox_cache_;
  KSFixedRect r =
      KSDoubleRectToFixed(MapBox(GetMatrixAt(std::max(index, 0)), CharBox(index, flags, adjust)));
  const int32_t mode = text_state().render_mode;
  // Modes 1 and 2 are the ones that stroke.
  if ((mode == 1 || mode == 2) && gstate_) {
    // A stroked glyph reaches half the line width further, rounded out to the next unit.
    const auto half = static_cast<KSFixed>(-(-int64_t{gstate_->state().line_width} >> 1));
    // Negating, shifting and negating again rounds half the width up: a width of 3 units gives 2.
    // The 64-bit type keeps the negation from overflowing.
    r = {r.left - half, r.top + half, r.right + half, r.bottom - half};
  }
  r = Normalized(r);
  if (kind != BoxKind::kNone) bbox_cache_ = r, bbox_kind_ = kind;
  return r;
}

// Maps the four corners rather than an upright rectangle, so rotated text gets a rotated quad.
// Neither the font box adjustment nor the stroke width enters here.
KSFixedQuad _t_PDETextItem::GetQuad(int32_t index, uint32_t flags) {
  const KSFixedQuad quad = KSFixedRectToQuad(KSDoubleRectToFixed(CharBox(index, flags, false)));
  return KSFixedMatrixTransformQuad(KSDoubleMatrixToFixed(GetMatrixAt(index)), quad);
}

// --- Resources and dumps ---

bool _t_PDETextItem::EnumItemResources(_t_PDEObject* parent, ResourceProc proc, void* client_data) {
  // A false answer from `proc` ends the walk, so the font is then not visited.
  if (gstate_ && !PDEGStateEnumResources(gstate_->state(), parent, proc, client_data)) {
    return false;
  }
  return proc(font_.get(), parent, client_data);
}

void _t_PDETextItem::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDEObject::Dump(level, proc, client_data);
  char line[256];
  std::snprintf(line, sizeof line, "font: %lx\t",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(font_.get())));
  proc(nullptr, line, client_data);
  // The matrix of the run's line: the reader keeps the line's start apart as the delta.
  KSDoubleMatrix m = text_matrix_;
  KSDoubleMatrixPreTranslate(m, delta_.h, delta_.v);
  // As "matrix: %f %f %f %f %f %f\t" writes it, with points whatever the host's locale.
  std::string matrix = "matrix:";
  for (const double value : {m.a, m.b, m.c, m.d, m.h, m.v}) {
    char number[320];  // the largest double takes 316 bytes
    matrix += ' ';
    matrix.append(number,
                  std::to_chars(number, std::end(number), value, std::chars_format::fixed, 6).ptr);
  }
  matrix += '\t';
  // Cut to what the 256-byte line would hold with its closing 0, since very large values can make
  // the text longer.
  matrix.resize(std::min(matrix.size(), sizeof line - 1));
  proc(nullptr, matrix.c_str(), client_data);
  if (gstate_) PDEGStateDump(gstate_->state(), level, proc, client_data);
  std::string text;
  for (uint8_t byte : text_) {
    // One byte adds at most three characters, as in \0a, so stopping at 252 keeps the text to 254.
    if (text.size() >= 252) break;
    if (byte >= 0x20 && byte <= 0x7D) {
      text += static_cast<char>(byte);
    } else {
      std::snprintf(line, sizeof line, "\\%02x", byte);
      text += line;
    }
  }
  proc(nullptr, text.c_str(), client_data);
}
