// Redact annotations: made from region descriptions, read back into them, and found on pages.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "cos/objects/views.h"
#include "marking/redaction/names.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/redaction.h"

namespace zolf {
namespace {

using redaction::names::OverlayText;
using redaction::names::Redact;

// ISO 32000-1, 12.5.6.10 keeps the corners of a quadrilateral in this order: bottom-left,
// bottom-right, top-left, top-right, each as h then v.
CosArray QuadPointsArray(CosDoc doc, std::span<const KSFixedQuad> quads) {
  // Eight numbers to a quad, so two quads give 16. RedactGetAnnotParams reads the corners back in
  // this same order, and the two must change together.
  const CosArray array(CosNewArray(doc, false, static_cast<int32_t>(quads.size() * 8)));
  for (const KSFixedQuad& q : quads) {
    for (const KSFixedPoint& p : {q.bl, q.br, q.tl, q.tr}) {
      array.Append(CosNewFixed(doc, false, p.h));
      array.Append(CosNewFixed(doc, false, p.v));
    }
  }
  return array;
}

// One number for gray, three for RGB, four for CMYK; none for any other space.
std::optional<CosArray> ColorArray(CosDoc doc, const RedactColorValue& color) {
  const int count = color.space == kRedactColorGray   ? 1
                    : color.space == kRedactColorRGB  ? 3
                    : color.space == kRedactColorCMYK ? 4
                                                      : 0;
  // Callers treat the empty result differently: RedactCreateAnnots writes no /IC, while
  // RedactSetAnnotParams writes a null over the old one.
  if (count == 0) return std::nullopt;
  const CosArray array(CosNewArray(doc, false, count));
  for (int i = 0; i < count; ++i) array.Append(CosNewFixed(doc, false, color.value[i]));
  return array;
}

CosValue TextString(CosDoc doc, KSText text) {
  int32_t length = 0;
  char* bytes = KSTextGetPDTextCopy(text, &length);
  // The length is passed along because text in UTF-16 can hold zero bytes, which would otherwise
  // seem to end the string.
  const CosObj string = CosNewString(doc, false, bytes, length);
  KSfree(bytes);
  return string;
}

bool IsRedactAnnot(PDAnnot annot) {
  return PDAnnotIsValid(annot) && PDAnnotGetSubtype(annot) == Redact();
}

std::optional<PDDoc> DocOf(PDAnnot annot) {
  const CosDoc cos = CosObjGetDoc(annot);
  if (!cos) return std::nullopt;
  PDDoc doc = nullptr;
  // A Cos document need not lead to a PDDoc; a raise here becomes an empty result, which callers
  // answer with -1 or false.
  if (Try([&] { doc = PDDocFromCosDoc(cos); }) != kNoError) return std::nullopt;
  return doc;
}

// A record too short for the fields that redaction reads and writes is refused: its declared
// size is all of it that the caller owns.
constexpr uint32_t kLeastDescSize = offsetof(RedactRegionDesc, overlayText) + sizeof(KSText);

bool IsUsableDesc(const RedactRegionDesc* desc) { return desc && desc->size >= kLeastDescSize; }

// The two notices must bracket the change, so that listeners can see the old value at the first
// and the new one at the second.
void PutWithNotice(PDAnnot annot, KSAtom key, CosValue value) {
  PDAnnotNotifyWillChange(annot, key);
  CosDict(annot).Put(key, value);
  PDAnnotNotifyDidChange(annot, key, kNoError);
}

}  // namespace
}  // namespace zolf

using namespace zolf;

