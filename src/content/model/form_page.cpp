// A page, and the appearances of its annotations, placed in a content as forms.
#include "content/model/form.h"
#include "content/reader/parse_content.h"
#include "content/writer/content_writer.h"
#include "interactive/annotations/appearance.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/float_geometry.h"
#include "zolf/annot.h"
#include "zolf/content_forms.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/page_matrix.h"

using namespace zolf;

namespace {

KSDoubleMatrix Concat(const KSDoubleMatrix& first, const KSDoubleMatrix& then) {
  KSDoubleMatrix result;
  // The arguments are swapped because the routine applies its last matrix first. With first {1, 0,
  // 0, 1, 10, 0} and then {2, 0, 0, 2, 0, 0}, the point (1, 1) goes to (11, 1) and on to (22, 2).
  KSDoubleMatrixConcat(&result, &then, &first);
  return result;
}

// Reads `contents` with `resources` and writes them back as a form XObject of `doc` whose box is
// `box`; the new form element is drawn with `matrix`.
Ref<_t_PDEForm> MakeForm(CosDoc doc, CosObj contents, const CosObj* resources,
                         const KSFixedRect& box, const KSDoubleMatrix& matrix) {
  const Ref<_t_PDEContent> content =
      PDEParseContent(contents, resources, nullptr, kReaderDefaultTextState);
  PDEContentAttrs attrs{};
  attrs.form_bbox = box;
  attrs.reserved[2] = 1;  // a page turned into a form
  CosObj stream = kCosNullObj;
  CosObj written_resources = kCosNullObj;
  PDEContentToCosObjInternal(*content, kPDEFormWriterFlags, &attrs, doc, nullptr, &stream,
                             &written_resources, nullptr, 0);
  // The writer hands the resources back separately, and without this entry the names used in the
  // form's stream would have nothing to resolve against.
  CosDict(stream).Put(atoms::Resources, written_resources);
  const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.h, matrix.v};
  return MakeRef<_t_PDEForm>(stream, nullptr, values, false, nullptr, 0.0);
}

bool SubtypeListed(const KSAtom* subtypes, KSAtom subtype) {
  // Without a list no subtype matches, so annotations are then placed only when the flag for all
  // of them is set.
  if (!subtypes) return false;
  // The list has no length of its own; it must end with 0xFFFFFFFF or the loop runs past it.
  for (int32_t i = 0; subtypes[i] != 0xFFFFFFFF; ++i) {
    if (subtypes[i] == subtype) return true;
  }
  return false;
}

}  // namespace

