/*
 * Builds the word that a search works on and answers questions about it. MakeFindWord merges a
 * word's offsets through AddRange, gathers its flags in FlagsOf and has the given WordStore keep
 * the units and ranges, so a find word is good only as long as that store. The getters raise for
 * null before they read the word. PDFindWordGetFirstOffset also counts on MakeFindWord leaving at
 * least one range.
 */
#include "words/find/find_word.h"

#include <cstring>

#include "runtime/error.h"
#include "values/encoding/unicode.h"

namespace zolf {
namespace {

using words::OffsetRange;

const PDFindWord& Checked(const PDFindWord* word) {
  Require(word);
  return *word;
}

// The first range stays first; the others are listed newest first. A range that the added one
// starts in or right after grows before any that it ends in or right before, so the start of the
// first range, which a search reads, moves only when no range can take the added one at its end.
void AddRange(Vector<OffsetRange>& ranges, OffsetRange added) {
  // Adjoining ranges join too: 5-7 takes 8-9 here and becomes 5-9, and takes 3-4 in the second
  // loop and becomes 3-7.
  for (OffsetRange& range : ranges) {
    if (range.first <= added.first && added.first <= range.last + 1) {
      range.last = std::max(range.last, added.last);
      return;
    }
  }
  for (OffsetRange& range : ranges) {
    if (range.first <= added.last + 1 && added.last <= range.last) {
      range.first = std::min(range.first, added.first);
      return;
    }
  }
  // The test adds 0 or 1, so 5-6, then 20-21, then 40-41 are listed as 5-6, 40-41, 20-21.
  ranges.insert(ranges.begin() + !ranges.empty(), added);
}

uint16_t FlagsOf(const _t_PDWord& word, const PDFindWordInfo& info) {
  // These attributes keep their bits as find flags; the others are translated one by one.
  uint16_t flags =
      word.attributes & (kPDWordHasNonAlphanumeric | kPDWordHasLetter | kPDWordHasUpperCase |
                         kPDWordHasDigit | kPDWordBeforeSpace | kPDWordEndsLine);
  if (word.Has2(kPDWordHasOffsets)) flags |= kFindWordHasOffsets;
  if (word.Has2(kPDWordHasReplaced)) flags |= kFindWordHasReplaced;
  if (info.is_unconditional) flags |= kFindWordUnconditional;
  // A soft hyphen elsewhere in the word does not count: the last record decides.
  if (word.Has(kPDWordHasSoftHyphen) && word.records.back().type & kPDCharSoftHyphen) {
    flags |= kFindWordEndsInSoftHyphen;
  }
  if (word.Has3(kPDWordRightToLeft)) flags |= kFindWordRightToLeft;
  if (word.Has3(kPDWordEmbedded)) flags |= kFindWordEmbedded;
  return flags;
}

}  // namespace

bool PDFindWord::HasOffset(uint16_t offset) const {
  return std::ranges::any_of(ranges,
                             [&](OffsetRange r) { return r.first <= offset && offset <= r.last; });
}

PDFindWord MakeFindWord(const _t_PDWord& word, const PDFindWordInfo* given, bool swaps_bytes,
                        words::WordStore& store) {
  PDFindWordInfo info;
  // A shorter record overwrites just the leading fields: 16 bytes set is_unconditional but leave
  // both values at -1. A null or longer one leaves the defaults, which flag the word as
  // unconditional.
  if (given && given->size <= sizeof info)
    std::memcpy(static_cast<void*>(&info), given, given->size);

  Vector<OffsetRange> ranges;
  word.ForEachOffsetRange([&](OffsetRange range) { AddRange(ranges, range); });
  for (const OffsetRange range : word.dropped_offsets) AddRange(ranges, range);
  if (ranges.empty()) ranges.push_back(word.OffsetSpan());

  Vector<char16_t> units;
  // With swaps_bytes, a unit 0x0041 goes out as 0x4100.
  for (const char16_t unit : FromBigEndian(word.Text(kPDCharIgnorable))) {
    units.push_back(swaps_bytes ? SwapBytes(unit) : unit);
  }
  return {.text = store.Keep(units),
          .ranges = store.Keep(ranges),
          .flags = FlagsOf(word, info),
          .layer_node = info.layer_node,
          .value1 = info.value1,
          .value2 = info.value2,
          .object = info.object};
}

uint16_t PDFindWordGetLength(const PDFindWord* word) {
  return static_cast<uint16_t>(Checked(word).text.size());
}
const char16_t* PDFindWordGetText(const PDFindWord* word) { return Checked(word).text.data(); }
uint16_t PDFindWordGetFlags(const PDFindWord* word) { return Checked(word).flags; }
uint32_t PDFindWordGetOCId(const PDFindWord* word) { return Checked(word).layer_node; }
int32_t PDFindWordGetValue1(const PDFindWord* word) { return Checked(word).value1; }
int32_t PDFindWordGetValue2(const PDFindWord* word) { return Checked(word).value2; }
CosObj PDFindWordGetObject(const PDFindWord* word) { return Checked(word).object; }
uint16_t PDFindWordGetHandler(const PDFindWord* word) { return Checked(word).handler; }
uint16_t PDFindWordGetItem(const PDFindWord* word) { return Checked(word).item; }
uint16_t PDFindWordGetFirstOffset(const PDFindWord* word) { return Checked(word).ranges[0].first; }

uint16_t PDFindWordGetSpan(const PDFindWord* word, int16_t mode) {
  constexpr int kAllowedHoles = 4;
  Require(word);
  if (mode != -1) return 1;
  int lowest = UINT16_MAX, highest = 0, covered = 0;
  for (const OffsetRange range : word->ranges) {
    lowest = std::min<int>(lowest, range.first);
    highest = std::max<int>(highest, range.last);
    covered += range.last - range.first + 1;
  }
  // Holes are added up over the whole word: 3-5 and 8-9 cover 5 offsets in a width of 7, which is
  // returned, while 3-5 and 12-13 have a width of 11, above 5 + 4, and give 0.
  const int width = highest - lowest + 1;
  return static_cast<uint16_t>(width > covered + kAllowedHoles ? 0 : width);
}

}  // namespace zolf