// Tries the annotation's own /P entry first, then goes through the pages in order. Pages count
// from 0; -1 means that the annotation is invalid, has no document or was found on no page.
int32_t RedactGetAnnotPage(PDAnnot annot, PDDoc doc) {
  return Guard([&]() -> int32_t {
    if (!PDAnnotIsValid(annot)) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return -1;
    }
    if (!doc) {
      const auto found = DocOf(annot);
      if (!found) return -1;
      doc = *found;
    }
    const CosDict page = CosDict(annot).FindDict(atoms::P);
    if (page.IsDict()) {
      int32_t number = -1;
      // /P may be absent or lead to no page; a raise or a negative number just moves on to the
      // slower search.
      if (Try([&] { number = PDPageNumFromCosObj(page); }) == kNoError && number >= 0) {
        return number;
      }
    }
    const int32_t count = PDDocGetNumPages(doc);
    for (int32_t i = 0; i < count; ++i) {
      const PDPage candidate = PDDocAcquirePage(doc, i);
      int32_t index = -1;
      // Caught so that the page is released before the error goes on. The error ends the search;
      // the page is not merely skipped.
      const KSErrorCode error = Try([&] { index = PDPageGetAnnotIndex(candidate, annot); });
      PDPageRelease(candidate);
      RaiseIfError(error);
      if (index >= 0) return i;
    }
    return -1;
  });
}

PDAnnot RedactCreateAnnots(PDDoc doc, RedactRegionDesc* desc) {
  return Guard([&] {
    Require(doc && IsUsableDesc(desc) && desc->page >= 0 && desc->quads && desc->numQuads != 0);
    Require(desc->page < PDDocGetNumPages(doc));
    const PDPage page = PDDocAcquirePage(doc, desc->page);
    PDAnnot annot = kCosNullObj;
    const KSErrorCode error = Try([&] {
      const std::span quads(desc->quads, desc->numQuads);
      // Starts inside out so that the first corner replaces all four edges, which the check for at
      // least one quad guarantees. Quads reaching from 100 to 200 and from 150 to 300 across give
      // a left of 100 and a right of 300.
      KSFixedRect rect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
      for (const KSFixedQuad& q : quads) {
        for (const KSFixedPoint& p : {q.tl, q.tr, q.bl, q.br}) {
          rect.left = std::min(rect.left, p.h);
          rect.right = std::max(rect.right, p.h);
          rect.bottom = std::min(rect.bottom, p.v);
          rect.top = std::max(rect.top, p.v);
        }
      }
      const CosDoc cos = PDDocGetCosDoc(doc);
      // Made before the annotation, so that a failure here leaves no annotation behind.
      const CosArray points = QuadPointsArray(cos, quads);
      annot = PDPageCreateAnnot(page, Redact(), &rect);
      // The invalid object goes back to the caller as it is, and nothing is added to the page.
      if (!PDAnnotIsValid(annot)) return;
      const CosDict dict(annot);
      dict.Put(atoms::QuadPoints, points);
      if (desc->color) {
        if (const auto color = ColorArray(cos, *desc->color)) dict.Put(atoms::IC, *color);
      }
      if (desc->overlayText) dict.Put(OverlayText(), TextString(cos, desc->overlayText));
      // Added last, with its entries complete, so that the page does not list a half-made
      // annotation.
      PDPageAddAnnot(page, -2, annot);
    });
    PDPageRelease(page);
    RaiseIfError(error);
    return annot;
  });
}

