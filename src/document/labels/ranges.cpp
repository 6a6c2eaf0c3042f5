#include "document/labels/ranges.h"

#include <algorithm>

#include "document/document.h"
#include "document/security/access.h"
#include "document/trees/tree.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

CosDict LabelTree(PDDoc doc) {
  ReadAhead(doc, LinearizedReader::Part::kPageLabels);
  return doc->catalog.FindDict(atoms::PageLabels);
}

std::optional<LabelRange> ToRange(const std::optional<TreeEntry>& entry) {
  if (!entry || entry->key.AsInt() < 0) return std::nullopt;
  return LabelRange{*entry->key.AsInt(), Label::Read(entry->value), entry->value};
}

bool HasPage(PDDoc doc, int32_t page) { return page < PDDocGetNumPages(doc) && page >= 0; }

}  // namespace

std::optional<LabelRange> RangeHolding(PDDoc doc, int32_t page) {
  return ToRange(PDNumTreeFloor(LabelTree(doc), page));
}

std::optional<LabelRange> RangeFrom(PDDoc doc, int32_t page) {
  return ToRange(PDNumTreeCeiling(LabelTree(doc), page));
}

void PutLabelRange(PDDoc doc, const LabelRange& range) {
  const bool can_share = range.dict.IsIndirect() && range.dict.Doc() == doc->cos;
  PDNTreePutEntry(doc->catalog.EnsureDict(atoms::PageLabels, CosKind::kIndirect),
                  CosValue::Int(range.first), can_share ? range.dict : range.label.Write(doc->cos));
}

void RemoveLabelRange(PDDoc doc, int32_t first) {
  if (const CosDict tree = LabelTree(doc)) PDNTreeRemoveEntry(tree, first);
}

bool DropTrivialLabels(PDDoc doc) {
  const CosDict tree = LabelTree(doc);
  const CosArray pairs = tree.FindArray(atoms::Nums);
  if (!tree || tree.Has(atoms::Kids) || pairs.size() > 2) return false;
  if (pairs[0].AsInt() == 0 && Label::Read(pairs[1]) != Label()) return false;
  // A lone range that starts after the first page still gives its pages their labels, so it
  // stays, and the first page gets plain numbering of its own.
  if (pairs.size() == 2 && pairs[0].AsInt().value_or(0) > 0) {
    PutLabelRange(doc, {});
    return false;
  }
  doc->catalog.Remove(atoms::PageLabels);
  return true;
}

void StartRange(PDDoc doc, const LabelRange& range) {
  const std::optional<LabelRange> next = RangeFrom(doc, range.first + 1);
  if (next && range.IsContinuedBy(next->first, next->label)) RemoveLabelRange(doc, next->first);

  // Before the first range, pages show plain numbering. At the first page, the range that starts
  // there is the one to compare with.
  const std::optional<LabelRange> previous = RangeHolding(doc, std::max(range.first - 1, 0));
  if (previous.value_or(LabelRange()).IsContinuedBy(range.first, range.label)) {
    // The page shows that label already: through the range before it, whose entry here goes, or
    // through the range that starts here, which stays as it is.
    if (!previous || previous->first != range.first) RemoveLabelRange(doc, range.first);
  } else {
    if (!previous && range.first > 0) PutLabelRange(doc, {});
    PutLabelRange(doc, range);
  }
  DropTrivialLabels(doc);
  Broadcast(kPDDocPageLabelDidChange, doc, range.first,
            next ? next->first : PDDocGetNumPages(doc) - 1);
}

void EndRange(PDDoc doc, int32_t page) {
  StartRange(doc, {page, RangeHolding(doc, page - 1).value_or(LabelRange()).LabelAt(page), {}});
}

}  // namespace zolf

PDPageLabel PDDocGetPageLabel(PDDoc doc, int32_t page, int32_t* first, int32_t* last) {
  return Guard([&] {
    if (first) *first = kNoPage;
    if (last) *last = kNoPage;
    const auto range = HasPage(doc, page) ? RangeHolding(doc, page) : std::nullopt;
    if (!range) return kCosNullObj;
    const auto next = RangeFrom(doc, page + 1);
    if (first) *first = range->first;
    if (last) *last = (next ? next->first : PDDocGetNumPages(doc)) - 1;
    return range->dict.handle();
  });
}

void PDDocSetPageLabel(PDDoc doc, int32_t page, PDPageLabel label) {
  Guard([&] {
    if (!HasPage(doc, page)) return;
    RequireEditPermission(doc);
    Require(PDPageLabelIsValid(label));
    StartRange(doc, {page, Label::Read(label), label});
  });
}

void PDDocRemovePageLabel(PDDoc doc, int32_t page) {
  Guard([&] {
    if (!HasPage(doc, page)) return;
    RequireEditPermission(doc);
    if (LabelTree(doc)) EndRange(doc, page);
  });
}
