// The entries that any annotation may have: flags, rectangle, colour, title and dates.
#include "interactive/annotations/properties.h"

#include "cos/objects/utilities.h"
#include "document/text_strings.h"
#include "interactive/annotations/annot.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/color_value.h"
#include "values/geometry/fixed_geometry.h"
#include "values/time/pdf_date.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr PDColorValue kNoteYellow = {kPDDeviceRGB, {kKSFixedOne, kKSFixedOne, 39321}};
constexpr PDColorValue kBlack = {kPDDeviceRGB, {}};
constexpr size_t kDateLength = 63;

PDColorValue DefaultColor(CosDict markup) {
  const CosValue subtype = markup.Get(atoms::Subtype);
  return subtype.IsName(atoms::Text) || subtype.IsName(atoms::Popup) ? kNoteYellow : kBlack;
}

// As RGB. The number of components tells the space (ISO 32000-1, Table 164).
std::optional<PDColorValue> ReadColor(CosDict markup) {
  const CosArray array = markup.FindArray(atoms::C);
  // Sizes 1 and 4 are read as they are. Any other, such as 0 or 2, is tried as three numbers, and
  // ReadNumbers decides whether that is a colour.
  const int32_t count = array.size() == 1 || array.size() == 4 ? array.size() : 3;
  double components[4];
  if (!array.ReadNumbers(std::span(components, count))) return std::nullopt;

  PDColorValue color = {};
  color.space = count == 1 ? kPDDeviceGray : count == 3 ? kPDDeviceRGB : kPDDeviceCMYK;
  for (int32_t i = 0; i < count; ++i) color.value[i] = KSDoubleToFixed(components[i]);
  PDColorValueConvert(color, kPDDeviceRGB);
  return color;
}

void SetColor(CosDict markup, const PDColorValue& color) {
  // Colours within the tolerance count as equal, so setting nearly the colour that is there writes
  // nothing and announces nothing.
  const auto matches = [&](const PDColorValue& other) {
    return PDColorValueNearlyEqual(color, other, kColorTolerance);
  };
  const std::optional<PDColorValue> current = ReadColor(markup);
  // The default colour is stored as no entry. Setting black on a highlight with /C [1 0 0] removes
  // the entry, and PDAnnotGetColor then gives black and returns false.
  if (matches(DefaultColor(markup))) {
    // An entry that cannot be read goes too, or other readers would still find it. An empty one
    // reads as no entry at all, and stays.
    const CosValue entry = markup.Get(atoms::C);
    const bool empty = entry.IsArray() && CosArray(entry).size() == 0;
    if (entry && !empty) ChangeAnnot(markup, atoms::C, [&] { markup.Remove(atoms::C); });
  } else if (!current || !matches(*current)) {
    // A new array, since other annotations may share the old one.
    const double rgb[] = {KSFixedToDouble(color.value[0]), KSFixedToDouble(color.value[1]),
                          KSFixedToDouble(color.value[2])};
    ChangeAnnot(markup, atoms::C,
                [&] { markup.Put(atoms::C, CosArray::NewNumbers(markup.Doc(), rgb)); });
  }
}

std::string_view TitleOf(PDAnnot annot) {
  return CosDict(PDAnnotGetMarkupAnnot(annot)).FindString(atoms::T).value_or("");
}

void SetTitle(PDAnnot annot, std::string_view bytes) {
  const CosDict markup = PDAnnotGetMarkupAnnot(annot);
  ChangeAnnot(markup, atoms::T, [&] {
    // An empty title is written as null, which in a PDF dictionary means the same as no entry.
    markup.Put(atoms::T, bytes.empty() ? CosValue() : CosValue::NewString(markup.Doc(), bytes));
  });
}

bool GetDate(PDAnnot annot, KSAtom key, KSTimeRec* time) {
  const CosValue date = CosDict(PDAnnotGetMarkupAnnot(annot)).Get(key);
  // Checked before the missing date is, so a null time is an error even when there is nothing to
  // read.
  Require(time);
  if (!date) return false;
  Require(date.IsString(), kErrBadAnnotation);
  // The parser takes a terminated string, which a view of the bytes does not promise, so it gets a
  // copy of at most kDateLength bytes.
  return PDDateStringToTimeRec(String(date.AsString()->substr(0, kDateLength)).c_str(), time);
}

}  // namespace

}  // namespace zolf

KSAtom PDAnnotGetHighlightMode(PDAnnot annot) {
  return Guard([&] {
    const CosDict dict = PDAnnotValidate(annot);
    // /H wins if it is present at all. If it is there but is not a name, the result is I, without
    // a look at InvisibleRect.
    return dict.FindName(dict.Has(atoms::H) ? atoms::H : atoms::InvisibleRect).value_or(atoms::I);
  });
}

