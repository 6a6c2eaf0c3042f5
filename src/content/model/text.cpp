/*
 * Holds a text element as an ordered list of runs, each with its own bytes, font and matrix, and
 * finds the run behind a character index. Lookups rest on cached running totals that are counted
 * again when the number of runs or the global count epoch no longer matches. AddText and AddGlyphs
 * cut their input into runs and pass each to AddRun, which splits an existing run where needed and
 * inserts the new one. A flag decides whether an index counts runs or characters, so the loops
 * that add several runs advance it accordingly.
 */
#include "content/model/text.h"

#include <algorithm>
#include <cstdio>

#include "content/model/document_record.h"
#include "content/model/text_font.h"
#include "document/document.h"
#include "document/error_log.h"
#include "runtime/error.h"
#include "values/geometry/double_geometry.h"
#include "zolf/document.h"

using namespace zolf;

namespace {

// For advances and offsets, which a matrix scales and turns but must not translate.
KSDoublePoint MapLinear(const KSDoubleMatrix& m, KSDoublePoint p) {
  return KSDoubleVectorTransform(m, p);
}

// `by` is added as it is, so callers first map it into the space of the translation.
void MoveTranslation(KSDoubleMatrix& m, KSDoublePoint by) {
  m.h += by.h;
  m.v += by.v;
}

// The parts of one run cut out of a call's parts: its own bytes and matrix.
TextItemParts RunParts(const TextItemParts& parts, ByteSpan bytes, const KSDoubleMatrix& matrix,
                       _t_PDEObject* font) {
  // Everything not replaced below carries over from the call. The bytes and the matrix are only
  // pointed at, so both must live until AddRun has returned.
  TextItemParts run = parts;
  run.bytes = bytes;
  run.matrix = &matrix;
  run.font = font;
  return run;
}

// Runs the loop of an add that makes many runs: a failure goes to the log of the font's document
// and is raised again; the runs added before it stay.
template <class Body>
void LogFailure(_t_PDEFont& font, int line, Body body) {
  const KSErrorCode error = Try(body);
  if (error == kNoError) return;
  // The line comes from the caller, so the log entry points at the add that failed and not at this
  // helper.
  PDDocLogHandled(FindDocument(PDECosObjGetDocNoRaise(font.GetCosObjValue())), error, __FILE_NAME__,
                  line);
  Raise(error);
}

}  // namespace

_t_PDEText::_t_PDEText() = default;

_t_PDEText::~_t_PDEText() = default;

// --- Runs and characters ---

_t_PDETextItem& _t_PDEText::Run(int32_t index) const {
  Require(index >= 0 && index < num_runs());
  return *items_[index];
}

// Entry i is the number of characters before run i and the last entry is the total: runs of 3, 0
// and 2 characters give {0, 3, 3, 5}. The sums are 64-bit so that many long runs cannot overflow
// them.
const Vector<int64_t>& _t_PDEText::CharOffsets() {
  // Read before counting: should the epoch move during the loop, the stored value no longer
  // matches and the next call counts again.
  const uint64_t epoch = TextCharCountEpoch();
  if (offsets_epoch_ != epoch || char_offsets_.size() != items_.size() + 1) {
    char_offsets_.resize(items_.size() + 1);
    char_offsets_[0] = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      char_offsets_[i + 1] = char_offsets_[i] + items_[i]->GetNumChars();
    }
    offsets_epoch_ = epoch;
  }
  return char_offsets_;
}

// A total past the 32-bit range is reported as INT32_MAX.
int32_t _t_PDEText::GetNumChars() {
  return static_cast<int32_t>(std::min<int64_t>(CharOffsets().back(), INT32_MAX));
}

int32_t _t_PDEText::RunCharOffset(int32_t run) {
  // Called for its range check alone; without it `run` could equal num_runs() and yield the total.
  Run(run);
  return static_cast<int32_t>(std::min<int64_t>(CharOffsets()[run], INT32_MAX));
}

