/*
 * Exercises PDMergeFormXObjects, which builds one form XObject out of a chain of placed forms. The
 * tests open small PDFs made from object strings, pass object numbers with placement matrices to a
 * merge helper, and parse the resulting stream back into elements to compare matrices, clips and
 * text positions. Failure cases expect a null object and a line on stderr. The last test renders
 * the merged form and the separately drawn forms with pdftoppm and compares the images, so the
 * placements used here must agree with the page content.
 */
#include <string>

#include "content/edits/merge_forms.h"
#include "content/fixtures.h"
#include "content/model/clip.h"
#include "content/model/content.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/reader/parse_content.h"
#include "runtime/atoms.h"
#include "zolf/content_elements.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// Converts to 16.16 fixed point: F(2) is 131072. The cast drops any fraction below 1/65536.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }
// Maps (x, y) to (2x + 100, 2y + 100). This and the next matrix repeat the two cm operators in the
// page content of kForms; change them together or the rendering comparison fails.
constexpr KSFixedMatrix kScale2At100 = {F(2), 0, 0, F(2), F(100), F(100)};
constexpr KSFixedMatrix kAt250 = {F(1), 0, 0, F(1), F(250), F(50)};

// Forms A (object 4) and B (object 5), drawn alone by page 3's content (object 6).
const Strings kForms = {
    "<</Type/Catalog/Pages 2 0 R>>",
    "<</Type/Pages/Count 1/Kids[3 0 R]>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 300]/Contents 6 0 R"
    "/Resources<</XObject<</A 4 0 R/B 5 0 R>>>>>>",
    StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]",
                 "1 0 0 rg -10 -10 80 80 re f 0 0 1 rg 10 10 10 10 re f"),
    StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 40 40]/Matrix[1 0 0 1 10 0]",
                 "0 0 30 30 re W n 0 0.5 0 rg 0 0 100 10 re f 5 15 100 10 re f "
                 "3 w 0 0 0 RG 0 0 m 40 40 l S"),
    StreamObject("", "q 2 0 0 2 100 100 cm /A Do Q q 1 0 0 1 250 50 cm /B Do Q"),
};

class MergeFormsTest : public ContentTest {
 protected:
  // Turns pairs of object number and matrix into the linked entries that the merge takes. Number 0
  // stands for an entry with a null form, and an empty list passes a null head.
  CosObj Merge(PDDoc doc, std::initializer_list<std::pair<uint32_t, KSFixedMatrix>> forms,
               KSFixedRect box = Rect(0, 0, 400, 300)) {
    std::vector<PDMergeFormEntry> entries;
    for (const auto& [number, matrix] : forms) {
      entries.push_back({nullptr, 0, number ? Object(doc, number).handle() : kCosNullObj, matrix});
    }
    // Links are set only after the vector has stopped growing, because push_back may reallocate
    // and leave earlier pointers dangling.
    for (size_t i = 1; i < entries.size(); ++i) entries[i - 1].next = &entries[i];
    return PDMergeFormXObjects(doc->cos, box, entries.empty() ? nullptr : entries.data());
  }
  // Parses the form with its own Resources, since the names used in its stream are looked up
  // there.
  static Ref<_t_PDEContent> Read(CosObj form) {
    const CosObj resources = CosDict(form).Get(atoms::Resources);
    return PDEParseContent(form, &resources, nullptr, kReaderDefaultTextState);
  }
  // The cast is unchecked, so the element must be a path. A rectangle comes back as its operator
  // code followed by x, y, width and height.
  static std::vector<float> Items(_t_PDEElement* element) {
    const auto data = static_cast<_t_PDEPath*>(element)->GetSegmentData();
    return {data.begin(), data.end()};
  }
};

TEST_F(MergeFormsTest, AnEmptyListGivesNothingAndOneOfNullFormsAnEmptyForm) {
  const PDDoc doc = Open(MakePdf(kForms));
  // With no entries there is no form at all, whereas entries that hold null forms still give a
  // valid stream with no elements.
  EXPECT_TRUE(CosValue(Merge(doc, {})).IsNull());
  const CosStream merged = CosValue(Merge(doc, {{0, kAt250}, {0, kAt250}})).AsStream();
  ASSERT_TRUE(merged);
  EXPECT_TRUE(merged.Get(atoms::Filter).IsName(atoms::FlateDecode));
  EXPECT_TRUE(merged.Get(atoms::Subtype).IsName(atoms::Form));
  EXPECT_EQ(Read(merged)->size(), 0);
}