// Fills `desc` with newly allocated quads, colour and text. Nothing here keeps hold of them, so
// they pass to the caller. Pointers that `desc` held before are overwritten, not freed; when the
// answer is false, `desc` is untouched.
KSBool RedactGetAnnotParams(PDAnnot annot, RedactRegionDesc* desc) {
  return Guard([&]() -> KSBool {
    if (!IsUsableDesc(desc) || !IsRedactAnnot(annot) || !DocOf(annot)) return false;
    // Found before anything is allocated, so that a page that cannot be read leaks nothing.
    const int32_t page = RedactGetAnnotPage(annot, nullptr);
    const CosDict dict(annot);
    const CosArray quad_points = dict.FindArray(atoms::QuadPoints);
    // Whole quads only: 20 numbers give 2 quads and the last 4 are ignored. Fewer than 8 give 0,
    // yet the block still has room for one quad, which is then made from the annotation's
    // rectangle.
    const uint32_t count = quad_points.size() >= 8 ? quad_points.size() / 8 : 0;
    auto* quads = static_cast<KSFixedQuad*>(KSmalloc(sizeof(KSFixedQuad) * std::max(count, 1u)));
    Require(quads != nullptr, kErrNoMemory);
    const auto number = [&](int32_t i) {
      // An entry that is no number reads as 0 instead of failing the call.
      return KSDoubleToFixed(quad_points.Get(i).AsNumber().value_or(0));
    };
    for (uint32_t q = 0; q < count; ++q) {
      KSFixedPoint* corners[4] = {&quads[q].bl, &quads[q].br, &quads[q].tl, &quads[q].tr};
      for (int c = 0; c < 4; ++c) {
        corners[c]->h = number(8 * q + 2 * c);
        corners[c]->v = number(8 * q + 2 * c + 1);
      }
    }
    if (count == 0) {
      KSFixedRect rect;
      PDAnnotGetRect(annot, &rect);
      KSFixedRectNormalize(rect);
      quads[0] = {{rect.left, rect.top},
                  {rect.right, rect.top},
                  {rect.left, rect.bottom},
                  {rect.right, rect.bottom}};
    }
    RedactColorValue* color = nullptr;
    if (const CosArray ic = dict.FindArray(atoms::IC); ic.size() > 0) {
      color = static_cast<RedactColorValue*>(KSmalloc(sizeof(RedactColorValue)));
      // Nothing else refers to `quads` yet, so it has to be freed before the raise.
      if (!color) {
        KSfree(quads);
        Raise(kErrNoMemory);
      }
      *color = {};
      const int32_t size = ic.size();
      // The length alone decides the space: 1 or 2 numbers are gray, taken from the first, 3 are
      // RGB, and 4 or more are CMYK, taken from the first four.
      const int used = size < 3 ? 1 : size == 3 ? 3 : 4;
      color->space = size < 3 ? kRedactColorGray : size == 3 ? kRedactColorRGB : kRedactColorCMYK;
      for (int i = 0; i < used; ++i) {
        color->value[i] = KSDoubleToFixed(ic.Get(i).AsNumber().value_or(0));
      }
    }
    KSText text = nullptr;
    if (const auto string = dict.FindString(OverlayText())) {
      text = KSTextNew();
      KSTextSetSizedPDText(text, string->data(), static_cast<int32_t>(string->size()));
    }
    const uint32_t size = desc->size;
    // Clears no more than the caller's record holds and no more than this struct covers, so a
    // shorter record is not overrun and a longer one keeps its tail. The clearing wipes `size`
    // too, hence the saved copy.
    std::memset(desc, 0, std::min<uint32_t>(size, sizeof(RedactRegionDesc)));
    desc->size = size;
    desc->page = page;
    desc->quads = quads;
    desc->numQuads = std::max(count, 1u);
    desc->color = color;
    desc->overlayText = text;
    return true;
  });
}

// A null pointer or a count of 0 in `desc` means no change: the matching entry of the annotation
// stays as it is.
KSBool RedactSetAnnotParams(PDAnnot annot, RedactRegionDesc* desc) {
  return Guard([&]() -> KSBool {
    if (!IsUsableDesc(desc) || !IsRedactAnnot(annot)) return false;
    const CosDoc cos = CosObjGetDoc(annot);
    if (!cos) return false;
    // A different page is only reported; the annotation is not moved, and the other fields are
    // still written.
    if (desc->page != RedactGetAnnotPage(annot, nullptr)) {
      KSAssertFailed(__FILE__, __LINE__, "desc->page == RedactGetAnnotPage(annot)");
    }
    if (desc->quads && desc->numQuads) {
      // The count of numbers must fit the array's 32-bit length, so at most 268435455 quads pass.
      // Multiplying in 64 bits keeps the product from wrapping before the test.
      Require(uint64_t{desc->numQuads} * 8 <= INT32_MAX, kErrNumberOutOfRange);
      PutWithNotice(annot, atoms::QuadPoints,
                    QuadPointsArray(cos, std::span(desc->quads, desc->numQuads)));
    }
    if (desc->color) {
      const auto color = ColorArray(cos, *desc->color);
      // In PDF a null value counts as a missing entry, so a space that /IC cannot express removes
      // the colour, while a null `color` pointer leaves the old one alone.
      PutWithNotice(annot, atoms::IC, color ? CosValue(*color) : CosValue(CosNewNull()));
    }
    if (desc->overlayText) {
      PutWithNotice(annot, OverlayText(), TextString(cos, desc->overlayText));
    }
    return true;
  });
}
