/*
 * Turns a page into a form XObject with PDCDFormFromPage and reads the result back through its Cos
 * dictionary. A source document is built in memory around one page dictionary, and the form is
 * made in a second, separate document. The checks then cover the form's box, matrix, transparency
 * group and owning document, and for a rotated page the form nested inside it as well.
 */
#include "marking/page_form.h"
#include "document/fixtures.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

class PageFormTest : public DocumentTest {
 protected:
  // A one-page document whose page has `entries`, drawing a line.
  PDDoc PageWith(const std::string& entries) {
    // MakePdf's objects are referred to by their place in the list, counted from 1, so `/Contents
    // 4 0 R` is the stream given last. `entries` is pasted into the page dictionary as it stands
    // and must be whole key and value pairs.
    return Open(
        MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R" + entries + ">>",
                 StreamObject("", "0 0 m 10 10 l S")}));
  }

  static CosDict DictOf(PDEForm form) {
    CosObj obj;
    PDEFormGetCosObj(form, &obj);
    return obj;
  }

  // Each number is truncated to a whole one and followed by a space, so expected texts end in a
  // space too. An array holding something other than numbers must not be passed, as the value is
  // dereferenced unchecked.
  static std::string Numbers(CosArray array) {
    std::string text;
    for (const CosValue n : array) text += std::to_string(static_cast<int>(*n.AsNumber())) + " ";
    return text;
  }
};

TEST_F(PageFormTest, ARotatedPageIsWrappedSoItLooksAsOnScreen) {
  const PDDoc source = PageWith("/Rotate 90/CropBox[0 0 612 792]");
  const PDDoc target = Open(FlatPdf(1));
  const SmartPDPage page(source, 0);
  const PDEForm outer = PDCDFormFromPage(page.get(), target, "Watermark");
  ASSERT_NE(outer, nullptr);
  const CosDict outer_dict = DictOf(outer);
  EXPECT_EQ(outer_dict.Doc(), target->cos);
  // A quarter turn swaps the sides: the 612 by 792 page gives a box 792 wide and 612 high.
  EXPECT_EQ(Numbers(outer_dict.FindArray(atoms::BBox)), "0 0 792 612 ");
  EXPECT_TRUE(outer_dict.FindDict(atoms::PieceInfo).Has("VRNL_CompoundType"));
  EXPECT_TRUE(outer_dict.Has(atoms::Group));

  const PDEContent inside = PDEFormGetContent(outer);
  ASSERT_EQ(PDEContentGetNumElems(inside), 1);
  const PDEElement inner = PDEContentGetElem(inside, 0);
  ASSERT_EQ(PDEObjectGetType(reinterpret_cast<PDEObject>(inner)), kPDEForm);
  const CosDict inner_dict = DictOf(reinterpret_cast<PDEForm>(inner));
  // This matrix maps (x, y) to (y, 612 - x): the corner (0, 0) goes to (0, 612) and (612, 792) to
  // (792, 0), so the turned page fills the outer box exactly.
  EXPECT_EQ(Numbers(inner_dict.FindArray(atoms::Matrix)), "0 -1 1 0 0 612 ");
  EXPECT_FALSE(inner_dict.Has(atoms::PieceInfo));
  PDERelease(reinterpret_cast<PDEObject>(inside));
  PDERelease(reinterpret_cast<PDEObject>(outer));
}

TEST_F(PageFormTest, AnUnrotatedPageKeepsItsBoxAndGroup) {
  // An art box with an area wins; one without width (10 to 10) gives way to the crop box.
  // `own_group` marks the page that brings its own group, told apart by its CS entry.
  const struct {
    std::string entries;
    std::string bbox;
    bool own_group;
  } cases[] = {
      {"/ArtBox[10 20 110 220]", "10 20 110 220 ", false},
      {"/ArtBox[10 20 10 220]/CropBox[0 0 300 400]", "0 0 300 400 ", false},
      // A crop box without width: the box is the page's as its geometry gives it, the least width.
      {"/CropBox[100 100 100 300]", "100 100 103 300 ", false},
      {"/Group<</S/Transparency/CS/DeviceRGB>>", "0 0 612 792 ", true},
  };
  const PDDoc target = Open(FlatPdf(1));
  for (const auto& c : cases) {
    const PDDoc source = PageWith(c.entries);
    const SmartPDPage page(source, 0);
    const PDEForm form = PDCDFormFromPage(page.get(), target, "Background");
    ASSERT_NE(form, nullptr);
    const CosDict dict = DictOf(form);
    EXPECT_EQ(Numbers(dict.FindArray(atoms::BBox)), c.bbox);
    EXPECT_EQ(Numbers(dict.FindArray(atoms::Matrix)), "1 0 0 1 0 0 ");
    EXPECT_TRUE(dict.HasName(atoms::Type, atoms::XObject));
    EXPECT_TRUE(dict.FindDict(atoms::PieceInfo).Has("VRNL_CompoundType"));
    const CosDict group = dict.FindDict(atoms::Group);
    // A group is expected in each case, also where the page has none; it must belong to the target
    // document, not the source.
    ASSERT_TRUE(group);
    EXPECT_EQ(group.Has(atoms::CS), c.own_group);
    EXPECT_EQ(group.Doc(), target->cos);
    PDERelease(reinterpret_cast<PDEObject>(form));
  }
}

TEST_F(PageFormTest, APageWithoutContentGivesNoForm) {
  const PDDoc source = Open(FlatPdf(1));
  const PDDoc target = Open(FlatPdf(1));
  const SmartPDPage page(source, 0);
  EXPECT_EQ(PDCDFormFromPage(page.get(), target, ""), nullptr);
  EXPECT_EQ(PDCDFormFromPage(page.get(), nullptr, ""), nullptr);
}

}  // namespace
}  // namespace zolf::test
