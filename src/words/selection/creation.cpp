// The ways of making a selection.

#include "document/hilite_ranges.h"
#include "document/pages/page.h"
#include "runtime/error.h"
#include "values/geometry/fixed_geometry.h"
#include "words/selection/selection.h"

using namespace zolf;
using namespace zolf::words;

namespace {

enum class Encoding : bool { kHost, kUnicode };
using Entries = std::span<const PDHiliteEntry>;
using Ranges = Vector<PDTextSelectRange>;

TextSelectPtr NewSelection(PDPage page, Encoding encoding) {
  return std::make_unique<_t_PDTextSelect>(&Checked(page), encoding == Encoding::kUnicode);
}

// Adds the words from `first` up to but not including `end`. A range that starts where the last
// one stops extends it, so words 3, 4 and 5 added in turn give the one range {3, 6, 0, 0}. Only
// the last range is looked at.
void AddWords(Ranges& ranges, int32_t first, int32_t end) {
  if (!ranges.empty() && ranges.back().endWord == first) {
    ranges.back().endWord = end;
  } else {
    ranges.push_back({first, end, 0, 0});
  }
}

// Both ends are inclusive. A word may have several separate offset ranges, and meeting one of them
// is enough.
bool HasOffsets(const _t_PDWord& word, int first, int last) {
  bool found = false;
  word.ForEachOffsetRange(
      [&](OffsetRange range) { found |= range.first <= last && first <= range.last; });
  return found;
}

// Gives null for a missing document or rectangle, a negative page, an empty rectangle, or when no
// word meets the area. Otherwise the caller receives ownership of the selection.
PDTextSelect FromRect(PDDoc doc, int32_t page, const KSFixedRect* rect, Encoding encoding) {
  if (!doc || page < 0 || !rect || KSFixedRectIsEmpty(*rect)) return nullptr;
  TextSelectPtr selection = NewSelection(SmartPDPage(doc, page), encoding);
  const HeldWords words(selection->Finder(), page);
  for (int32_t i = 0; i < words.count(); ++i) {
    if (WordMeetsArea(words[i], *rect)) AddWords(selection->ranges, i, i + 1);
  }
  return selection->ranges.empty() ? nullptr : selection.release();
}

void SelectByNumber(const HeldWords& words, Entries entries, Ranges& ranges) {
  for (const auto [first, length] : entries) {
    // A number past the last word is skipped, and the remaining entries still count.
    if (first >= words.count()) continue;
    // Here an entry's offset is a word number and its length a count of words, where 0 counts as
    // 1. On a page of 10 words, the entry {8, 5} is cut from 13 to 10 and takes words 8 and 9.
    AddWords(ranges, first, std::min(first + std::max<int>(length, 1), words.count()));
  }
}

// Takes whole words, in the order of the page, whatever the order of the entries. Unlike the
// ranges of AddWords, these name their last word itself and end at kWholeWord within it.
void SelectByOffset(const HeldWords& words, Entries entries, Ranges& ranges) {
  constexpr int32_t kWholeWord = UINT8_MAX;
  for (int32_t i = 0; i < words.count(); ++i) {
    const OffsetRange span = words[i].OffsetSpan();
    const bool is_hit = std::ranges::any_of(entries, [&](PDHiliteEntry entry) {
      // The last offset is inclusive: {10, 3} covers 10 to 12, and {10, 0} covers just 10. A
      // length of 0 is also looser, since it hits a word whose span encloses the offset even if
      // none of the word's own ranges holds it.
      const int last = entry.offset + std::max<int>(entry.length, 1) - 1;
      return span.first <= last && entry.offset <= span.last &&
             (entry.length == 0 || HasOffsets(words[i], entry.offset, last));
    });
    if (!is_hit) continue;
    // Hits on words 4, 5 and 7 give {4, 4}, which grows to {4, 5}, and then a new {7, 7}, because
    // the last end is not 6.
    if (ranges.empty() || ranges.back().endWord != i - 1) ranges.push_back({i, i, 0, kWholeWord});
    ranges.back().endWord = i;
  }
}

// The shared path of the hilite functions. `select` decides whether the entries are read as word
// numbers or as offsets, and an empty result becomes null.
PDTextSelect FromEntries(PDPage page, const PDHiliteEntry* entries, int32_t count,
                         Encoding encoding, int16_t version,
                         void (*select)(const HeldWords&, Entries, Ranges&)) {
  return Guard([&]() -> PDTextSelect {
    if (!entries || count <= 0) return nullptr;
    TextSelectPtr selection = NewSelection(page, encoding);
    selection->version = version;
    const PDWordFinder finder = selection->Finder();
    // The requested version is in place while the finder is obtained; from here the selection
    // records the one that the finder reports.
    selection->version = PDWordFinderGetLatestAlgVersion(finder);
    select(HeldWords(finder, page->number), {entries, static_cast<size_t>(count)},
           selection->ranges);
    return selection->ranges.empty() ? nullptr : selection.release();
  });
}

PDTextSelect FromRanges(PDPage page, const PDTextSelectRange* ranges, int32_t count,
                        Encoding encoding) {
  return Guard([&]() -> PDTextSelect {
    if (!ranges || count <= 0) return nullptr;
    TextSelectPtr selection = NewSelection(page, encoding);
    // The ranges are copied as given, without looking up a word, so the caller's array need not
    // outlive the call.
    selection->ranges.assign(ranges, ranges + count);
    return selection.release();
  });
}

}  // namespace