TextRunAt _t_PDEText::FindRun(uint32_t flags, int32_t index) {
  if (flags & kPDETextByRun) {
    Run(index);
    // Offset -1 stands for the whole run, which is how GetRunBBox passes it on. The run flag wins
    // when both flags are set.
    return {index, -1};
  }
  Require((flags & kPDETextByChar) && index >= 0);
  const Vector<int64_t>& offsets = CharOffsets();
  // With the index below the total, the search below cannot reach the end, so it names a real run.
  Require(index < offsets.back());
  // The last run that starts at or before the character: runs without characters start where
  // the next one does, so they are passed over.
  const auto next = std::upper_bound(offsets.begin(), offsets.end(), int64_t{index});
  // With offsets {0, 3, 3, 5} and index 3 the search stops at the 5, entry 3, which gives run 2 at
  // offset 0 and passes over the empty run 1.
  const auto run = static_cast<int32_t>(next - offsets.begin() - 1);
  return {run, static_cast<int32_t>(index - offsets[run])};
}

int32_t _t_PDEText::RunForChar(int32_t char_index) {
  return FindRun(kPDETextByChar, char_index).run;
}

void _t_PDEText::InsertItem(int32_t index, _t_PDETextItem* item) {
  Require(item != nullptr && item->GetType() == kPDETextItem, kErrPDEWrongType);
  // An index out of range is not an error here: it means the nearest end of the list.
  const int32_t at = std::clamp(index, 0, num_runs());
  // Runs are mostly appended, as the reader does: the counts then grow by one.
  const bool extends = at == num_runs() && offsets_epoch_ == TextCharCountEpoch() &&
                       char_offsets_.size() == items_.size() + 1;
  // The list takes a reference of its own; the caller keeps and releases the one it holds.
  items_.insert(items_.begin() + at, Ref(item));
  ChangedRuns();
  // `extends` had to be settled before the insertion, since it compares against the old size and
  // epoch. Adding the one new total and taking the new epoch keeps the cache valid; otherwise
  // every append followed by a lookup would count all runs again.
  if (extends) {
    char_offsets_.push_back(char_offsets_.back() + item->GetNumChars());
    offsets_epoch_ = TextCharCountEpoch();
  }
}

void _t_PDEText::RemoveItems(int32_t index, int32_t count) {
  Require(index >= 0 && index <= num_runs());
  if (count <= 0) return;
  // Added in 64 bits, so a huge count means "to the end" and does not overflow. An index equal to
  // the number of runs is allowed and removes nothing.
  const auto end = static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count, num_runs()));
  items_.erase(items_.begin() + index, items_.begin() + end);
  ChangedRuns();
}

void _t_PDEText::SplitRunAt(int32_t char_index) {
  const TextRunAt at = FindRun(kPDETextByChar, char_index);
  // A null tail means nothing was split off, and the list stays as it is.
  if (Ref<_t_PDETextItem> tail = items_[at.run]->Split(at.offset)) {
    InsertItem(at.run + 1, tail.get());
  }
}

void _t_PDEText::Remove(uint32_t flags, int32_t index, int32_t count) {
  if (flags & kPDETextByRun) {
    Require(count >= 0);
    return RemoveItems(index, count);
  }
  Require((flags & kPDETextByChar) != 0);
  if (count < 1) return;
  // Both ends are looked up before anything changes, so a range that runs past the text raises
  // with the runs untouched.
  const TextRunAt first = FindRun(kPDETextByChar, index);
  const int64_t last_char = int64_t{index} + count - 1;
  Require(last_char <= INT32_MAX);
  const TextRunAt last = FindRun(kPDETextByChar, static_cast<int32_t>(last_char));
  _t_PDETextItem& run = *items_[first.run];
  if (first.run == last.run) {
    // A range that covers exactly one run takes the run itself out, so no empty one is left in its
    // place.
    if (first.offset == 0 && last.offset == run.GetNumChars() - 1) {
      return RemoveItems(first.run, 1);
    }
    run.RemoveChars(first.offset, count);
    return;
  }
  // Trimming the end runs leaves the list's order alone, so both run numbers still hold when the
  // runs between are removed last. With runs of 3, 4 and 2 characters, removing 7 from index 1
  // takes 2 from the first, 1 from the last and the whole middle run.
  run.RemoveChars(first.offset, run.GetNumChars() - first.offset);
  items_[last.run]->RemoveChars(0, last.offset + 1);
  RemoveItems(first.run + 1, last.run - first.run - 1);
}

