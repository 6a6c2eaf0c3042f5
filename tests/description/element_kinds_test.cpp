/*
 * Tests how page content is wrapped as elements of several kinds, such as forms, containers, text
 * and images, and gathered into groups. Load builds a one-page document, attaches an error
 * collector and makes the group from the page's content. Elem then gives the raw element by its
 * place in the content and Member the wrapped one by its place in the group; the two places differ
 * once an element has been left out. A test that loads several documents has to call TearDown
 * between them, since Load lets go of nothing.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "description/image.h"
#include "document/fixtures.h"
#include "runtime/error.h"
#include "zolf/content_elements.h"
#include "zolf/content_forms.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/text.h"

namespace zolf::test {
namespace {

using namespace description;

// Whole numbers in 16.16 fixed point: F(2) is 131072. To fit, n has to lie within -32768 to 32767.
constexpr KSFixed F(int n) { return n * kKSFixedOne; }

// As a vector, all six entries can be compared at once and are printed when they differ.
std::vector<KSFixed> Entries(const KSFixedMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }

std::string Utf8(const CKSText& text) {
  std::string out;
  text.GetUTF8(out);
  return out;
}

// A page drawing `content`, with a Helvetica font F1 and a form XObject Fm0 (object 6) with
// `form_entries`; object 7 is `extra`.
class ElementKindsTest : public DocumentTest {
 protected:
  void Load(const std::string& content, const std::string& form_entries = "",
            const std::string& extra = "<<>>") {
    doc_ = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 "
         "5 0 R>>/XObject<</Fm0 6 0 R>>>>>>",
         StreamObject("", content),
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
         StreamObject("/Subtype/Form/BBox[0 0 100 100]" + form_entries, "0 0 10 10 re f"), extra}));
    // Attached before the content is wrapped, since an element that fails is recorded while the
    // group is being made.
    CosDocAttachErrorCollector(PDDocGetCosDoc(doc_), &errors_);
    page_ = PDDocAcquirePage(doc_, 0);
    content_ = PDPageAcquirePDEContent(page_, nullptr);
    group_ = std::make_unique<CPDFElementGroup>(content_, page_);
  }
  // The group goes first because it was made from the content, then the content, then its page.
  // Setting page_ to null makes a second call harmless: a test's own call is followed by the one
  // that the framework makes.
  void TearDown() override {
    group_.reset();
    if (page_) {
      PDPageReleasePDEContent(page_, nullptr);
      PDPageRelease(page_);
    }
    page_ = nullptr;
  }
  PDEElement Elem(int32_t i) const { return PDEContentGetElem(content_, i); }
  const CPDFElement& Member(size_t i) const { return group_->Elements().at(i); }

  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  PDEContent content_ = nullptr;
  std::unique_ptr<CPDFElementGroup> group_;
  CPDFErrorCollector errors_;
};

TEST_F(ElementKindsTest, IndicesCountConstructionsAndCopiesKeepThem) {
  Load("0 0 10 10 re f");
  const CPDFElement first(Elem(0), page_, true);
  const CPDFElement copy(first);
  // Made after the copy, yet numbered just one past first: copying uses up no index.
  const CPDFElement next(Elem(0), PDDocGetCosDoc(doc_));
  EXPECT_EQ(copy.GetIndex(), first.GetIndex());
  EXPECT_EQ(next.GetIndex(), first.GetIndex() + 1);
  // Without a page: empty bounds, the given document, and the base's answers.
  EXPECT_TRUE(CPDFFixedRect::IsEmpty(next.GetBounds()));
  EXPECT_EQ(next.GetPage(), nullptr);
  EXPECT_EQ(next.GetCosDoc(), PDDocGetCosDoc(doc_));
  EXPECT_EQ(next.GetMCID(), -1);
  EXPECT_EQ(next.GetMCTag(), KSAtomNull);
  EXPECT_EQ(next.GetCSS(nullptr), kCosNullObj);
  EXPECT_EQ(next.GetCosObject(), kCosNullObj);
  EXPECT_STREQ(next.GetTypeName(), "PDEPath");
  EXPECT_EQ(Utf8(next.GetTypeNameText()), "PDEPath");
  // Bounds asked for without a page to compute them on raise an error.
  EXPECT_EQ(Try([&] { CPDFElement(Elem(0), nullptr, true); }), 0x40000003);
}

TEST_F(ElementKindsTest, FormsMapTheirContentByTheirMatrixThenThePlacement) {
  const KSFixedMatrix placement{F(2), 0, 0, F(2), F(10), F(10)};
  const struct {
    const char* entries;
    KSFixedMatrix matrix;
    bool readable;
  } cases[] = {
      // Moved by 5 5 in form space, then doubled and moved by 10 10.
      {"/Matrix[1 0 0 1 5 5]", {F(2), 0, 0, F(2), F(20), F(20)}, true},
      // A malformed Matrix is the identity, for the content as for the placement.
      {"/Matrix[1 0 0 1 5]", placement, true},
      {"/Matrix 7", placement, true},
      {"/Matrix[2 0 0 2 5 /Five]", placement, true},
      {"", placement, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    Load("", c.entries);
    const CosObj stream = CosDocGetObjByID(PDDocGetCosDoc(doc_), 6);
    // The form's Matrix applies before the placement: in the first case a move of 5 is doubled and
    // moved by 10, and 5 * 2 + 10 gives 20.
    const PDEForm form = PDEFormCreateFromCosObj(&stream, nullptr, &placement);
    KSFixedMatrix m{};
    CPDFFormElement::GetFormMatrix(form, &m);
    EXPECT_EQ(Entries(m), Entries(c.matrix));
    CPDFFormElement::GetFormMatrix(nullptr, &m);  // nothing happens
    CPDFFormElement::GetFormMatrix(form, nullptr);
    // Declared before the element and its members, so that the form is released after they are
    // gone, and also when an ASSERT leaves the test early.
    const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(form)); });
    if (!c.readable) {
      TearDown();
      continue;
    }
    const CPDFFormElement element(form, page_);
    const std::shared_ptr<CPDFElementGroup> members = element.GetElements();
    ASSERT_EQ(members->Elements().size(), 1u);
    EXPECT_EQ(members->Elements()[0].GetType(), kPDEPath);
    KSFixedRect inner;
    PDEElementGetBBox(members->Elements()[0].GetPDEElement(), &inner);
    KSFixedRect expected;
    KSFixedMatrixTransformRect(&expected, &c.matrix, &inner);
    EXPECT_EQ(element.GetBounds(), expected);
    // The same left side worked out by hand, without the transform function that the line above
    // relies on.
    EXPECT_EQ(element.GetBounds().left, inner.left * 2 + c.matrix.h);
    TearDown();
  }
}

TEST_F(ElementKindsTest, AFormWhoseContentCannotBeReadIsNoElement) {
  // The element model refuses the content of a form whose BBox is no rectangle of four numbers,
  // so the form has no bounds to compute: it is left out of its group, the failure is recorded
  // under its number in the content, and the other elements follow.
  for (const char* box : {"/BBox 7", "/BBox[0 0 1]"}) {
    SCOPED_TRACE(box);
    errors_.errors.clear();
    // Four elements, numbered from 0: the form is #2 in the message, and once it is left out, the
    // group's member 2 is the content's element 3.
    Load("0 0 1 1 re f 0 0 1 1 re S /Fm0 Do 2 2 1 1 re f", box);
    ASSERT_EQ(group_->Elements().size(), 3u);
    EXPECT_EQ(group_->Elements()[1].GetPDEElement(), Elem(1));
    EXPECT_EQ(group_->Elements()[2].GetPDEElement(), Elem(3));
    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].Message(), "Error ('Bad parameter.') adding element #2");
    EXPECT_RAISES(kErrBadParameter, CPDFElement form(Elem(2), page_, true));
    EXPECT_RAISES(kErrBadParameter,
                  CPDFFormElement form(reinterpret_cast<PDEForm>(Elem(2)), page_));
    // Without bounds to compute, the element can be made, but not as a form.
    const CPDFElement plain(Elem(2), page_, false);
    EXPECT_RAISES(kErrBadParameter, CPDFFormElement form(plain));
    TearDown();
  }
}

// An array or a number under either key counts as if the key were absent.
TEST_F(ElementKindsTest, OpiAndPrivateDataCountOnlyAsDictionaries) {
  const struct {
    const char* entries;
    bool opi, private_data;
  } cases[] = {
      {"/OPI<</1.3<<>>>>/PieceInfo<<>>", true, true},
      {"/OPI[1 2]", false, false},
      {"/PieceInfo 3", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    Load("/Fm0 Do", c.entries);
    const CPDFFormElement form(Member(0));
    EXPECT_EQ(form.HasOPI(), c.opi);
    EXPECT_EQ(form.HasPrivateData(), c.private_data);
    TearDown();
  }
}

TEST_F(ElementKindsTest, ContainersAnswerMcidAndActualTextOnlyForSpans) {
  // An MCID counts as an integer alone: 1.5 and a string give -1, and then no actual text is
  // answered either. E stands in where ActualText is missing, but not where it is present with the
  // wrong type: for the 5, has_actual stays true and the text is empty. The P container has an
  // MCID but no actual text, since its tag is not Span.
  const struct {
    const char* content;
    int32_t mcid;
    bool has_actual;
    const char* actual;
  } cases[] = {
      {"/Span <</MCID 0/ActualText(A)/E(B)>> BDC EMC", 0, true, "A"},
      {"/Span <</MCID 1/ActualText 5/E(B)>> BDC EMC", 1, true, ""},
      {"/Span <</MCID 2/E(B)>> BDC EMC", 2, true, "B"},
      {"/Span <</MCID 1.5/ActualText(A)>> BDC EMC", -1, false, ""},
      {"/Span <</MCID(3)/ActualText(A)>> BDC EMC", -1, false, ""},
      {"/P <</MCID 4/ActualText(A)>> BDC EMC", 4, false, ""},
      {"/Span BMC EMC", -1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Load(c.content);
    ASSERT_EQ(group_->Elements().size(), 1u);
    const CPDFContainerElement container(Member(0));
    EXPECT_EQ(container.GetMCID(), c.mcid);
    EXPECT_EQ(container.HasMCID(), c.mcid != -1);
    EXPECT_EQ(container.HasActualText(), c.has_actual);
    EXPECT_EQ(Utf8(container.GetActualText()), c.actual);
    CCosObj properties;
    // The one case without a property dictionary is picked out by its content.
    EXPECT_EQ(container.GetPropertyDictInto(properties),
              std::strcmp(c.content, "/Span BMC EMC") != 0);
    TearDown();
  }
}

TEST_F(ElementKindsTest, OnlyTextLooksThroughContainers) {
  // The question goes down through nested containers, where a single path is enough for a no. An
  // empty container and an empty group do not count as text either.
  const struct {
    const char* content;
    bool only_text;
  } cases[] = {
      {"BT /F1 9 Tf (a) Tj ET /P BMC /Span BMC BT /F1 9 Tf (b) Tj ET EMC EMC", true},
      {"/P BMC /Span BMC BT /F1 9 Tf (b) Tj ET 0 0 1 1 re f EMC EMC", false},
      {"BT /F1 9 Tf (a) Tj ET /P BMC EMC", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Load(c.content);
    EXPECT_EQ(group_->IsOnlyText(), c.only_text);
    TearDown();
  }
}

TEST_F(ElementKindsTest, ClipsNarrowTheVisibleBoundsOnly) {
  Load("0 0 100 100 re W n 50 50 100 100 re W n 0 0 200 200 re f");
  ASSERT_EQ(group_->Elements().size(), 1u);
  const PDEClip clip = PDEElementGetClip(Elem(0));
  ASSERT_EQ(PDEClipGetNumElems(clip), 2);
  KSFixedRect first, second;
  PDEElementGetBBox(PDEClipGetElem(clip, 0), &first);
  PDEElementGetBBox(PDEClipGetElem(clip, 1), &second);
  // The first clip spans 0 to 100 and the second 50 to 150, so their overlap takes left and bottom
  // from the second, top and right from the first. The sides are read from the clips' own boxes,
  // which may reach a little past the outlines.
  EXPECT_EQ(group_->GetVisibleBounds(),
            (KSFixedRect{second.left, first.top, first.right, second.bottom}));
  EXPECT_EQ(second.left - first.left, F(50));
  EXPECT_EQ(group_->GetBounds(), Member(0).GetBounds());
  // The path reaches past the overlap on all sides, so here the clips alone decide the visible
  // bounds.
  EXPECT_EQ(CPDFElement::ComputeClipBounds(Member(0).GetPDEObject()), group_->GetVisibleBounds());
}

TEST_F(ElementKindsTest, TextsJoinTheirRunsAndReverseThemWhole) {
  Load("BT /F1 9 Tf (ab) Tj 20 0 Td (cd) Tj ET 0 0 1 1 re f BT /F1 9 Tf ((x)) Tj ET");
  ASSERT_EQ(group_->Elements().size(), 3u);
  const CPDFTextElement text(Member(0));
  ASSERT_EQ(text.GetNumRuns(), 2);
  EXPECT_EQ(Utf8(text.GetRunText(1, false)), "cd");
  EXPECT_EQ(Utf8(text.GetText(false)), "abcd");
  // The whole text is turned round at once; going run by run would give badc.
  EXPECT_EQ(Utf8(text.GetText(true)), "dcba");
  // The units written straight out are the texts' own.
  U16String all;
  const std::vector<U16String> units = text.GetRunUnits(all);
  EXPECT_EQ(units, (std::vector<U16String>{u"ab", u"cd"}));
  EXPECT_EQ(all, u"abcd");
  // The inner brackets belong to the string. Reversing (x) gives )x(, and mirroring the brackets
  // brings (x) back.
  EXPECT_EQ(Utf8(CPDFTextElement(Member(2)).GetText(true)), "(x)");
  EXPECT_FALSE(text.IsVertical());
  // Td moves from the start of the line, not from the end of (ab), so the second run begins
  // exactly 20 further right.
  EXPECT_EQ(text.GetRunBounds(1).left, F(20) + text.GetRunBounds(0).left);
  // A run that is not there answers the defaults.
  EXPECT_TRUE(CPDFFixedRect::IsEmpty(text.GetRunBounds(7)));
  EXPECT_EQ(Entries(text.GetRunTextMatrix(7)), Entries({F(1), 0, 0, F(1), 0, 0}));
}

TEST_F(ElementKindsTest, AnAcquiredGroupHoldsItsMembersAfterTheContentGoes) {
  Load("0 0 10 10 re f BT /F1 9 Tf (a) Tj ET");
  KSFixedRect before;
  PDEElementGetBBox(Elem(0), &before);
  std::unique_ptr<CPDFElementGroupAcquired> held;
  {
    const CPDFElementGroup group(content_, page_);
    // The source group ends with this block, and the fixture's group, content and page are let go
    // below, so what held still answers rests on its own hold on the elements.
    held = std::make_unique<CPDFElementGroupAcquired>(group);
  }
  group_.reset();
  PDPageReleasePDEContent(page_, nullptr);
  PDPageRelease(page_);
  // Already released above; with the pointer left in place TearDown would release it again.
  page_ = nullptr;
  ASSERT_EQ(held->Elements().size(), 2u);
  EXPECT_EQ(PDEObjectGetType(held->Elements()[1].GetPDEObject()), kPDEText);
  KSFixedRect box;
  PDEElementGetBBox(held->Elements()[0].GetPDEElement(), &box);
  EXPECT_EQ(box, before);
}

TEST_F(ElementKindsTest, ShortImageDataLeavesTheRestOfTheBufferZero) {
  Load("", "",
       StreamObject("/Type/XObject/Subtype/Image/Width 8/Height 8/BitsPerComponent 8"
                    "/ColorSpace/DeviceGray/Filter/ASCIIHexDecode",
                    "0A0B0C0D>"));
  const CPDFImage image(CosDocGetObjByID(PDDocGetCosDoc(doc_), 7));
  CPDFImageData data(8, 1, 8, 8);
  ASSERT_TRUE(data.Allocate(8));
  // Fills the 8 rows of 8 bytes with a value that the image does not hold, so that bytes left
  // unwritten would show.
  std::memset(data.buffer, 0xFF, 64);
  image.ReadSamples(&data);  // frees that buffer and very likely gets the same memory back
  ASSERT_EQ(data.size, 64);
  const std::vector<uint8_t> read(data.buffer, data.buffer + 64);
  std::vector<uint8_t> expected(64, 0);
  expected[0] = 0x0A, expected[1] = 0x0B, expected[2] = 0x0C, expected[3] = 0x0D;
  EXPECT_EQ(read, expected);
  // Sizes that do not fit are refused, not wrapped.
  CPDFImageData huge(255, 255, INT32_MAX, INT32_MAX);
  EXPECT_FALSE(huge.Allocate(INT32_MAX));
  EXPECT_EQ(huge.buffer, nullptr);
}

}  // namespace
}  // namespace zolf::test