namespace zolf {

void PDEContentAddPageDouble(PDEContent content, int32_t index, CosDoc doc, PDPage page,
                             const double* matrix, const KSAtom* subtypes, uint32_t flags,
                             const KSDoubleRect* bbox) {
  Guard([&] {
    _t_PDEContent& target = CheckedAs<_t_PDEContent>(content);
    Require(page != nullptr);
    const PDDoc pd_doc = PDDocFromCosDoc(doc);
    Require(pd_doc != nullptr);
    const int32_t count = PDDocGetNumPages(pd_doc);
    // The page is copied into the document so that what it refers to lives there, and the copy
    // goes again however this ends. Damaged tags are told of once the copy is in place; they go
    // with the copy, so they cost the placing nothing.
    const KSErrorCode copy_error = Try([&] {
      // Pages count from zero, so in a document of 5 pages the copy goes in after page 4 and
      // becomes page 5, which is the old count.
      PDDocInsertPages(pd_doc, count - 1, PDPageGetDoc(page), PDPageGetNumber(page), 1, 0, nullptr,
                       nullptr, nullptr, nullptr);
    });
    // The page count decides this rather than the error, since the insertion can raise after the
    // page is already in place.
    const bool copied = PDDocGetNumPages(pd_doc) > count;
    PDPage inserted = nullptr;
    // This runs on a normal return and on a raise alike. It holds inserted by reference, so it
    // sees the page acquired further down and releases it before deleting the page. The inner Try
    // keeps a failed cleanup from raising out of the scope's end.
    ScopeExit remove([&] {
      if (!copied) return;
      Try([&] {
        if (inserted) PDPageRelease(inserted);
        PDDocDeletePages(pd_doc, count, count, nullptr, nullptr);
      });
    });
    // Only a structure error with the copy in place is let through. Another error raises even if
    // the page went in, and the cleanup above then deletes it.
    if (copy_error && (copy_error != kErrBadStructure || !copied)) Raise(copy_error);
    inserted = PDDocAcquirePage(pd_doc, count);

    KSFixedMatrix page_matrix;
    PDPageGetDefaultMatrix(inserted, &page_matrix);
    KSDoubleMatrix form_matrix = KSFixedMatrixToDouble(page_matrix);
    if (matrix) {
      // The page's default matrix comes first and the caller's second, so the caller's matrix
      // works on the page as it is normally laid out.
      form_matrix =
          Concat(form_matrix, {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]});
    }
    KSFixedRect box;
    if (bbox) {
      box = KSDoubleRectToFixed(*bbox);
    } else {
      PDPageGetMediaBox(inserted, &box);
    }
    const CosObj page_obj = PDPageGetCosObj(inserted);
    int32_t at = index;
    // The page goes in at index and each accepted appearance right after the one before, so
    // annotations stay above the page in their own order. With index 2 and two appearances, they
    // take places 3 and 4.
    target.Insert(at++, MakeForm(doc, page_obj, nullptr, box, form_matrix).get());

    for (int32_t i = 0; i < PDPageGetNumAnnots(inserted); ++i) {
      const PDAnnot annot = PDPageGetAnnot(inserted, i);
      if (PDAnnotGetFlags(annot) & kPDAnnotHidden) continue;
      CosObj appearance = kCosNullObj;
      if (!PDAnnotGetNormalAppearance(annot, &appearance)) continue;
      if (!(flags & kPDEContentAddPageAllAnnots) &&
          !SubtypeListed(subtypes, PDAnnotGetSubtype(annot))) {
        continue;
      }
      const CosStream form(appearance);
      const AppearancePlacement placed = PDAnnotGetAppearanceMatrix(annot, form, 1.0f, 0, inserted);
      // The placement matrix takes the appearance onto the page, and form_matrix then moves it
      // just as it moves the page's own form.
      const KSDoubleMatrix on_sheet = Concat(KSFloatMatrixToDouble(placed.matrix), form_matrix);
      KSFixedRect form_box = {};
      double numbers[4];
      if (form.FindArray(atoms::BBox).ReadNumbers(numbers)) {
        // BBox lists left, bottom, right, top, but the rectangle takes left, top, right, bottom:
        // [0 0 100 20] becomes {0, 20, 100, 0}. If the four numbers cannot be read, the box stays
        // empty.
        form_box = KSDoubleRectToFixed({numbers[0], numbers[3], numbers[2], numbers[1]});
      }
      const CosObj resources = form.Get(atoms::Resources);
      const CosObj* given = CosValue(resources).IsNull() ? nullptr : &resources;
      target.Insert(at++, MakeForm(doc, appearance, given, form_box, on_sheet).get());
    }
  });
}

}  // namespace zolf

void PDEContentAddPage(PDEContent content, int32_t index, CosDoc doc, PDPage page,
                       const KSFixedMatrix* matrix, const KSAtom* subtypes, uint32_t flags,
                       const KSFixedRect* bbox) {
  Guard([&] {
    const KSDoubleMatrix m = matrix ? KSFixedMatrixToDouble(*matrix) : kDoubleIdentity;
    const double values[6] = {m.a, m.b, m.c, m.d, m.h, m.v};
    const KSDoubleRect box = bbox ? KSFixedRectToDouble(*bbox) : KSDoubleRect{};
    // Null is passed on as null, because an empty rectangle in place of a missing box would be
    // used as the form's box instead of the media box.
    zolf::PDEContentAddPageDouble(content, index, doc, page, matrix ? values : nullptr, subtypes,
                                  flags, bbox ? &box : nullptr);
  });
}