// --- Adding text ---

void _t_PDEText::AddRun(uint32_t flags, int32_t index, const TextItemParts& parts) {
  // The item is made first, so parts that are refused raise before an existing run has been split.
  Ref<_t_PDETextItem> item = _t_PDETextItem::Create(parts);
  int32_t position = index;
  if (!(flags & kPDETextByRun)) {
    Require((flags & kPDETextByChar) != 0);
    if (index <= 0) {
      position = 0;
    } else if (index >= GetNumChars()) {
      position = num_runs();
    } else {
      // The place is looked up before the split shifts the runs. With runs of 3 and 2 characters,
      // index 4 is run 1 at offset 1: that run is cut in two and the new one goes in between, at
      // position 2. At offset 0 it goes in front of the run found.
      const TextRunAt at = FindRun(kPDETextByChar, index);
      SplitRunAt(index);
      position = at.offset == 0 ? at.run : at.run + 1;
    }
  }
  InsertItem(position, item.get());
}

void _t_PDEText::ReserveRuns(size_t count) {
  if (items_.capacity() - items_.size() >= count) return;
  // Capacity at least doubles, so many small requests in a row do not each move the whole list.
  items_.reserve(std::max(items_.size() + count, 2 * items_.capacity()));
}

void _t_PDEText::AddText(uint32_t flags, int32_t index, const TextItemParts& given) {
  Require(given.font != nullptr && given.font->GetType() == kPDEFont, kErrPDEWrongType);
  Require(given.matrix != nullptr);
  _t_PDEFont& font = ElementFontOf(given.font);
  TextItemParts parts = given;
  // Points at the origin say nothing.
  const auto present = [](const KSDoublePoint* p) { return p && (p->h != 0 || p->v != 0); };
  if (!present(parts.delta)) parts.delta = nullptr;
  if (!present(parts.advance)) parts.advance = nullptr;
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const bool identity = encoding && encoding->IsIdentity();

  // Composite fonts are taken out first, since a vertical one is laid out through its components
  // and not by the loop below.
  if (font.IsTresk()) return AddCompositeText(flags, index, parts);
  if (!IsVerticalOverHorizontal(font)) return AddRun(flags, index, parts);

  // A vertical font over a horizontal encoding: one run a character, each placed by the
  // font's vertical metrics.
  Require(!identity || parts.bytes.size() % 2 == 0);
  KSDoubleMatrix w = *parts.matrix;
  const PDETextState state = parts.text_state ? *parts.text_state : kDefaultTextState;
  for (ByteSpan rest = parts.bytes; !rest.empty();) {
    FontCode code;
    if (identity) {
      // The high byte comes first: 01 41 is code 0x0141. The even length required above guarantees
      // the second byte.
      code = {uint32_t(rest[0]) << 8 | rest[1], 2};
    } else {
      code = NextFontCode(font, rest);
      // Bytes that form no code are taken one at a time as code 0, so the loop still moves
      // forward.
      if (code.consumed <= 0) code = {0, 1};
    }
    // A code cut short by the end of the text takes only the bytes that are left.
    const ByteSpan bytes = rest.first(std::min<size_t>(code.consumed, rest.size()));
    PDEAdvanceRequest request;
    request.state = &state;
    request.glyph_ids = CodesAreGlyphIDs(font);
    double advance[2] = {};
    font.GetAdvance(bytes, 1, request, advance);
    const KSDoublePoint a = MapLinear(w, {advance[0], advance[1]});
    const double width = font.gx_font_inst ? font.GetGlyphWidth(static_cast<GlyphID>(code.code))
                                           : font.CIDWidth(static_cast<uint16_t>(code.code));
    // Widths are in thousandths, so dividing by -2000 moves the glyph back by half its width: a
    // width of 1000 gives -0.5, which centres it on the vertical line.
    const KSDoublePoint o = MapLinear(w, {width / -2000.0, font.default_vertical()[0] / 1000.0});
    KSDoubleMatrix run_matrix = w;
    // The origin shift goes into this run's matrix only. `w` moves by the advance alone, so the
    // shifts do not add up from one character to the next.
    MoveTranslation(run_matrix, o);
    AddRun(flags, index, RunParts(parts, bytes, run_matrix, parts.font));
    MoveTranslation(w, a);
    // Each run holds one character, so the same step is right for run and character indexes.
    ++index;
    rest = rest.subspan(bytes.size());
  }
}

