/*
 * Works on selections kept as a chain of records, one for a page, each holding ranges of words and
 * characters. A range means nothing until it is laid over the words that a finder holds for the
 * page; `ForEachPart` does that and clips the range to what is there. Bounds, and the end of a
 * range left open, are worked out when first asked for and then stored in the record, so getters
 * can change it. Merging moves records from one chain to another, and ownership runs along `next`
 * from the head.
 */
#include "words/selection/selection.h"

#include "document/pages/page.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "values/geometry/fixed_geometry.h"

using namespace zolf;
using namespace zolf::words;

namespace {

// Pages are compared by their dictionary's handle, so the match does not depend on page numbers.
// An empty chain or an unmatched page gives null.
PDTextSelect FindRecord(PDTextSelect selection, CosObj page) {
  while (selection && selection->page.handle() != page) selection = selection->next.get();
  return selection;
}

void Absorb(_t_PDTextSelect& record, const _t_PDTextSelect& other) {
  record.ranges.insert(record.ranges.end(), other.ranges.begin(), other.ranges.end());
  // An empty rectangle means "not worked out yet". A union with one would pass for known bounds
  // while covering only half of the ranges, so the bounds are reset and `BoundsOf` computes them
  // afresh.
  const bool are_known = !KSFixedRectIsEmpty(record.bounds) && !KSFixedRectIsEmpty(other.bounds);
  record.bounds = are_known ? KSFixedRectUnion(record.bounds, other.bounds) : kNoBounds;
}

// Covers this record alone, not the rest of its chain. Stored bounds answer later calls through
// either finder, so the choice of finder counts only for the first computation. When nothing
// extends the rectangle it stays empty and is computed again next time.
KSFixedRect BoundsOf(PDTextSelect selection, bool through_host_finder) {
  if (!selection) return kNoBounds;
  if (!KSFixedRectIsEmpty(selection->bounds)) return selection->bounds;
  const HeldWords words(through_host_finder
                            ? PDDocGetWordFinderHost(selection->doc, selection->version)
                            : selection->Finder(),
                        selection->PageNumber());
  KSFixedRect bounds = kNoBounds;
  const auto extend = [&](const KSFixedQuad& quad) {
    bounds = KSFixedRectUnion(bounds, KSFixedQuadBounds(quad));
  };
  selection->ForEachPart(words, [&](WordPart part) {
    _t_PDWord& word = words[part.word];
    if (part.is_whole) {
      for (size_t n = 0; n < word.QuadCount(); ++n) extend(ToFixed(word.NthQuad(n)));
      return;
    }
    for (uint32_t record = part.first; record < part.end; ++record) {
      if (KSFixedQuad quad; PDWordGetCharQuad(&word, record, &quad)) extend(quad);
    }
  });
  return selection->bounds = bounds;
}

// A page that cannot be read is noted, and the caller goes on without it unless page errors are
// strict.
template <typename Read>
void ReadPageNoting(Read read) {
  // When the read raises before it assigns, the caller's variable keeps its initial value, and
  // that is how callers recognise a skipped page.
  const KSErrorCode error = Try(read);
  if (!error) return;
  LogHandledError(error, __FILE_NAME__, __LINE__);
  if (!MayIgnorePageError(error)) Raise(error);
}

}  // namespace

_t_PDTextSelect::_t_PDTextSelect(PDPage selected_page, bool reads_unicode)
    : OfDocument(selected_page->doc), page(selected_page->dict), unicode(reads_unicode) {}

// One by one, since a chain can be longer than the stack is deep.
_t_PDTextSelect::~_t_PDTextSelect() {
  while (next) next = std::move(next->next);
}

PDWordFinder _t_PDTextSelect::Finder() const {
  return unicode ? PDDocGetWordFinder(doc, version) : PDDocGetWordFinderHost(doc, version);
}

int32_t _t_PDTextSelect::PageNumber() const { return PDPageTreeIndexOfPage(page); }

