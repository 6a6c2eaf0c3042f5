// A document's label ranges, which live in the number tree /PageLabels.
#pragma once

#include <cstdint>
#include <optional>

#include "document/labels/label.h"

namespace zolf {

struct LabelRange {
  Label LabelAt(int32_t page) const { return label.After(page - first); }
  // Whether a range with `other` at `page` would show what this one shows there anyway.
  bool IsContinuedBy(int32_t page, const Label& other) const {
    return label.IsSameSeries(other) && (other.style == atoms::None || LabelAt(page) == other);
  }

  int32_t first = 0;
  Label label;
  CosDict dict;  // null for a label that is not in the document yet
};

// The range that holds a page, and the first that starts at or after it.
std::optional<LabelRange> RangeHolding(PDDoc doc, int32_t page);
std::optional<LabelRange> RangeFrom(PDDoc doc, int32_t page);

// These change one entry of the tree. Putting makes the tree if there is none.
void PutLabelRange(PDDoc doc, const LabelRange& range);
void RemoveLabelRange(PDDoc doc, int32_t first);
// Takes the tree out of the catalog if it says no more than plain numbering, and gives the first
// page plain numbering where the tree holds one range that starts after it. Returns whether it
// took the tree out.
bool DropTrivialLabels(PDDoc doc);

// These set and end a range as a host does, joining ranges that continue each other, and tell
// of the change. Ending the range that starts at `page` continues the one before it.
void StartRange(PDDoc doc, const LabelRange& range);
void EndRange(PDDoc doc, int32_t page);

// These make the labels follow their pages, and are called after the change. They need no
// permission, and leave labels that cannot be read as they are.
void UpdateLabelsAfterInsertion(PDDoc doc, int32_t after, int32_t count);
void UpdateLabelsAfterDeletion(PDDoc doc, int32_t first, int32_t count);
void UpdateLabelsAfterMove(PDDoc doc, int32_t from, int32_t to);

}  // namespace zolf