// A composite font's text goes into runs of its component fonts: one run for each stretch of
// characters that one component draws, or for each character where the component asks for it,
// each placed by the component's matrix.
void _t_PDEText::AddCompositeText(uint32_t flags, int32_t index, const TextItemParts& parts) {
  _t_PDEFont& font = ElementFontOf(parts.font);
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const bool identity = encoding && encoding->IsIdentity();
  // Identity codes are a component number and a code, two bytes each, high byte first.
  Require(!identity || parts.bytes.size() % 4 == 0);
  // Clamped before the loop advances it. From -5, two runs of one character would both be inserted
  // at 0, the second in front of the first.
  index = std::clamp(index, 0, GetNumChars());
  const bool vertical = font.IsVertical();
  const PDETextState state = parts.text_state ? *parts.text_state : kDefaultTextState;
  KSDoubleMatrix m = *parts.matrix;

  // The stretch being gathered: characters in a row that one component draws, not yet added as a
  // run.
  struct Pending {
    uint32_t component = 0;
    Vector<uint8_t> bytes;
    int32_t chars = 0;
  } pending;
  const auto one_run_a_character = [&](const PDEComponentPlacement& placement) {
    // The low bit of the word for the writing direction asks for a run per character: word 2 when
    // vertical, word 0 when horizontal.
    return ((vertical ? placement.words[2] : placement.words[0]) & 1) != 0;
  };
  const auto close = [&] {
    // Makes a call with nothing gathered harmless, as at the end when the last character has
    // already been closed.
    if (pending.chars == 0) return;
    const uint32_t k = pending.component;
    _t_PDEFont& component = *font.GetComponentFont(k);
    const PDEComponentPlacement placement = PDEFontComponentPlacement(font, k);
    KSDoubleMatrix c = placement.matrix;
    if (vertical && placement.swap_in_vertical) std::swap(c.h, c.v);
    KSDoubleMatrix r;
    KSDoubleMatrixConcat(&r, &m, &c);
    PDEAdvanceRequest request;
    request.state = &state;
    request.glyph_ids = CodesAreGlyphIDs(component);
    const ByteSpan bytes(pending.bytes.data(), pending.bytes.size());
    double advance[2] = {};
    // One advance for the whole stretch, in the component's own space; `a_c` below is the same
    // distance after the component's matrix.
    component.GetAdvance(bytes, -1, request, advance);
    const KSDoublePoint a{advance[0], advance[1]};
    const KSDoublePoint a_c = MapLinear(c, a);
    KSDoublePoint p{0, 0};
    // Centres the run in the room that the component's scaling leaves: an advance of 10 scaled to
    // 8 moves it by 1.
    if (!vertical && placement.words[1] == 1) p.h = (a.h - a_c.h) * 0.5;
    if (placement.words[3] == 1) {
      const KSDoublePoint q{0, vertical ? -0.5 : 0.38};
      // Shifts the run so that the height of `q` stays where it was before scaling. With a
      // vertical scale of 0.8 and 0.38, the shift is 0.38 - 0.304 = 0.076.
      p.v = q.v - MapLinear(c, q).v;
    }
    // `p` is measured in the composite font's space, so it is mapped by `m` and not by the
    // combined matrix.
    MoveTranslation(r, MapLinear(m, p));
    AddRun(flags, index, RunParts(parts, bytes, r, &component));
    const bool each = one_run_a_character(placement);
    // A run per character steps by the unscaled advance, so characters keep their full pitch; a
    // longer stretch steps by the scaled one, where its glyphs end. With 10 scaled to 8 the next
    // run starts 10 or 8 further on.
    MoveTranslation(m, MapLinear(m, each ? a : a_c));
    index += (flags & kPDETextByRun) ? 1 : pending.chars;
    // Cleared only after AddRun, because the run's parts point into this buffer.
    pending.bytes.clear();
    pending.chars = 0;
  };

  const uint32_t count = font.component_count();
  uint32_t current = 0;
  LogFailure(font, __LINE__, [&] {
    for (ByteSpan rest = parts.bytes; !rest.empty();) {
      uint32_t component = 0;
      size_t consumed = 0;
      if (identity) {
        // The four bytes 00 02 01 41 name component 2 and code 0x0141; the length check above
        // guarantees that all four are there.
        component = uint32_t(rest[0]) << 8 | rest[1];
        consumed = 4;
      } else {
        const FontCode code = NextFontCode(font, rest);
        if (code.consumed <= 0) {
          // A byte that forms no code stays with the component of the character before it, or
          // component 0 at the start, so it does not break up a stretch.
          component = current;
          consumed = 1;
        } else {
          component = PDEFontComponentOfCID(font, code.code);
          consumed = std::min<size_t>(static_cast<size_t>(code.consumed), rest.size());
        }
      }
      // A number beyond the component list falls back to component 0, which keeps the lookups
      // below in range.
      if (component >= count) component = 0;
      // The finished stretch must be added before this character's bytes go in, since a run has a
      // single font.
      if (pending.chars > 0 && component != pending.component) close();
      pending.component = component;
      current = component;
      // The component reads the code as the composite does: its bytes as they were given, or
      // for identity codes the code's own two bytes.
      const ByteSpan code_bytes = identity ? rest.subspan(2, 2) : rest.first(consumed);
      pending.bytes.insert(pending.bytes.end(), code_bytes.begin(), code_bytes.end());
      ++pending.chars;
      if (one_run_a_character(PDEFontComponentPlacement(font, component))) close();
      rest = rest.subspan(consumed);
    }
    // Adds the last stretch. It stands inside the logged body so that its failure is reported like
    // the others.
    close();
  });
}

