// The text of a selection.

#include <bitset>

#include "document/pages/page.h"
#include "runtime/error.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"
#include "values/geometry/fixed_geometry.h"
#include "words/page_words.h"
#include "words/selection/selection.h"
#include "zolf/host_text.h"

using namespace zolf;
using namespace zolf::words;

namespace {

constexpr std::u16string_view kNothing = u"", kSpace = u" ", kLineBreak = u"\r\n";

using RecordSet = std::bitset<kMaxWordRecords>;

// Text of one style, in the selection's encoding.
struct Piece {
  PDFont font = nullptr;
  KSFixed font_size = 0;
  PDColorValue color = {};
  String text = {};
};

// With `top` and `bottom` across the direction of writing.
Box LineBox(const _t_PDWord& word) {
  // For a vertical word the width of its column takes the place of the line's height.
  const Box& b = word.box;
  return word.IsVertical() ? Box{b.top, b.right, b.bottom, b.left} : b;
}

// Two words share a line when the middle of the shorter one lies within the height of the taller.
// Beside a word from 700 to 712, a raised one from 708 to 714 has its middle at 711 and stays on
// the line; one from 690 to 698, middle 694, does not.
bool OnDifferentLines(const _t_PDWord& a, const _t_PDWord& b) {
  Box taller = LineBox(a), shorter = LineBox(b);
  if (shorter.height() > taller.height()) std::swap(taller, shorter);
  const float middle = (shorter.top + shorter.bottom) / 2;
  return middle > taller.top || middle < taller.bottom;
}

std::u16string_view Separator(const _t_PDWord& word, const _t_PDWord& next_selected) {
  const bool is_reoriented = word.Has2(kPDWordReoriented);
  // Unselected words lie between the two. The gap earns at least a space: sequence 4 followed by 7
  // on one line gives a space, while 4 followed by 5 may give nothing.
  const bool skips = next_selected.sequence != word.sequence + 1;
  if (word.Has(kPDWordEndsLine) && !is_reoriented) return kLineBreak;
  if ((skips || is_reoriented) && OnDifferentLines(word, next_selected)) return kLineBreak;
  const bool stands_apart =
      is_reoriented && !KSFixedQuadsIntersect(ToFixed(word.NthQuad(word.QuadCount() - 1)),
                                              ToFixed(next_selected.NthQuad(0)));
  return skips || stands_apart || word.Has(kPDWordBeforeSpace) ? kSpace : kNothing;
}

// `next` is the word that follows on the page, selected or not, unlike the one `Separator` is
// given.
std::u16string_view EarlySeparator(const _t_PDWord& word, const _t_PDWord& next, bool uses_type0) {
  const Box a = LineBox(word), b = LineBox(next);
  const bool line_changes =
      std::abs(b.bottom - a.bottom) > 0.75f * std::min(a.height(), b.height());
  if (word.Has(kPDWordTrailingPunctuation)) {
    if (line_changes) return kLineBreak;
    // A smaller drop than a line change. With both heights 10, a bottom 6 lower is under the 7.5
    // that breaks the line but over the 5 that gives a space.
    const bool is_lower = b.bottom < a.bottom - a.height() / 2;
    return is_lower || word.Has(kPDWordBeforeSpace | kPDWordEndsLine) ? kSpace : kNothing;
  }
  // Words with exactly the same left and right sides are taken as one run set downwards, so the
  // step between them breaks no line.
  const bool is_stacked = uses_type0 && a.left == b.left && a.right == b.right;
  if (line_changes && !is_stacked) return kLineBreak;
  return word.Has(kPDWordBeforeSpace) ? kSpace : kNothing;
}

// A glyph whose first record is selected is selected whole. In UTF-16 a range that starts on the
// low byte of a unit starts with the unit.
Map<int32_t, RecordSet> SelectedRecords(const _t_PDTextSelect& selection, const HeldWords& words) {
  // Keyed by word, so overlapping ranges merge in one set and no character is given twice.
  Map<int32_t, RecordSet> selected;
  selection.ForEachPart(words, [&](WordPart part) {
    // An entry without records would still bring a separator into the text.
    if (part.first == part.end) return;
    const std::span<const CharRecord> records = words[part.word].records;
    RecordSet& set = selected[part.word];
    // Offset 5 becomes 4, the high byte of the same unit.
    const size_t first = selection.unicode ? part.first & ~1U : part.first;
    for (size_t i = first; i < records.size(); ++i) {
      const bool continues_glyph = records[i].code_bytes == 0;
      if (i >= part.end && !continues_glyph) break;
      set[i] = true;
    }
  });
  return selected;
}

// A finder of the enumeration's own, with the settings of the selection's: the words that the host
// holds of the document's finder, of another page or another version, neither hide the text nor
// are disturbed.
WordFinderPtr OwnFinder(const _t_PDTextSelect& selection) {
  if (const PDWordFinder shared = selection.Finder()) return PDWordFinderClone(shared);
  return WordFinderPtr(
      PDDocCreateWordFinderEx(selection.doc, selection.version, selection.unicode, nullptr));
}

// One gatherer serves a whole chain, and `Gather` must take the records in order: the last style
// and an owed line break carry over from page to page. The first record's finder and encoding
// serve them all.
class TextGatherer {
 public:
  explicit TextGatherer(const _t_PDTextSelect& selection)
      : selection_(selection), finder_(OwnFinder(selection)) {}

