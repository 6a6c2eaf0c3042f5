/*
 * Builds, reads and resolves destinations: arrays of a target, the name of a fit and that fit's
 * arguments. View destinations, whose target is a page, and structure destinations, whose target
 * is a structure element, differ in that first element and share AppendFit for writing and ReadFit
 * for reading. In both directions kUnspecified in the interface stands for a null coordinate or
 * zoom in the array. A destination may also be just a name, which PDViewDestResolve must turn into
 * an array before PDViewDestGetAttr can read it.
 */
#include "document/destinations.h"

#include <algorithm>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/hooks.h"
#include "document/pages/geometry.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/trees.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr KSFixed kUnspecified = kPDViewDestUnspecified;
constexpr KSFixedRect kUnspecifiedRect = {kUnspecified, kUnspecified, kUnspecified, kUnspecified};

// Coordinates are stored as whole numbers; only the zoom keeps its fraction.
CosValue Rounded(KSFixed value) { return CosValue::Int(KSFixedRoundToInt(value)); }

// Null in a destination tells the viewer to keep its present value.
CosValue Coordinate(KSFixed value) { return value == kUnspecified ? CosValue() : Rounded(value); }

// The corner of a rectangle that is at the top left when its page is shown.
KSFixedPoint TopLeft(const KSFixedRect& rect, PDRotate rotation) {
  // Sorting the edges first makes a rectangle with swapped sides give the same corner. If all four
  // are kUnspecified, so is the corner.
  const auto [left, right] = std::minmax(rect.left, rect.right);
  const auto [bottom, top] = std::minmax(rect.bottom, rect.top);
  switch (rotation) {
    case 0:
      return {left, top};
    // Turned clockwise by 90 degrees, the page shows its bottom left corner at the top left: for
    // left 10, bottom 20, right 110 and top 220 the result is (10, 20).
    case 90:
      return {left, bottom};
    case 180:
      return {right, bottom};
    case 270:
      return {right, top};
    default:
      return {0, 0};
  }
}

void AppendFit(CosArray dest, PDRotate rotation, KSAtom fit, const KSFixedRect* given,
               KSFixed zoom) {
  const KSFixedRect rect = given ? *given : kUnspecifiedRect;
  const KSFixedPoint corner = TopLeft(rect, rotation);
  const bool sideways = rotation % 180 != 0;
  // The name is written only by the case that is chosen, so an unknown fit raises before anything
  // is appended here.
  const auto append = [&](std::initializer_list<CosValue> arguments) {
    dest.Append(CosValue::Name(fit));
    for (const CosValue argument : arguments) dest.Append(argument);
  };
  switch (fit) {
    case atoms::XYZ:
      return append({Coordinate(corner.h), Coordinate(corner.v),
                     zoom == kUnspecified ? CosValue() : CosValue::Real(KSFixedToDouble(zoom))});
    case atoms::Fit:
    case atoms::FitB:
      return append({});
    case atoms::FitH:
    case atoms::FitBH:
      // When the page is shown on its side, up and down run along its x axis. At 90 degrees the
      // corner (10, 20) therefore gives 10 for FitH and 20 for FitV.
      return append({Coordinate(sideways ? corner.h : corner.v)});
    case atoms::FitV:
    case atoms::FitBV:
      return append({Coordinate(sideways ? corner.v : corner.h)});
    case atoms::FitR:
      // FitR takes the edges as given, without the corner. The order is left, bottom, right, top,
      // and ReadRect relies on it.
      return append(
          {Rounded(rect.left), Rounded(rect.bottom), Rounded(rect.right), Rounded(rect.top)});
    default:
      Raise(kErrBadAction);
  }
}

CosArray CheckedArray(CosValue dest) {
  Require(dest.IsArray(), kErrBadAction);
  return dest;
}

KSFixed ReadArgument(CosArray dest, int32_t index) {
  // Elements 0 and 1 are the target and the fit, so the arguments start at 2.
  const CosValue value = dest[2 + index];
  return value ? CosNumberToFixedSaturating(value) : kUnspecified;
}