void _t_PDEText::AddGlyphs(uint32_t flags, int32_t index, const PDEGlyphRun& glyphs,
                           _t_PDEObject* font_object, PDEGraphicStateRC* gstate,
                           const PDETextState* text_state, size_t text_state_size,
                           const KSDoubleMatrix& matrix) {
  Require(font_object != nullptr && font_object->GetType() == kPDEFont, kErrPDEWrongType);
  _t_PDEFont& font = ElementFontOf(font_object);
  Require(glyphs.num_unicode == 0 || glyphs.unicode != nullptr);
  Require(glyphs.num_glyphs == 0 || glyphs.glyphs != nullptr);
  const _t_PDSysEncoding* encoding = font.sys_encoding();
  const bool single_byte = !encoding || !encoding->IsMultiByte();
  const bool two_byte = encoding && encoding->IsTwoByte();
  const bool composite = font.IsTresk();
  // For a multi-byte composite font the bits above 16 carry the component: 0x020141 is component
  // 2, code 0x0141. A glyph id with bits outside the mask is refused below, before any run is
  // added.
  const uint32_t mask = single_byte ? 0xFF : composite ? 0xFFFFFF : 0xFFFF;
  const std::span<const PDEGlyphDescription> entries(glyphs.glyphs, glyphs.num_glyphs);
  for (const PDEGlyphDescription& glyph : entries) {
    Require(glyph.text_index_count == 0 || glyph.text_indexes != nullptr);
    Require((glyph.glyph_id & ~mask) == 0);
  }
  for (uint32_t i = 0; i < glyphs.num_unicode; ++i) Require(glyphs.unicode[i] <= 0x1FFFFF);
  // Checked first: a run of no glyphs with bad values is refused too, and adds nothing otherwise.
  if (glyphs.num_glyphs == 0) return;

  // Every glyph's code, one or two bytes, in one buffer; a two-byte encoding takes two bytes for
  // every code, another multi-byte one only for codes above 0xFF.
  Vector<uint8_t> bytes;
  Vector<uint32_t> offsets;
  for (const PDEGlyphDescription& glyph : entries) {
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
    const uint32_t code = glyph.glyph_id & 0xFFFF;
    if (!single_byte && (two_byte || code > 0xFF)) bytes.push_back(static_cast<uint8_t>(code >> 8));
    bytes.push_back(static_cast<uint8_t>(code));
  }
  // One entry more than there are glyphs, so any range of glyphs has both its ends. Codes 0x41 and
  // 0x0141 in an encoding of mixed length give the bytes 41 01 41 and the offsets {0, 1, 3}.
  offsets.push_back(static_cast<uint32_t>(bytes.size()));
  if (font.IsType3()) font.DropSimpleWidths();
  // As for composite text, a negative index would otherwise put later runs in front of earlier
  // ones.
  index = std::clamp(index, 0, (flags & kPDETextByRun) ? num_runs() : GetNumChars());

  // A cluster starts at a glyph that names Unicode values and takes the glyphs after it that
  // name none, with the values that its glyphs name. Glyphs that name a value in common draw it
  // together (a character drawn in two pieces, or a base glyph met again after a mark), so one
  // cluster takes them and the glyphs between, and tells the value once: a run of its own for
  // each would repeat it to every reader of the text.
  struct Cluster {
    // `first` and `count` are a range of glyphs, the other two a range of Unicode values. Clusters
    // stay in glyph order and share no glyph, which the loop that adds the runs depends on.
    uint32_t first, count, unicode_first, unicode_count;
    uint32_t unicode_end() const { return unicode_first + unicode_count; }
  };
  Vector<Cluster> clusters;
  if (glyphs.num_unicode > 0) {
    // The values named so far lie within these bounds: a glyph outside them meets no cluster,
    // which keeps text in either direction to one look.
    uint32_t named_low = UINT32_MAX, named_end = 0;
    const auto component = [&](uint32_t g) { return entries[g].glyph_id >> 16; };
    for (uint32_t g = 0; g < glyphs.num_glyphs; ++g) {
      const PDEGlyphDescription& glyph = entries[g];
      if (glyph.text_index_count == 0) {
        // Glyphs without values that come before the first cluster belong to none; the loop below
        // gives them runs without Unicode.
        if (!clusters.empty() && clusters.back().first + clusters.back().count == g) {
          ++clusters.back().count;
        }
        continue;
      }
      uint32_t low = UINT32_MAX, high = 0;
      for (uint32_t k = 0; k < glyph.text_index_count; ++k) {
        Require(glyph.text_indexes[k] >= 0);
        // Only the lowest and highest value are kept, so a glyph naming 2 and 5 covers the four
        // values 2 to 5.
        low = std::min<uint32_t>(low, glyph.text_indexes[k]);
        high = std::max<uint32_t>(high, glyph.text_indexes[k]);
      }
      // Keeps each cluster's values inside the caller's array, which the runs later point into.
      Require(high < glyphs.num_unicode);
      Cluster cluster{g, 1, low, high - low + 1};
      // The earliest cluster that shares a value with this glyph, within one component font.
      size_t join = clusters.size();
      if (low < named_end && high >= named_low) {
        // Goes on after a match, so `join` ends as the earliest cluster that shares a value. It
        // stops at a cluster of another component, as a run cannot span two fonts.
        for (size_t k = clusters.size(); k-- > 0;) {
          if (component(clusters[k].first) != component(g)) break;
          if (low < clusters[k].unicode_end() && clusters[k].unicode_first <= high) join = k;
        }
      }
      if (join < clusters.size()) {
        const uint32_t first = clusters[join].first;
        bool one_font = true;
        // The merged run would take in every glyph from `first` to this one, so each of them has
        // to have the same component. If one differs, this glyph keeps a cluster of its own.
        for (uint32_t k = first; k < g && one_font; ++k) one_font = component(k) == component(g);
        if (one_font) {
          uint32_t unicode_first = low, unicode_end = high + 1;
          // Clusters lying between are taken in with their values. If glyph 0 names 0 to 1, glyph
          // 1 names 2 and glyph 2 names 1, the result is one cluster of three glyphs with values 0
          // to 2.
          for (size_t k = join; k < clusters.size(); ++k) {
            unicode_first = std::min(unicode_first, clusters[k].unicode_first);
            unicode_end = std::max(unicode_end, clusters[k].unicode_end());
          }
          cluster = {first, g - first + 1, unicode_first, unicode_end - unicode_first};
          clusters.resize(join);
        }
      }
      // The bounds only grow and may cover values that no cluster has; they can cause a needless
      // search but never hide a match.
      named_low = std::min(named_low, cluster.unicode_first);
      named_end = std::max(named_end, cluster.unicode_end());
      clusters.push_back(cluster);
    }
  }

  Vector<KSDoublePoint> positions;
  for (const PDEGlyphDescription& glyph : entries) {
    positions.push_back({glyph.x_position, glyph.y_position});
  }
  const PDETextState state = text_state ? *text_state : kDefaultTextState;
  KSDoubleMatrix m = matrix;
  size_t next_cluster = 0;
  LogFailure(font, __LINE__, [&] {
    for (uint32_t g = 0; g < glyphs.num_glyphs;) {
      uint32_t count = 0;
      std::span<const uint32_t> unicode;
      if (next_cluster < clusters.size() && clusters[next_cluster].first == g) {
        const Cluster& c = clusters[next_cluster++];
        count = c.count;
        unicode = {glyphs.unicode + c.unicode_first, c.unicode_count};
      } else {
        // Glyphs outside a cluster run up to the next cluster or to a change of component. The
        // first one always matches itself, so the count is at least 1 and the loop advances.
        const uint32_t stop =
            next_cluster < clusters.size() ? clusters[next_cluster].first : glyphs.num_glyphs;
        const uint32_t component = entries[g].glyph_id >> 16;
        while (g + count < stop && (entries[g + count].glyph_id >> 16) == component) ++count;
      }
      _t_PDEObject* run_font = font_object;
      if (composite) run_font = font.GetComponentFont(entries[g].glyph_id >> 16);
      const ByteSpan run_bytes(bytes.data() + offsets[g], offsets[g + count] - offsets[g]);
      TextItemParts parts;
      parts.bytes = run_bytes;
      parts.font = run_font;
      parts.gstate = gstate;
      parts.text_state = text_state;
      parts.text_state_size = text_state_size;
      parts.matrix = &m;
      parts.glyph_count = count;
      // These offsets count from the start of the whole buffer, not of this run's bytes: the first
      // is offsets[g], which is zero only where g is 0.
      parts.glyph_offsets = offsets.data() + g;
      parts.glyph_positions = positions.data() + g;
      parts.unicode = unicode;
      parts.raw_bytes = true;
      AddRun(flags, index, parts);

      if (g + count < glyphs.num_glyphs) {
        // The next run starts where this one's last placed glyph ends.
        uint32_t from = g + count;
        while (from > g && positions[from - 1].h == 0 && positions[from - 1].v == 0) --from;
        uint32_t placed = from > g ? from - 1 : g;
        if (from > g) {
          m.h = positions[placed].h;
          m.v = positions[placed].v;
        }
        _t_PDEFont& measured = ElementFontOf(run_font);
        PDEAdvanceRequest request;
        request.state = &state;
        request.glyph_ids = CodesAreGlyphIDs(measured);
        double advance[2] = {};
        // Starts at the last placed glyph, since the matrix already stands there and earlier
        // advances must not be added again.
        const ByteSpan tail(bytes.data() + offsets[placed], offsets[g + count] - offsets[placed]);
        measured.GetAdvance(tail, -1, request, advance);
        MoveTranslation(m, MapLinear(m, {advance[0], advance[1]}));
      }
      index += (flags & kPDETextByRun) ? 1 : static_cast<int32_t>(count);
      g += count;
    }
  });
}

