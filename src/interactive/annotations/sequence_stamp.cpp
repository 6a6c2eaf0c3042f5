/*
 * Draws an annotation's sequence number as a small boxed form and works out where the box stands
 * on the page. The forms are kept in a slot of the document under their number, so annotations
 * that share a number share a form. PDAnnotGetSequenceStamp places the box for an unrotated page,
 * and PDAnnotGetAppearanceDrawMatrix takes that result and turns it about the anchor to suit the
 * page's rotation.
 */
#include "interactive/annotations/sequence_stamp.h"

#include <cmath>

#include "document/document.h"
#include "document/pages/page.h"
#include "values/geometry/float_geometry.h"
#include "values/numbers/print.h"

namespace zolf {
namespace {

constexpr int kHeight = 12;
constexpr float kOneDigitWidth = 12;
constexpr float kWidthPerDigit = 10.125f;
constexpr float kMargin = 2;
constexpr float kNoteIconWidth = 18;
constexpr float kNoteIconHeight = 22;

struct StampForms {
  static constexpr Layer kLayer = Layer::kInteractive;

  HashMap<int32_t, CosStream> by_number;
};

// One digit gets a square box of 12; longer numbers grow by the digit, so 42 is 20.25 wide and 100
// is 30.375.
float StampWidth(int32_t number) {
  const size_t digits = PrintToString("%d", number).size();
  return digits == 1 ? kOneDigitWidth : kWidthPerDigit * digits;
}

CosDict NewStampResources(CosDoc doc) {
  const auto name = CosValue::Name;
  const CosDict font = CosDict::New(doc, {{atoms::BaseFont, name(atoms::Helvetica_Oblique)},
                                          {atoms::Name, name(atoms::F1)},
                                          {atoms::Subtype, name(atoms::Type1)},
                                          {atoms::Type, name(atoms::Font)}});
  return CosDict::New(doc,
                      {{atoms::ProcSet, CosArray::New(doc, {name(atoms::PDF), name(atoms::Text)})},
                       {atoms::Font, CosDict::New(doc, {{atoms::F1, font}})}});
}

CosStream NewStampForm(CosDoc doc, int32_t number) {
  const float width = StampWidth(number);
  const double identity[] = {1, 0, 0, 1, 0, 0};
  const double bbox[] = {0, 0, width, kHeight};
  // The box is inset by 1 on each side. For 42 the width of 20.25 rounds to 20, which gives the
  // rectangle 1 1 18 10.
  const String content = PrintToString(
      "0.5 w 1 g 0 G 1 1 %d %d re B 0 g 0 G BT /F1 %d Tf 1 0 0 1 0 0 Tm 2 1.8 Td (%d) Tj ET",
      static_cast<int>(std::lround(width)) - 2, kHeight - 2, kHeight, number);
  return CosStream::New(doc, std::string_view(content),
                        CosDict::New(doc, {{atoms::Type, CosValue::Name(atoms::XObject)},
                                           {atoms::Subtype, CosValue::Name(atoms::Form)},
                                           {atoms::Matrix, CosArray::NewNumbers(doc, identity)},
                                           {atoms::FormType, CosValue::Int(1)},
                                           {atoms::BBox, CosArray::NewNumbers(doc, bbox)},
                                           {atoms::Resources, NewStampResources(doc)}}));
}

// A rectangle whose top left is the annotation's top left as the page is shown.
KSFloatRect AnchorRect(PDPage page, CosDict annot) {
  KSFixedRect fixed_rect;
  PDAnnotGetRect(annot, &fixed_rect);
  const KSFloatRect r = KSFloatRectFromFixed(fixed_rect);
  // Such a note is measured as 18 by 22 from the top left of its /Rect, whatever size the /Rect
  // has.
  if (annot.HasName(atoms::Subtype, atoms::Text) && !annot.Has(atoms::AP))
    return {r.left, r.top - kNoteIconHeight, r.left + kNoteIconWidth, r.top};
  if (PDAnnotGetFlags(annot) & kPDAnnotNoRotate) return r;

  const PDRotate rotation = PDPageGetRotate(page);
  // Page rotation is clockwise, so at 90 the corner shown at the top left is the left bottom one,
  // at 180 the right bottom and at 270 the right top. The result has no size, because only its
  // left and top are used here.
  const float x = rotation == 180 || rotation == 270 ? r.right : r.left;
  const float y = rotation == 90 || rotation == 180 ? r.bottom : r.top;
  return {x, y, x, y};
}

}  // namespace

CosStream PDAnnotGetSequenceStamp(PDPage page, PDAnnot annot, KSFloatRect* annot_rect,
                                  KSFloatRect* stamp_rect) {
  const int32_t number = PDPageGetAnnotSequence(page, annot);
  // Both rectangles are left unset when there is no number, so a caller must test the form before
  // it reads them.
  if (number < 0) return {};
  *annot_rect = AnchorRect(page, annot);
  const float left = annot_rect->left + kMargin, top = annot_rect->top - kMargin;
  *stamp_rect = {left, top - kHeight, left + StampWidth(number), top};

  // Nothing refers to the form, so a save may have collected it.
  CosStream& form = page->doc->slots.Get<StampForms>().by_number[number];
  // A number met for the first time has a null entry too, so it takes the same path as a collected
  // form.
  if (!form) form = NewStampForm(page->doc->cos, number);
  return form;
}

CosStream PDAnnotGetAppearanceDrawMatrix(PDPage page, PDAnnot annot, KSFloatRect* stamp_rect,
                                         KSFloatMatrix* matrix) {
  *matrix = kFloatIdentity;
  KSFloatRect anchor, upright;
  const CosStream form = PDAnnotGetSequenceStamp(page, annot, &anchor, &upright);
  if (!form) return form;

  // The stamp turns about its anchor, so that it reads upright on the rotated page.
  KSFloatMatrix turn = KSFloatMatrixRotate(kFloatIdentity, PDPageGetRotate(page));
  // The anchor goes to the origin before the turn and back after it, which keeps it in place. The
  // final matrix also moves the form's own origin to the lower left of the upright box.
  turn = KSFloatMatrixPreTranslate(turn, -anchor.left, -anchor.top);
  turn = KSFloatMatrixTranslate(turn, anchor.left, anchor.top);
  *stamp_rect = KSFloatRectTransform(upright, turn);
  *matrix = KSFloatMatrixPreTranslate(turn, upright.left, upright.bottom);
  return form;
}

// Forms are made again when they are next asked for.
void PDAnnotPurgeSequenceStamps(PDDoc doc) { Checked(doc).slots.Erase<StampForms>(); }

}  // namespace zolf