  // The pieces are handed out after the words are released, so the host may use the finder
  // meanwhile.
  Vector<Piece> Gather(const _t_PDTextSelect& record) {
    const PDWordFinder finder = finder_.get();
    const int32_t page = record.PageNumber();
    const HeldWords words(finder, page);
    const Map<int32_t, RecordSet> selected = SelectedRecords(record, words);
    const bool is_early = !selected.empty() && finder->is_early_version();
    // The page is loaded for this only when the early rules will use the answer.
    const bool uses_type0 = is_early && PDPageUsesType0Font(SmartPDPage(record.doc, page));
    for (auto entry = selected.begin(); entry != selected.end();) {
      const int32_t index = entry->first;
      AddWord(finder, words[index], entry->second);
      // The last word gets no separator here; what follows it is decided at the page's end.
      if (++entry == selected.end()) break;
      // Pays the break owed by the previous page. "exam" with a soft hyphen, then "ple" and "text"
      // overleaf, give "example", the line break and "text". If the page has only one selected
      // word, `EndPage` settles the debt instead.
      if (std::exchange(owes_line_break_, false)) {
        AddSeparator(kLineBreak);
      } else {
        AddSeparator(is_early ? EarlySeparator(words[index], words[index + 1], uses_type0)
                              : Separator(words[index], words[entry->first]));
      }
    }
    if (record.Following()) EndPage();
    return std::move(pieces_);
  }

 private:
  void AddWord(PDWordFinder finder, _t_PDWord& word, const RecordSet& selected) {
    // Starting from null opens a new piece for each word, even when the style has not changed.
    PDStyle current = nullptr;
    for (size_t i = 0; i < word.records.size(); ++i) {
      const PDStyle style = PDWordGetNthCharStyle(finder, &word, static_cast<int32_t>(i));
      if (std::exchange(current, style) != style) {
        last_style_ = {PDStyleGetFont(style), PDStyleGetFontSize(style)};
        PDStyleGetColor(style, &last_style_.color);
        pieces_.push_back(last_style_);
      }
      // The hyphen itself is left out of the text. After the loop the flag tells of the word's
      // last record, whether or not it was selected.
      ends_in_soft_hyphen_ = word.records[i].type & kPDCharSoftHyphen;
      if (selected[i] && !ends_in_soft_hyphen_)
        pieces_.back().text += static_cast<char>(word.records[i].byte);
    }
  }

  void AddSeparator(std::u16string_view separator) {
    pieces_.back().text +=
        selection_.unicode ? ToBigEndian(separator) : String(separator.begin(), separator.end());
  }

  // A word that goes on over the page's end gets its line break after its second part.
  void EndPage() {
    owes_line_break_ = ends_in_soft_hyphen_;
    if (owes_line_break_) return;
    // A piece of its own, since a page with nothing selected has none to append to.
    pieces_.push_back(last_style_);
    AddSeparator(kLineBreak);
  }

  const _t_PDTextSelect& selection_;
  const WordFinderPtr finder_;
  Vector<Piece> pieces_;
  Piece last_style_;
  bool ends_in_soft_hyphen_ = false;
  bool owes_line_break_ = false;
};

String Convert(const String& text, bool to_unicode) {
  if (!to_unicode) return Utf16ToHost(PDGetHostEncoding(), FromBigEndian(text));
  // Text that cannot be decoded becomes empty, and `EnumText` then passes over it.
  return ToBigEndian(HostToUtf16(PDGetHostEncoding(), text).value_or(U16String()));
}

void EnumText(PDTextSelect selection, bool unicode, PDTextSelectEnumTextProc proc,
              void* client_data) {
  if (!selection) return;
  Require(proc);
  TextGatherer gatherer(*selection);
  for (PDTextSelect record = selection; record; record = record->Following()) {
    for (Piece& piece : gatherer.Gather(*record)) {
      if (unicode != selection->unicode) piece.text = Convert(piece.text, unicode);
      // Style changes in unselected parts of a word leave empty pieces, which the host never sees.
      // An answer of 0 ends the enumeration for all remaining pages, not just this one. The size
      // passed is in bytes, so "Hi" counts 4 in Unicode.
      if (!piece.text.empty() &&
          !proc(client_data, piece.font, piece.font_size, &piece.color, piece.text.data(),
                static_cast<int32_t>(piece.text.size()))) {
        return;
      }
    }
  }
}

}  // namespace

void PDTextSelectEnumText(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                          void* client_data) {
  Guard([&] { EnumText(selection, true, proc, client_data); });
}

void PDTextSelectEnumTextUCS(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                             void* client_data) {
  PDTextSelectEnumText(selection, proc, client_data);
}

void PDTextSelectEnumTextHost(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                              void* client_data) {
  Guard([&] { EnumText(selection, false, proc, client_data); });
}