// --- Element slots ---

void _t_PDEText::SetRunMatrix(int32_t run, const KSDoubleMatrix& matrix) {
  Run(run).SetMatrix(matrix);
}

KSFixedRect _t_PDEText::GetRunBBox(uint32_t flags, int32_t index, bool adjust) {
  const TextRunAt at = FindRun(flags, index);
  // When the index names a run, the offset is -1 and the box is that of the whole run.
  return items_[at.run]->GetCharBBox(at.offset, flags, adjust);
}

void _t_PDEText::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  KSFixedRect all = kEmptyBox;
  for (const Ref<_t_PDETextItem>& item : items_) {
    all = UnionOfBoxes(all, item->GetCharBBox(-1, kPDETextGlyphBounds, false));
  }
  // Puts the edges in order, left before right and bottom below top. An empty box is left alone so
  // that it stays recognisable as empty.
  if (!IsEmptyBox(all)) {
    if (all.left > all.right) std::swap(all.left, all.right);
    if (all.bottom > all.top) std::swap(all.bottom, all.top);
  }
  SetCachedBBox(all);
  *box = all;
}

// Each run carries its own matrix, so the element as a whole has none to apply. The array is
// static, so the pointer stays valid.
const double* _t_PDEText::GetMatrix() {
  static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  return kIdentity;
}

