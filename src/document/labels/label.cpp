/*
 * Turns page label dictionaries into Label values and back for the public label functions.
 * Label::Read treats an invalid dictionary as an empty one, so the getters answer with defaults,
 * whereas PDPageLabelFromCosObj raises an error. New labels go through NewLabel, which checks the
 * permission and the style before Label::Write creates an object in the document.
 */
#include "document/labels/label.h"

#include <algorithm>

#include "document/document.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

bool IsStyle(KSAtom style) {
  return style == atoms::D || style == atoms::R || style == atoms::r || style == atoms::A ||
         style == atoms::a || style == atoms::None;
}

// Entries may be missing, but one that is present must be right: /St 0 makes the whole label
// invalid, its prefix included.
bool IsValidLabel(CosDict label) {
  const CosValue style = label.Get(atoms::S);
  return label.IsDict() &&
         (!label.Has(atoms::Type) || label.HasName(atoms::Type, atoms::PageLabel)) &&
         (!style || IsStyle(style.AsName().value_or(KSAtomNull))) &&
         (!label.Has(atoms::P) || label.Get(atoms::P).IsString()) &&
         (!label.Has(atoms::St) || label.FindInt(atoms::St) >= 1);
}

PDPageLabel NewLabel(PDDoc doc, const Label& label) {
  RequireEditPermission(&Checked(doc));
  // The start is not checked: Write leaves out a value below 1, and it reads back as 1.
  Require(IsStyle(label.style), kErrBadPagesRoot);
  return label.Write(doc->cos);
}

}  // namespace

Label Label::Read(CosValue value) {
  // A missing /S means no numeral, not the decimal style of a default Label.
  const CosDict dict = IsValidLabel(value) ? value : CosValue();
  return {dict.FindName(atoms::S).value_or(atoms::None),
          String(dict.FindString(atoms::P).value_or("")), dict.FindInt(atoms::St).value_or(1)};
}

CosDict Label::Write(CosDoc doc) const {
  const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
  if (style != atoms::None) {
    dict.PutName(atoms::S, style);
    // Read assumes 1 when /St is missing, so 1 need not be stored.
    if (start > 1) dict.PutInt(atoms::St, start);
  }
  if (!prefix.empty()) dict.PutString(atoms::P, prefix);
  return dict;
}

Label Label::After(int32_t pages) const {
  // The sum is made in 64 bits and then clamped: a start of 5 becomes 8 after 3 pages, and one
  // near INT32_MAX stops there instead of overflowing.
  const int64_t value = style == atoms::None ? start : int64_t{start} + pages;
  return {style, prefix, static_cast<int32_t>(std::clamp<int64_t>(value, 1, INT32_MAX))};
}

}  // namespace zolf

PDPageLabel PDPageLabelNew(PDDoc doc, KSAtom style, const char* prefix, int32_t prefix_length,
                           int32_t start) {
  return Guard([&] {
    return NewLabel(doc, {style, String(prefix ? CheckedBytes(prefix, prefix_length) : ""), start});
  });
}

PDPageLabel PDPageLabelNewKSText(PDDoc doc, KSAtom style, KSText prefix, int32_t start) {
  return Guard([&] {
    return NewLabel(
        doc, {style, prefix && !KSTextIsEmpty(prefix) ? PdfStringOf(prefix) : String(), start});
  });
}

KSBool PDPageLabelIsValid(PDPageLabel label) {
  return Guard([&] { return IsValidLabel(label); });
}

PDPageLabel PDPageLabelFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(IsValidLabel(obj), kErrBadPagesRoot);
    return obj;
  });
}

CosObj PDPageLabelGetCosObj(PDPageLabel label) {
  return PDPageLabelIsValid(label) ? label : kCosNullObj;
}

// Compares what the labels read as, so a missing /St equals /St 1. An invalid label equals
// nothing, not even itself.
KSBool PDPageLabelEqual(PDPageLabel a, PDPageLabel b) {
  return Guard(
      [&] { return IsValidLabel(a) && IsValidLabel(b) && Label::Read(a) == Label::Read(b); });
}

KSAtom PDPageLabelGetStyle(PDPageLabel label) {
  return Guard([&] { return Label::Read(label).style; });
}

int32_t PDPageLabelGetStart(PDPageLabel label) {
  return Guard([&] { return Label::Read(label).start; });
}

const char* PDPageLabelGetPrefix(PDPageLabel label, int32_t* length) {
  return Guard([&] {
    // Looks in the dictionary because the prefix in a Label is a copy that would be gone on
    // return. An empty prefix gives null and a length of 0.
    const std::string_view prefix =
        CosDict(PDPageLabelGetCosObj(label)).FindString(atoms::P).value_or("");
    if (length) *length = static_cast<int32_t>(prefix.size());
    return prefix.empty() ? nullptr : prefix.data();
  });
}

void PDPageLabelGetPrefixKSText(PDPageLabel label, KSText prefix) {
  Guard([&] { KSTextCopy(prefix, TextFromPdfString(Label::Read(label).prefix).get()); });
}