TEST_F(MergeFormsTest, EachElementIsMovedAndClippedToItsFormsBox) {
  const PDDoc doc = Open(MakePdf(kForms));
  const CosObj merged = Merge(doc, {{4, kScale2At100}, {5, kAt250}});
  ASSERT_FALSE(CosValue(merged).IsNull());
  double bbox[4];
  ASSERT_TRUE(CosDict(merged).FindArray(atoms::BBox).ReadNumbers(bbox));
  EXPECT_EQ(bbox[2], 400);
  const Ref<_t_PDEContent> content = Read(merged);
  ASSERT_EQ(content->size(), 5);
  // A's box [0 0 50 50] placed by [2 0 0 2 100 100].
  _t_PDEElement* first = content->Get(0);
  EXPECT_EQ(first->GetMatrix()[0], 2);
  EXPECT_EQ(first->GetMatrix()[4], 100);
  ASSERT_TRUE(first->clip());
  ASSERT_EQ(first->clip()->size(), 1);
  // The box corner 0 becomes 2 * 0 + 100 = 100 and the side 50 becomes 2 * 50 = 100.
  EXPECT_EQ(Items(first->clip()->Get(0)), (std::vector<float>{kPDERect, 100, 100, 100, 100}));
  // B's own Matrix comes first: its box starts at 260; its own clip is scaled once though two
  // paths share it.
  for (int32_t index = 2; index < 5; ++index) {
    // Elements 0 and 1 come from A; 2 to 4 are B's two filled bars and its stroked line. Each
    // carries two clips, the placed box first and then the clip set inside B.
    _t_PDEElement* element = content->Get(index);
    EXPECT_EQ(element->GetMatrix()[4], 260) << index;
    ASSERT_TRUE(element->clip());
    ASSERT_EQ(element->clip()->size(), 2);
    _t_PDEElement* own = element->clip()->Get(1);
    // The inner clip keeps its own numbers and takes its position from its matrix: 10 from B's
    // Matrix plus 250 from the placement. Moving the shared clip once per path would give 520
    // here.
    EXPECT_EQ(Items(own), (std::vector<float>{kPDERect, 0, 0, 30, 30})) << index;
    EXPECT_EQ(own->GetMatrix()[4], 260) << index;
    EXPECT_EQ(own->GetMatrix()[5], 50) << index;
  }
  EXPECT_EQ(Items(content->Get(2)->clip()->Get(0)),
            (std::vector<float>{kPDERect, 260, 50, 40, 40}));
}

TEST_F(MergeFormsTest, TextRunsKeepTheirPlacesAndAFormWithoutBoxShowsNothing) {
  const PDDoc doc =
      Open(MakePdf({kForms[0], kForms[1], kForms[2],
                    StreamObject("/Subtype/Form/Resources<</Font<</F<</Type/Font/Subtype/Type1"
                                 "/BaseFont/Helvetica>>>>>>",
                                 "BT /F 10 Tf 5 6 Td (a) Tj 1 0 0 1 20 30 Tm (b) Tj ET"),
                    kForms[4], kForms[5]}));
  // Only object 4 is merged. Its two strings arrive as one text element with two runs, so each run
  // has to be placed by itself.
  const Ref<_t_PDEContent> content = Read(Merge(doc, {{4, kScale2At100}}));
  ASSERT_EQ(content->size(), 1);
  auto& text = static_cast<_t_PDEText&>(*content->Get(0));
  ASSERT_EQ(text.GetType(), kPDEText);
  ASSERT_EQ(text.num_runs(), 2);
  const KSDoubleMatrix a = text.Run(0).GetTextMatrixAt(0);
  const KSDoubleMatrix b = text.Run(1).GetTextMatrixAt(0);
  // Font size 10 doubled gives 20. The first run starts at (5, 6), which becomes (110, 112); Tm
  // then sets (20, 30) afresh, which becomes (140, 160).
  EXPECT_NEAR(a.a, 20, 1e-3);
  EXPECT_NEAR(a.h, 110, 1e-3);
  EXPECT_NEAR(a.v, 112, 1e-3);
  EXPECT_NEAR(b.h, 140, 1e-3);
  EXPECT_NEAR(b.v, 160, 1e-3);
  // No BBox: the clip is the empty rectangle at the placed origin.
  EXPECT_EQ(Items(text.clip()->Get(0)), (std::vector<float>{kPDERect, 100, 100, 0, 0}));
}

TEST_F(MergeFormsTest, AFormThatCannotBeReadGivesNothing) {
  // Object 4 has a BBox of three numbers, and object 5 is a plain dictionary with no stream to
  // read.
  const PDDoc doc = Open(MakePdf({kForms[0], kForms[1], kForms[2],
                                  StreamObject("/Subtype/Form/BBox[0 0 1]", "0 0 1 1 re f"),
                                  "<</Subtype/Form>>", kForms[5]}));
  for (const uint32_t form : {4u, 5u}) {
    // The failure is noted, not raised.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CosValue(Merge(doc, {{form, kAt250}})).IsNull()) << form;
    const std::string logged = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(logged.rfind("HANDLER merge_forms.cpp line ", 0), 0u) << logged;
    EXPECT_NE(logged.find("(err 0x40010017)"), std::string::npos) << logged;
  }
}

TEST_F(MergeFormsTest, TheMergedFormDrawsLikeItsPartsAlone) {
  const std::string alone = Write(MakePdf(kForms));
  const PDDoc doc = OpenPath(alone);
  const CosObj merged = Merge(doc, {{4, kScale2At100}, {5, kAt250}});
  ASSERT_FALSE(CosValue(merged).IsNull());
  const CosDict page = Object(doc, 3).AsDict();
  // No cm is needed before Do, because the placements are already part of the merged form.
  page.Put(atoms::Contents, CosStream::New(doc->cos, std::string_view("/M Do")));
  page.FindDict(atoms::Resources).FindDict(atoms::XObject).Put("M", merged);
  const std::string together = SaveCopy(doc);
  // Without an output name pdftoppm writes the image to standard output. At 72 dpi a point is one
  // pixel, so the page gives 400 * 300 * 3 = 360000 bytes plus a short header.
  const CommandResult first = RunCommand("pdftoppm -r 72 " + alone);
  const CommandResult second = RunCommand("pdftoppm -r 72 " + together);
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  // The loop below indexes both outputs by the size of the first, so equal sizes must be
  // established before it.
  ASSERT_EQ(first.output.size(), second.output.size());
  size_t different = 0;
  for (size_t i = 0; i < first.output.size(); ++i) {
    // Differences of up to 32 are tolerated, and fewer than one byte in a thousand, here under
    // 360, may exceed that.
    different += std::abs(first.output[i] - second.output[i]) > 32;
  }
  EXPECT_LT(different, first.output.size() / 1000);
}

}  // namespace
}  // namespace zolf::test