KSFixedRect ReadRect(CosArray dest, KSAtom fit) {
  // Edges that the fit does not store stay unspecified: XYZ fills only left and top, and FitH only
  // top.
  KSFixedRect rect = kUnspecifiedRect;
  switch (fit) {
    case atoms::XYZ:
      rect.left = ReadArgument(dest, 0);
      rect.top = ReadArgument(dest, 1);
      break;
    case atoms::FitH:
    case atoms::FitBH:
      rect.top = ReadArgument(dest, 0);
      break;
    case atoms::FitV:
    case atoms::FitBV:
      rect.left = ReadArgument(dest, 0);
      break;
    case atoms::FitR:
      rect = {.left = ReadArgument(dest, 0),
              .top = ReadArgument(dest, 3),
              .right = ReadArgument(dest, 2),
              .bottom = ReadArgument(dest, 1)};
      // A file may hold the two edges the wrong way round: bottom 700 and top 100 come back as top
      // 700 and bottom 100.
      if (rect.top < rect.bottom) std::swap(rect.top, rect.bottom);
      break;
    default:
      // Fit and FitB have no arguments. An unknown name ends here too, so reading accepts what
      // AppendFit would refuse.
      break;
  }
  return rect;
}

// A caller that asks for no rectangle keeps its own zoom unless the destination holds one.
void ReadFit(CosArray dest, KSAtom* fit_out, KSFixedRect* rect, KSFixed* zoom) {
  // A destination whose second element is not a name is read as FitR, with its next four elements
  // as the rectangle.
  const KSAtom fit = dest[1].AsName().value_or(atoms::FitR);
  if (fit_out) *fit_out = fit;
  if (rect) {
    *rect = ReadRect(dest, fit);
    if (zoom) *zoom = kUnspecified;
  }
  // Element 4 is argument 2 of XYZ, the zoom. This comes after the reset above, so a stored zoom
  // wins over it.
  if (zoom && fit == atoms::XYZ && dest[4]) *zoom = ReadArgument(dest, 2);
}

CosValue FindNamedDest(PDDoc doc, CosValue name) {
  // Comes first because the lookups below need objects that a linearized file may deliver late.
  ReadAhead(doc, LinearizedReader::Part::kDestinations);
  // Names are looked up in the catalog's Dests dictionary, strings in the name tree. The caller
  // must pass one of the two, since the string is taken without a test.
  if (const auto key = name.AsCosName()) return doc->catalog.FindDict(atoms::Dests).Get(*key);
  const std::string_view key = *name.AsString();
  CosValue found;
  const KSErrorCode error = Try([&] {
    found = PDNameTreeLookup(PDDocGetNameTree(doc, atoms::Dests), key.data(),
                             static_cast<int32_t>(key.size()));
  });
  // Only an error that IsPassingError picks out reaches the caller. After any other, the name
  // counts as not found and the result is null.
  if (IsPassingError(error)) Raise(error);
  return found;
}

}  // namespace

int32_t PDViewDestGetPageNumInDoc(PDViewDest dest, PDDoc doc) {
  int32_t number;
  PDViewDestGetAttr(dest, &number, nullptr, nullptr, nullptr);
  // An array can hold any integer as its page, so the number is checked against this document:
  // with 10 pages, 0 to 9 pass and 10 gives kNoPage.
  return number >= 0 && number < PDDocGetNumPages(doc) ? number : kNoPage;
}

CosObj PDStructDestCreate(PDDoc doc, CosObj element, KSAtom fit, const KSFixedRect* rect,
                          KSFixed zoom) {
  RequireEditPermission(&Checked(doc));
  const CosDict dict = element;
  Require(dict, kErrBadAction);
  const CosArray dest = CosArray::New(doc->cos);
  const std::optional<std::string_view> id = dict.FindString(atoms::ID);
  // An element of this document is referred to directly. One of another document cannot be, so its
  // ID stands for it, or null if it has none.
  dest.Append(dict.Doc() == doc->cos ? dict : id ? CosValue::NewString(doc->cos, *id) : CosValue());

  const auto& first_page = document_hooks::first_page_of_element;
  // If the hook is set, its answer is final, even when it finds no page; Pg is used only without a
  // hook. With no page, the array ends after its first element.
  if (const CosDict page = first_page ? first_page(dict) : dict.FindDict(atoms::Pg)) {
    // Rotate may come from a parent in the page tree, and a page without any counts as upright.
    const int32_t rotation = PDGetInheritedAttr(page, atoms::Rotate).AsInt().value_or(0);
    AppendFit(dest, NormalizeRotation(rotation), fit, rect, zoom);
  }
  return dest;
}