bool _t_PDEText::EnumResources(ResourceProc proc, void* client_data) {
  // Walks a copy of the list, whose references keep the runs alive even if the callback changes
  // this text. A false result ends the walk at once and is passed back.
  for (const Ref<_t_PDETextItem>& item : Vector<Ref<_t_PDETextItem>>(items_)) {
    if (!item->EnumItemResources(this, proc, client_data)) return false;
  }
  return _t_PDEElement::EnumResources(proc, client_data);
}

Ref<_t_PDEElement> _t_PDEText::Copy(uint32_t flags) {
  auto copy = MakeRef<_t_PDEText>();
  copy->CopyElementPart(*this, flags);
  copy->flag = flag;
  // The runs are copied too, so editing one text leaves the other alone. They go straight into the
  // list, and the copy's totals are counted at its first lookup.
  for (const Ref<_t_PDETextItem>& item : items_) copy->items_.push_back(item->Copy(flags));
  return copy;
}

void _t_PDEText::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDEObject::Dump(level, proc, client_data);
  char line[64];
  std::snprintf(line, sizeof line, "Num mElems: %ld {", static_cast<long>(items_.size()));
  // Lines that describe the list and not an object are reported with a null object; the runs
  // follow one level deeper.
  proc(nullptr, line, client_data);
  for (const Ref<_t_PDETextItem>& item : items_) item->Dump(level + 1, proc, client_data);
  proc(nullptr, "}", client_data);
}
