// The record behind a PDTextSelect: one for each page of a selection.
#pragma once

#include <memory>

#include "words/finder.h"
#include "zolf/text_select.h"

namespace zolf::words {

// Selections and find sessions start alike, since one table entry gives the document of either.
struct OfDocument : KSAlloc {
  explicit OfDocument(PDDoc owner) : doc(owner) {}

  const PDDoc doc;
};

// The selected records of one word. The word at which a range ends may have none.
struct WordPart {
  int32_t word;
  uint32_t first, end;
  bool is_whole;
};

// Whether the word lies in part in the area: a rotated word's own quadrilaterals must meet it, any
// other word's bounds. A selection of an area takes the words that do.
bool WordMeetsArea(const _t_PDWord& word, const KSFixedRect& area);

// What any rectangle extends.
inline constexpr KSFixedRect kNoBounds = {INT32_MAX - 1, -INT32_MAX, -INT32_MAX, INT32_MAX - 1};

}  // namespace zolf::words

struct _t_PDTextSelect : zolf::words::OfDocument {
  _t_PDTextSelect(PDPage selected_page, bool reads_unicode);
  ~_t_PDTextSelect();

  // Null while the document's finder is busy with another version.
  PDWordFinder Finder() const;
  // It follows its page when pages move; -1 once the page is deleted.
  int32_t PageNumber() const;
  // The record to enumerate after this one, or null.
  PDTextSelect Following() const { return stands_alone ? nullptr : next.get(); }
  // In the order of the ranges, which may overlap.
  void ForEachPart(const zolf::HeldWords& words,
                   zolf::FunctionRef<void(zolf::words::WordPart)> visit) const;

  const zolf::CosDict page;
  const bool unicode;
  int16_t version = kPDWordFinderDefaultVersion;
  bool stands_alone = false;
  zolf::Vector<PDTextSelectRange> ranges;
  KSFixedRect bounds = zolf::words::kNoBounds;  // once they are known
  std::unique_ptr<_t_PDTextSelect> next;
};

namespace zolf {

using TextSelectPtr = std::unique_ptr<_t_PDTextSelect>;

// Function-table entries. A selection may be null unless it is changed.
PDDoc PDTextSelectGetDoc(const words::OfDocument* selection_or_session);
PDTextSelect PDTextSelectGetNext(PDTextSelect selection);
int16_t PDTextSelectGetAlgVersion(PDTextSelect selection);
// Whether enumerations go on to the further pages.
void PDTextSelectSetFollowChain(PDTextSelect selection, KSBool follow);
PDTextSelect PDTextSelectFindPage(PDTextSelect selection, int32_t page);
// Consumes the source, unless its first page is gone.
void PDTextSelectMerge(PDTextSelect destination, PDTextSelect source);
// The first page's quadrilaterals, with neighbours merged. The caller frees the array. Never
// raises.
int32_t PDTextSelectGetQuads(PDTextSelect selection, KSBool sorts, KSFixedQuad** quads);
// The words that hold the offsets. A null finder stands for the document's own.
PDTextSelect PDTextSelectFromCharOffsets(PDPage page, PDWordFinder finder, const uint16_t* offsets,
                                         int32_t count);

}  // namespace zolf