void PDStructDestDestroy(CosObj dest) { PDViewDestDestroy(dest); }

KSBool PDStructDestIsValid(CosObj dest) {
  const CosDict element = CosArray(dest)[0];
  // A structure element is known by its type S and its parent P, which PDF requires of each.
  return element.Has(atoms::S) && element.Has(atoms::P);
}

CosObj PDStructDestFromCosObj(CosObj obj) {
  Require(PDStructDestIsValid(obj), kErrBadAction);
  return obj;
}

CosObj PDStructDestGetCosObj(CosObj dest) { return PDStructDestIsValid(dest) ? dest : kCosNullObj; }

void PDStructDestGetAttr(CosObj dest, KSAtom* fit, KSFixedRect* rect, KSFixed* zoom) {
  ReadFit(CheckedArray(dest), fit, rect, zoom);
}

CosObj PDStructDestGetStructElem(CosObj dest, KSText id) {
  const CosValue target = CheckedArray(dest)[0];
  // An element given by its ID has no dictionary here: the caller gets the ID as text and a null
  // result. For other targets the text is left alone.
  if (id && target.IsString()) KSTextCopy(id, TextFromPdfString(*target.AsString()).get());
  return target.AsDict();
}

}  // namespace zolf

PDViewDest PDViewDestCreate(PDDoc doc, PDPage page, KSAtom fit, const KSFixedRect* rect,
                            KSFixed zoom) {
  return Guard([&] {
    RequireEditPermission(&Checked(doc));
    // A page of another document cannot be referred to from this one, so its number is stored
    // instead.
    const CosArray dest = CosArray::New(
        doc->cos, {Checked(page).doc == doc ? page->dict : CosValue::Int(page->number)});
    AppendFit(dest, PDPageGetRotate(page), fit, rect, zoom);
    return dest.handle();
  });
}

void PDViewDestDestroy(PDViewDest dest) {
  // Errors stay inside the Try, so callers can destroy a destination without handling any.
  Try([&] { CosObjDestroy(dest); });
}

KSBool PDViewDestIsValid(PDViewDest dest) {
  return Guard([&] {
    const CosValue page = CosArray(dest)[0];
    const PDDoc doc = page.IsIndirect() ? FindDocument(page) : nullptr;
    // The page's object may not have arrived yet in a linearized file. It is asked for before
    // IsDict, which has to see the object itself.
    if (LinearizedReader* reader = doc ? PlanningReader(doc) : nullptr) {
      TryPageRead([&] { reader->ReadAheadObject(page); });
    }
    // An integer is valid too: it is how a page of another document is given.
    return page.IsDict() || page.IsInteger();
  });
}

PDViewDest PDViewDestFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDViewDestIsValid(obj), kErrBadAction);
    return obj;
  });
}

CosObj PDViewDestGetCosObj(PDViewDest dest) { return PDViewDestIsValid(dest) ? dest : kCosNullObj; }

void PDViewDestGetAttr(PDViewDest dest, int32_t* page_number, KSAtom* fit, KSFixedRect* rect,
                       KSFixed* zoom) {
  Guard([&] {
    const CosValue page = CheckedArray(dest)[0];
    // A page dictionary is looked up in its page tree, an integer is returned as it stands, and
    // anything else gives 0.
    if (page_number)
      *page_number = page.IsDict() ? PDPageTreeIndexOfPage(page) : page.AsInt().value_or(0);
    ReadFit(dest, fit, rect, zoom);
  });
}

PDViewDest PDViewDestResolve(PDViewDest dest, PDDoc doc) {
  return Guard([&] {
    const CosValue name = dest;
    // What is not a name comes back unchanged, so callers may pass any destination; the document
    // is checked only when there is a name to look up.
    if (!name.IsName() && !name.IsString()) return dest;
    const CosValue found = FindNamedDest(&Checked(doc), name);
    // A named destination is either the array itself or a dictionary that holds it under D.
    return (found.IsDict() ? CosDict(found).Get(atoms::D) : found).handle();
  });
}