// `endWord` is inclusive and `endChar` exclusive. A range from word 2, character 3 to word 4,
// character 1 visits word 2 from record 3 on, word 3 whole and record 0 of word 4. An `endWord`
// past the last word takes that word to its end.
void _t_PDTextSelect::ForEachPart(const HeldWords& words, FunctionRef<void(WordPart)> visit) const {
  for (const PDTextSelectRange& range : ranges) {
    const int32_t last = std::min(range.endWord, words.count() - 1);
    for (int32_t word = std::max(range.firstWord, 0); word <= last; ++word) {
      const auto length = static_cast<int32_t>(words[word].records.size());
      const int32_t first = word == range.firstWord ? std::clamp(range.firstChar, 0, length) : 0;
      const int32_t end = word == range.endWord ? std::clamp(range.endChar, 0, length) : length;
      // Happens only when a range starts and ends in one word with its characters reversed. Equal
      // offsets still visit the word, with no records selected.
      if (first > end) continue;
      visit(
          {word, static_cast<uint32_t>(first), static_cast<uint32_t>(end), end - first == length});
    }
  }
}

namespace zolf {

PDDoc PDTextSelectGetDoc(const OfDocument* selection_or_session) {
  return selection_or_session ? selection_or_session->doc : nullptr;
}

PDTextSelect PDTextSelectGetNext(PDTextSelect selection) {
  return selection ? selection->next.get() : nullptr;
}

int16_t PDTextSelectGetAlgVersion(PDTextSelect selection) {
  return selection ? selection->version : int16_t{0};
}

// Only enumeration through `Following` heeds the flag; the links stay, so `next` still reaches the
// further pages.
void PDTextSelectSetFollowChain(PDTextSelect selection, KSBool follow) {
  for (; selection; selection = selection->next.get()) selection->stands_alone = !follow;
}

PDTextSelect PDTextSelectFindPage(PDTextSelect selection, int32_t page) {
  PDTextSelect found = nullptr;
  if (selection)
    ReadPageNoting([&] { found = FindRecord(selection, SmartPDPage(selection->doc, page)->dict); });
  return found;
}

void PDTextSelectMerge(PDTextSelect destination, PDTextSelect source) {
  Require(destination && destination != source);
  int32_t page = kNoPage;
  ReadPageNoting([&] { page = PDTextSelectGetPage(source); });
  // Nothing has been taken over yet, so on this return the source still belongs to the caller. A
  // null source ends here too.
  if (page < 0) return;
  for (TextSelectPtr rest(source); rest;) {
    // Detaches the head from the rest, so that a record appended below ends the destination chain
    // instead of dragging its old successors along.
    TextSelectPtr record = std::exchange(rest, std::move(rest->next));
    // The search includes records moved in earlier turns, so two source records of one page also
    // end up as one.
    if (const PDTextSelect same_page = FindRecord(destination, record->page)) {
      Absorb(*same_page, *record);
      continue;
    }
    PDTextSelect last = destination;
    while (last->next) last = last->next.get();
    last->next = std::move(record);
  }
}

}  // namespace zolf

void PDTextSelectDestroy(PDTextSelect selection) { delete selection; }

int32_t PDTextSelectGetPage(PDTextSelect selection) {
  return Guard([&] { return selection ? selection->PageNumber() : kNoPage; });
}

int32_t PDTextSelectGetRangeCount(PDTextSelect selection) {
  return selection ? static_cast<int32_t>(selection->ranges.size()) : 0;
}

void PDTextSelectGetRange(PDTextSelect selection, int32_t index, PDTextSelectRange* range) {
  Guard([&] {
    Require(index >= 0 && index < PDTextSelectGetRangeCount(selection));
    PDTextSelectRange& found = selection->ranges[static_cast<size_t>(index)];
    // Counted by the document's Unicode finder, whatever the selection reads: a host finder busy
    // with another version would count no words and end the range before its first.
    if (found.endWord == INT32_MAX) {
      const PDWordFinder counting = PDDocGetWordFinder(selection->doc, selection->version);
      // The count is one past the last index. With 12 words the end becomes 12, and `ForEachPart`
      // still stops at word 11 and takes it whole. It is written through the reference, so later
      // calls find it resolved.
      found.endWord = HeldWords(counting, selection->PageNumber()).count();
    }
    if (range) *range = found;
  });
}

void PDTextSelectGetBoundingRect(PDTextSelect selection, KSFixedRect* rect) {
  Guard([&] {
    Require(rect);
    *rect = BoundsOf(selection, false);
  });
}

void PDTextSelectGetBoundingRectHost(PDTextSelect selection, KSFixedRect* rect) {
  Guard([&] {
    Require(rect);
    *rect = BoundsOf(selection, true);
  });
}