bool zolf::words::WordMeetsArea(const _t_PDWord& word, const KSFixedRect& area) {
  for (size_t n = 0; n < word.QuadCount(); ++n) {
    const Quad quad = word.NthQuad(n);
    // The bounds of a rotated word also cover corners that its slanted quad leaves empty, so such
    // a word must pass the exact test too. For other words the bounds are enough.
    if (quad.Bounds().Intersects(FromFixed(area)) &&
        (!word.Has(kPDWordRotated) ||
         KSFixedQuadsIntersect(ToFixed(quad), KSFixedRectToQuad(area)))) {
      return true;
    }
  }
  return false;
}

PDTextSelect zolf::PDTextSelectFromCharOffsets(PDPage page, PDWordFinder finder,
                                               const uint16_t* offsets, int32_t count) {
  if (!page || !offsets || count < 1) return nullptr;
  if (!finder) finder = PDDocGetWordFinder(Checked(page).doc, kPDWordFinderDefaultVersion);
  const HeldWords words(finder, Checked(page).number, HeldWords::kAll);
  if (words.count() == 0) return nullptr;
  Vector<PDWord> found;
  int32_t latest = 0;  // offsets mostly ascend
  for (const uint16_t offset : std::span(offsets, static_cast<size_t>(count))) {
    for (int32_t step = 0; step < words.count(); ++step) {
      // The search starts at the word found last and wraps round, so that offsets out of order are
      // still found: with 100 words and the last hit at 98, it tries 98, 99, 0, 1 and so on. An
      // offset that no word has is passed over.
      const int32_t index = (latest + step) % words.count();
      if (!HasOffsets(words[index], offset, offset)) continue;
      // These pointers lead into `words`, which must stay held until the selection is made below.
      found.push_back(&words[latest = index]);
      break;
    }
  }
  return PDWordCreateTextSelect(page, found.data(), static_cast<uint32_t>(found.size()));
}

// Goes by way of the words' offsets, not their numbers, so another word of the page that shares
// those offsets is selected as well.
PDTextSelect PDWordCreateTextSelect(PDPage page, const PDWord* words, uint32_t count) {
  return Guard([&] {
    Require(page && words && count > 0);
    Vector<PDHiliteEntry> entries;
    for (const PDWord word : std::span(words, count)) {
      Require(word);
      word->ForEachOffsetRange(
          [&](OffsetRange range) { PDHiliteRangeListAdd(entries, range.first, range.last); });
    }
    return PDTextSelectCreatePageHilite(page, entries.data(), static_cast<int32_t>(entries.size()));
  });
}

PDTextSelect PDDocCreateTextSelect(PDDoc doc, int32_t page, const KSFixedRect* rect) {
  return Guard([&] { return FromRect(doc, page, rect, Encoding::kUnicode); });
}

PDTextSelect PDDocCreateTextSelectHost(PDDoc doc, int32_t page, const KSFixedRect* rect) {
  return Guard([&] { return FromRect(doc, page, rect, Encoding::kHost); });
}

PDTextSelect PDTextSelectCreateWordHilite(PDPage page, const PDHiliteEntry* entries,
                                          int32_t count) {
  return FromEntries(page, entries, count, Encoding::kUnicode, kPDWordFinderDefaultVersion,
                     SelectByNumber);
}

PDTextSelect PDTextSelectCreateWordHiliteHost(PDPage page, const PDHiliteEntry* entries,
                                              int32_t count) {
  return PDTextSelectCreateWordHiliteEx(page, entries, count, kPDWordFinderDefaultVersion);
}

PDTextSelect PDTextSelectCreateWordHiliteEx(PDPage page, const PDHiliteEntry* entries,
                                            int32_t count, int16_t version) {
  // The functions ending in Host come through here with the default version, and differ from the
  // Unicode ones in the selection's encoding.
  return FromEntries(page, entries, count, Encoding::kHost, version, SelectByNumber);
}

PDTextSelect PDTextSelectCreatePageHilite(PDPage page, const PDHiliteEntry* entries,
                                          int32_t count) {
  return FromEntries(page, entries, count, Encoding::kUnicode, kPDWordFinderDefaultVersion,
                     SelectByOffset);
}

PDTextSelect PDTextSelectCreatePageHiliteHost(PDPage page, const PDHiliteEntry* entries,
                                              int32_t count) {
  return PDTextSelectCreatePageHiliteEx(page, entries, count, kPDWordFinderDefaultVersion);
}

PDTextSelect PDTextSelectCreatePageHiliteEx(PDPage page, const PDHiliteEntry* entries,
                                            int32_t count, int16_t version) {
  return FromEntries(page, entries, count, Encoding::kHost, version, SelectByOffset);
}

PDTextSelect PDTextSelectCreateRanges(PDPage page, const PDTextSelectRange* ranges, int32_t count) {
  return FromRanges(page, ranges, count, Encoding::kUnicode);
}

PDTextSelect PDTextSelectCreateRangesHost(PDPage page, const PDTextSelectRange* ranges,
                                          int32_t count) {
  return FromRanges(page, ranges, count, Encoding::kHost);
}

// The version has no effect, as ranges already name their words: the result is that of
// PDTextSelectCreateRangesHost.
PDTextSelect PDTextSelectCreateRangesEx(PDPage page, const PDTextSelectRange* ranges, int32_t count,
                                        int16_t /*version*/) {
  return FromRanges(page, ranges, count, Encoding::kHost);
}