void PDAnnotSetHighlightMode(PDAnnot annot, KSAtom mode) {
  Guard([&] {
    ChangeAnnot(annot, atoms::H, [&] {
      CosDict(annot).PutName(atoms::H, mode);
      CosDict(annot).Remove(atoms::InvisibleRect);
    });
  });
}

KSBool PDAnnotGetCreationDate(PDAnnot annot, KSTimeRec* time) {
  return Guard([&] { return GetDate(annot, atoms::CreationDate, time); });
}

void PDAnnotSetDateKey(PDAnnot annot, const KSTimeRec* time, KSAtom key) {
  Guard([&] {
    const CosDict markup = PDAnnotGetMarkupAnnot(annot);
    // Announced under the key itself, since a new CreationDate has to move the annotation among
    // its parent's replies. A null time clears the entry.
    ChangeAnnot(markup, key, [&] {
      markup.Put(
          key, time ? CosValue::NewString(markup.Doc(), PDTimeRecToDateString(*time)) : CosValue());
    });
  });
}

uint32_t PDAnnotGetFlags(PDAnnot annot) {
  return Guard([&] {
    // The flags are stored as a signed number. 0x80000000 is written as -2147483648, and the cast
    // gives the same bits back.
    return static_cast<uint32_t>(PDAnnotValidate(annot).FindInt64(atoms::F).value_or(0));
  });
}

void PDAnnotSetFlags(PDAnnot annot, uint32_t flags) {
  Guard([&] {
    const CosDict dict = PDAnnotValidate(annot);
    // No flags are stored as no entry, which PDAnnotGetFlags reads as 0.
    const CosValue value = flags ? CosValue::Int(static_cast<int32_t>(flags)) : CosValue();
    ChangeAnnot(annot, atoms::F, [&] { dict.Put(atoms::F, value); });
  });
}

void PDAnnotGetRect(PDAnnot annot, KSFixedRect* rect) {
  Guard([&] {
    const CosDict dict = PDAnnotValidate(annot);
    Require(rect);
    CosDictGetRect(dict, atoms::Rect, rect);
    // /Rect may name any two opposite corners, so callers could otherwise see a left edge beyond
    // the right one.
    KSFixedRectNormalize(*rect);
  });
}

void PDAnnotSetRect(PDAnnot annot, const KSFixedRect* rect) {
  Guard([&] {
    const CosDict dict = PDAnnotValidate(annot);
    Require(rect);
    ChangeAnnot(annot, atoms::Rect,
                [&] { CosDictPutFixedRect(dict.Doc(), dict, atoms::Rect, *rect); });
  });
}

KSBool PDAnnotGetColor(PDAnnot annot, PDColorValue* color) {
  return Guard([&] {
    const CosDict markup = PDAnnotGetMarkupAnnot(annot);
    Require(color);
    // The caller gets a colour either way, and the result tells whether it is the annotation's own
    // or the default.
    const std::optional<PDColorValue> own = ReadColor(markup);
    *color = own.value_or(DefaultColor(markup));
    return own.has_value();
  });
}

void PDAnnotSetColor(PDAnnot annot, const PDColorValue* color) {
  Guard([&] {
    const CosDict markup = PDAnnotGetMarkupAnnot(annot);
    Require(color);
    // SetColor compares the components as RGB and writes exactly three, so a colour in another
    // space would be stored wrongly.
    Require(color->space == kPDDeviceRGB, kErrBadAnnotationColor);
    SetColor(markup, *color);
  });
}

int32_t PDAnnotGetTitle(PDAnnot annot, char* buffer, int32_t buffer_size) {
  return Guard([&] { return CopyOut(TitleOf(annot), buffer, buffer_size); });
}

void PDAnnotGetTitleKSText(PDAnnot annot, KSText title) {
  Guard([&] { KSTextCopy(title, TextFromPdfString(TitleOf(annot)).get()); });
}

void PDAnnotSetTitle(PDAnnot annot, const char* bytes, int32_t length) {
  // A negative length would become a huge size in the string_view, so it counts as empty, and
  // removes the title as a null pointer does.
  Guard([&] { SetTitle(annot, bytes && length > 0 ? std::string_view(bytes, length) : ""); });
}

void PDAnnotSetTitleKSText(PDAnnot annot, KSText title) {
  Guard([&] { SetTitle(annot, title && !KSTextIsEmpty(title) ? PdfStringOf(title) : String()); });
}

KSBool PDAnnotGetDate(PDAnnot annot, KSTimeRec* time) {
  return Guard([&] { return GetDate(annot, atoms::M, time); });
}

void PDAnnotSetDate(PDAnnot annot, const KSTimeRec* time) {
  Guard([&] { PDAnnotSetDateKey(annot, time, atoms::M); });
}
