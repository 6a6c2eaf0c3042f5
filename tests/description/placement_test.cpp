/*
 * Checks the description layer from placing images and forms to describing fonts, along with its
 * wrappers for documents and pages and its error records. Tests build a small PDF in memory, hand
 * one of its objects to a wrapper and read the result back as numbers or text. Drawing goes into a
 * separate CPDFDoc, whose page box and content stream are then compared. Failures that a wrapper
 * swallows are looked for in the document's error log, so several tests clear that log or count
 * its entries beforehand.
 */
#include <string>
#include <string_view>
#include <tuple>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "description/document_wrapper.h"
#include "description/error_records.h"
#include "description/font_description.h"
#include "description/page_holder.h"
#include "description/xobject.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/format_names.h"
#include "support/failing_allocator.h"
#include "zolf/content_fonts.h"
#include "zolf/content_objects.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using namespace description;

// Passed to each drawing call so that the page shows only the scaling and shift that the call
// works out itself.
constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Reads Contents as a single stream and copies the bytes out, so the result doesn't depend on the
// page, which is released here.
std::string PageContent(PDDoc doc) {
  const PDPage page = PDDocAcquirePage(doc, 0);
  const Bytes data = CosStream(CosDict(PDPageGetCosObj(page)).Get(atoms::Contents)).ReadAll();
  PDPageRelease(page);
  return std::string(data.begin(), data.end());
}

// Comparing an object as text also checks the order of its entries.
std::string Text(CosObj obj) {
  std::string text;
  CosObjToText(obj, text, 6, false, false, false, false);
  return text;
}

// Reads the page dictionary's own entry, not the geometry that the page handle reports; the two
// can differ for very small pages. Numbers that can't be read stay 0.
std::vector<double> MediaBox(PDDoc doc) {
  const PDPage page = PDDocAcquirePage(doc, 0);
  double box[4] = {};
  CosDict(PDPageGetCosObj(page)).FindArray(atoms::MediaBox).ReadNumbers(box);
  PDPageRelease(page);
  return {box, box + 4};
}

class PlacementTest : public DocumentTest {
 protected:
  // Opens a new document on each call. The object returned belongs to it, so the document has to
  // stay open after the call.
  CosObj Object(const Strings& objects, uint32_t number) {
    return CosDocGetObjByID(PDDocGetCosDoc(Open(FlatPdf(1, "p", "", objects))), number);
  }
};

TEST(TransformTest, KeepsItsCmText) {
  CPDFTransform transform;
  EXPECT_EQ(transform.GetTextString(), "1 0 0 1 0 0 cm");
  EXPECT_TRUE(transform.IsIdentity());
  // Joining a shift to the identity leaves the shift alone, and 72.5 is written without trailing
  // zeros.
  transform.Concat(kKSFixedOne, 0, 0, kKSFixedOne, FloatToKSFixed(72.5), 100 * kKSFixedOne);
  EXPECT_EQ(transform.GetTextString(), "1 0 0 1 72.5 100 cm");
  EXPECT_FALSE(transform.IsIdentity());
  KSFixed x, y;
  transform.Set(INT32_MAX, 0, 0, kKSFixedOne, 0, 0);
  // Points go in as plain numbers and come out as fixed ones: the 2 becomes 2 * kKSFixedOne. The
  // largest fixed scale times 1000 is far out of range, which tests the clamp.
  transform.TransformPoint(1000, 2, x, y);
  EXPECT_EQ(x, INT32_MAX);  // saturated, not wrapped
  EXPECT_EQ(y, 2 * kKSFixedOne);
}

// The factor is the smallest whole number that brings the shorter side to at least 72. A side of
// 36 gives 72 / 36 = 2; a side of 10 gives 7.2, rounded up to 8, hence a page of 80 by 80. Sides
// of 72 or more keep the factor 1. The box is measured after the form's Matrix: 1000 * 0.24 = 240.
TEST_F(PlacementTest, FormsAreEnlargedByWholeFactors) {
  // The second case gives its corners in reverse order, and they are sorted before measuring. The
  // box that lacks its fourth number spans -100 to 0 in height, so the page is 200 by 100 and the
  // form is shifted by 100 both ways.
  const struct {
    std::string entries;
    std::vector<double> box;
    std::string content;
  } cases[] = {
      {"/BBox[0 0 36 144]",
       {0, 0, 72, 288},
       "q\n2.000000 0 0 2.000000 -0.000000 -0.000000 cm\n/X1 Do\nQ\n"},
      {"/BBox[10 10 0 0]",
       {0, 0, 80, 80},
       "q\n8.000000 0 0 8.000000 -0.000000 -0.000000 cm\n/X1 Do\nQ\n"},
      // A matrix of fractions is read as such, and the box fits the placement.
      {"/BBox[0 0 1000 1000]/Matrix[0.24 0 0 0.24 0 0]",
       {0, 0, 240, 240},
       "q\n1.000000 0 0 1.000000 -0.000000 -0.000000 cm\n/X1 Do\nQ\n"},
      // A short matrix or box reads its missing numbers as zeros, as a non-number reads.
      {"/BBox[0 0 100 100]/Matrix[1 0 0 1 3]",
       {0, 0, 100, 100},
       "q\n1.000000 0 0 1.000000 -3.000000 -0.000000 cm\n/X1 Do\nQ\n"},
      {"/BBox[0 0 100 100]/Matrix[1 0 0 1 3 /Five]",
       {0, 0, 100, 100},
       "q\n1.000000 0 0 1.000000 -3.000000 -0.000000 cm\n/X1 Do\nQ\n"},
      {"/BBox[-100 -100 100]",
       {0, 0, 200, 100},
       "q\n1.000000 0 0 1.000000 100.000000 100.000000 cm\n/X1 Do\nQ\n"},
      {"/BBox[0 0 100 0.001]",
       {0, 0, 7200000, 72},
       "q\n72000.000000 0 0 72000.000000 -0.000000 -0.000000 cm\n/X1 Do\nQ\n"},
  };
  for (const auto& c : cases) {
    const CosObj form = Object({StreamObject("/Type/XObject/Subtype/Form" + c.entries, "")}, 4);
    CPDFDoc scratch;
    CPDFImageXObject(form).DrawOnNewPage(scratch, kIdentity);
    ASSERT_EQ(PDDocGetNumPages(scratch.Doc()), 1) << c.entries;
    EXPECT_EQ(MediaBox(scratch.Doc()), c.box) << c.entries;
    // The shift is the box's lower left corner, negated and scaled, so a corner at 0 is printed as
    // -0.000000. The text is compared byte for byte, and that sign counts.
    EXPECT_EQ(PageContent(scratch.Doc()), c.content) << c.entries;
  }
}

TEST_F(PlacementTest, ImagesFillAPageOfTheirSizeAndBoxesWithoutAreaDrawNothing) {
  // The two further objects, 5 and 6, are forms without a usable box: one has no width, the other
  // has a number in place of the array.
  const CosObj image = Object(
      {StreamObject("/Type/XObject/Subtype/Image/Width 640/Height 480/BitsPerComponent 8"
                    "/ColorSpace/DeviceGray",
                    "x"),
       StreamObject("/Subtype/Form/BBox[0 0 0 50]", ""), StreamObject("/Subtype/Form/BBox 3", "")},
      4);
  CPDFDoc scratch;
  CPDFImageXObject(image).DrawOnNewPage(scratch, kIdentity);
  EXPECT_EQ(MediaBox(scratch.Doc()), (std::vector<double>{0, 0, 640, 480}));
  // An image fills the unit square, so the matrix carries the sample counts themselves, with no
  // enlargement to whole factors as for forms.
  EXPECT_EQ(PageContent(scratch.Doc()),
            "q\n640.000000 0.000000 0.000000 480.000000 0.000000 0.000000 cm\n/X1 Do\nQ\n");
  const PDPage page = PDDocAcquirePage(scratch.Doc(), 0);
  // The content names X1, so the page's resources must hold a stream under just that name or
  // nothing would be drawn.
  EXPECT_TRUE(CosDict(PDPageGetCosResources(page)).FindDict(atoms::XObject).FindStream("X1"));
  PDPageRelease(page);
  // Kept because objects 5 and 6 are fetched from this document later, after another one has been
  // opened.
  const CosDoc file = CosObjGetDoc(image);
  // An image under the least page side still names its own size as the page's media box; only
  // the page's geometry grows round it.
  const CosObj dot = Object({StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1"
                                          "/BitsPerComponent 8/ColorSpace/DeviceGray",
                                          "x")},
                            4);
  CPDFDoc tiny;
  CPDFImageXObject(dot).DrawOnNewPage(tiny, kIdentity);
  EXPECT_EQ(MediaBox(tiny.Doc()), (std::vector<double>{0, 0, 1, 1}));
  // With nothing to draw, not even an empty page is added.
  for (const uint32_t number : {5u, 6u}) {
    CPDFDoc empty;
    CPDFImageXObject(CosDocGetObjByID(file, number)).DrawOnNewPage(empty, kIdentity);
    EXPECT_EQ(PDDocGetNumPages(empty.Doc()), 0) << number;
  }
}

TEST_F(PlacementTest, ImagesTellTheirExtentAndTransform) {
  const CosObj stream =
      Object({StreamObject("/Type/XObject/Subtype/Image/Width 64/Height 32/BitsPerComponent 8"
                           "/ColorSpace/DeviceGray",
                           "x"),
              StreamObject("/Subtype/Form/BBox[0 0 1 1]", "")},
             4);
  CPDFImageXObject image(stream);
  EXPECT_TRUE(image.IsImage());
  // Read from the stream's dictionary and given as fixed numbers; the width and height fields
  // haven't been set yet.
  EXPECT_EQ(image.GetWidth(), 64 * kKSFixedOne);
  EXPECT_EQ(image.GetHeight(), 32 * kKSFixedOne);
  const KSFixedRect extent = image.GetExtent();
  EXPECT_EQ(std::tuple(extent.left, extent.top, extent.right, extent.bottom),
            std::tuple(0, 32 * kKSFixedOne, 64 * kKSFixedOne, 0));
  // No transform has been set up, so there is nothing to write before the image.
  EXPECT_STREQ(image.GetPrefix(), "");
  // The placement scales by the sample counts of the fields.
  image.width = 64;
  image.height = 32;
  // Builds the matrix from the two fields just set, so they must be filled in first.
  image.ResetTransform();
  EXPECT_STREQ(image.GetPrefix(), "q\n64 0 0 32 0 0 cm");
  EXPECT_STREQ(image.GetSuffix(), "Q\n");
  CPDFTransform half;
  half.Set(kKSFixedOne / 2, 0, 0, kKSFixedOne / 2, 0, 0);
  // Half of 64 by 32 is 32 by 16: the new transform is joined to the present one and doesn't
  // replace it.
  image.ConcatTransform(half);
  EXPECT_STREQ(image.GetPrefix(), "q\n32 0 0 16 0 0 cm");
  EXPECT_FALSE(CPDFImageXObject(CosDocGetObjByID(CosObjGetDoc(stream), 5)).IsImage());

  // Without a stream, the fields give the extent as they stand; a zero one gives none.
  CPDFImageXObject fields;
  fields.width = 3;
  // The height is still 0, and one missing side is enough to empty the whole extent.
  EXPECT_EQ(fields.GetExtent().right, 0);
  fields.height = 2;
  // Plain counts here, 3 and not 3 * kKSFixedOne, unlike the extent taken from a stream above.
  EXPECT_EQ(fields.GetExtent().right, 3);
  EXPECT_EQ(fields.GetExtent().top, 2);
}

// Gives an image held in memory four gray samples, two by two.
void SetTwoByTwoGray(CPDFImageXObject& image) {
  // Static because the image is given a pointer to the samples, which must still be there when the
  // image is written after this function has returned.
  static uint8_t samples[4] = {0, 64, 128, 255};
  image.data = samples;
  image.data_length = 4;
  image.width = image.height = 2;
  image.bits_per_component = 8;
  image.color_space = atoms::DeviceGray;
}

TEST_F(PlacementTest, AnImageIsWrittenOnceADocumentAndNamedFreely) {
  CPDFDoc doc;
  const PDPage first = doc.AppendPage(Rect(0, 0, 100, 100));
  const PDPage second = doc.AppendPage(Rect(0, 0, 100, 100));
  CPDFImageXObject image;
  SetTwoByTwoGray(image);
  // With a single gray component, setting the first key value is enough: 64 becomes the range [64
  // 64] in the Mask checked below.
  image.has_color_key = true;
  image.color_key[0] = 64;
  {
    // Takes the name SPEImg1 on the second page in advance, with a different stream. The first
    // page is unaffected, so the image gets that very name there, and on the second page it meets
    // a name already in use.
    CPDFPage holder(second, false);
    const CosObj other = CosNewStream(PDDocGetCosDoc(doc.Doc()), true, nullptr, 0, false,
                                      kCosNullObj, kCosNullObj, 0);
    holder.AddResource("XObject", "SPEImg1", other);
  }
  image.AddToPage(first);
  EXPECT_EQ(image.GetName(doc.Doc()), "SPEImg1");
  const CosObj written = image.GetCosObj();
  image.AddToPage(second);
  // Adding the image to a second page of the same document must reuse the stream written for the
  // first, or its samples would be stored twice.
  EXPECT_EQ(image.GetCosObj(), written);
  const CosDict placed(written);
  EXPECT_EQ(Text(placed.Get(atoms::Mask)), "[64 64]");
  EXPECT_TRUE(CPDFPage(second, false).HasResource("XObject", "SPEImg1"));
  PDPageRelease(first);
  PDPageRelease(second);
}

// A form takes the image written in its own document: once there, whatever document came first.
TEST_F(PlacementTest, AnImageGoesIntoTheFormsOfEachDocumentAsItsOwnStream) {
  CPDFDoc first, second;
  // The form starts without Resources, so AddToForm has to create both that dictionary and the
  // XObject dictionary inside it.
  const auto form_in = [](CPDFDoc& doc) {
    return CosNewStream(PDDocGetCosDoc(doc.Doc()), true, nullptr, 0, false, kCosNullObj,
                        kCosNullObj, 0);
  };
  // Follows Resources and XObject down to the name and returns the object itself, so that two
  // placements can be compared for identity and not just for equal content.
  const auto placed = [](CosObj form, const char* name) {
    return CosDict(form).FindDict(atoms::Resources).FindDict(atoms::XObject).Get(name).handle();
  };
  CPDFImageXObject image;
  SetTwoByTwoGray(image);

  const PDPage page = first.AppendPage(Rect(0, 0, 100, 100));
  image.AddToPage(page);
  PDPageRelease(page);
  const CosObj in_first = image.GetCosObj();
  const CosObj first_form = form_in(first);
  ASSERT_TRUE(image.AddToForm(first_form, "Im0"));
  // The page came first, and the form in the same document shares its stream.
  EXPECT_EQ(placed(first_form, "Im0"), in_first);

  const CosObj second_form = form_in(second);
  ASSERT_TRUE(image.AddToForm(second_form, "Im0"));
  const CosObj in_second = placed(second_form, "Im0");
  // A stream can't be shared between documents, so a second one is written here. From now on
  // GetCosObj answers with that one, not with the first document's.
  EXPECT_EQ(CosObjGetDoc(in_second), PDDocGetCosDoc(second.Doc()));
  EXPECT_EQ(image.GetCosObj(), in_second);
  EXPECT_EQ(Text(CosDict(in_second).Get(atoms::Width)), "2");
  // A second form of the same document gets a new name but no new stream.
  ASSERT_TRUE(image.AddToForm(form_in(second), "Im1"));
  EXPECT_EQ(image.GetCosObj(), in_second);
  // A page of that document names the same stream.
  const PDPage later = second.AppendPage(Rect(0, 0, 100, 100));
  image.AddToPage(later);
  PDPageRelease(later);
  EXPECT_EQ(image.GetCosObj(), in_second);

  // A plain dictionary isn't a form stream; the call reports this by its result and doesn't raise.
  EXPECT_FALSE(image.AddToForm(CosDict::New(PDDocGetCosDoc(second.Doc())), "Im2"));
}

// Drawing on the scratch page raises nothing once the page is there, but what stopped it is logged.
TEST_F(PlacementTest, AScratchPageLeftUnfinishedLogsWhy) {
  static RefusingSizes memory;
  memory.Restart();
  int unfinished = 0;
  // Ever smaller blocks refused: somewhere the page is made and its content is not. Smaller ones
  // would leave no room for the log itself.
  for (size_t refused = 64 * 1024; refused >= 1024; refused /= 2) {
    // Seven sizes are tried, from 65536 halved down to 1024. Where the drawing breaks off depends
    // on the size, so each round sorts itself into no page, a finished page or an unfinished one.
    SCOPED_TRACE(refused);
    CPDFDoc source;
    const CosDoc cos = PDDocGetCosDoc(source.Doc());
    const CosDict dict = CosDict::New(cos);
    dict.PutName(atoms::Subtype, CosName(atoms::Image));
    dict.PutInt(atoms::Width, 64);
    dict.PutInt(atoms::Height, 64);
    // 64 by 64 samples make 4096 bytes, so the image's own data is among the blocks that the
    // smaller limits refuse.
    CPDFImageXObject image(CosStream::New(cos, std::string(64 * 64, 'x'), dict));
    CPDFDoc scratch;
    // Blocks are refused during the drawing only. The documents are made before it, and the checks
    // afterwards need their memory again.
    memory.refused_from = refused;
    const KSErrorCode code = Try([&] { image.DrawOnNewPage(scratch, kIdentity); });
    memory.refused_from = SIZE_MAX;
    // Running out of memory must not reach the caller at any of the sizes.
    EXPECT_EQ(code, kNoError);
    if (PDDocGetNumPages(scratch.Doc()) != 1) continue;
    const PDPage page = PDDocAcquirePage(scratch.Doc(), 0);
    // The page's Contents entry tells whether the drawing was finished; a page without it is the
    // case wanted here.
    const bool drawn = CosDict(PDPageGetCosObj(page)).Has(atoms::Contents);
    PDPageRelease(page);
    if (drawn) continue;
    ++unfinished;
    bool logged = false;
    for (int32_t i = 0; i < PDDocErrLogCount(scratch.Doc()); ++i) {
      KSErrorCode entry = kNoError;
      char text[256] = {};
      PDDocErrLogGet(scratch.Doc(), i, &entry, text, sizeof text);
      // Other entries may stand in the log as well, so one that has both the memory error and the
      // source's name is enough.
      logged |=
          entry == kErrNoMemory && std::string_view(text).find("xobject") != std::string_view::npos;
    }
    EXPECT_TRUE(logged);
  }
  // Without this the test would also pass if no size had left a page unfinished and nothing had
  // been checked.
  EXPECT_GT(unfinished, 0);
}

TEST_F(PlacementTest, PagesGoWhereTheyAreAsked) {
  CPDFDoc doc;
  PDPage made = doc.CreatePage(Rect(0, 0, 10, 10), 0);
  PDPageRelease(made);
  for (int i = 0; i < 2; ++i) PDPageRelease(doc.AppendPage(Rect(0, 0, 20, 20)));
  // One page created and two appended make three; index 2 puts the new one before the last, giving
  // four.
  made = doc.CreatePage(Rect(0, 0, 30, 30), 2);
  EXPECT_EQ(PDPageGetNumber(made), 2);
  PDPageRelease(made);
  EXPECT_EQ(PDDocGetNumPages(doc.Doc()), 4);
  // A page that cannot go where it is asked is none, and the failure is noted in the log.
  PDDocErrLogClear(doc.Doc());
  // Index 9 lies beyond the four pages. The result is null with no error raised, and the page
  // count below stays at 4.
  EXPECT_EQ(doc.CreatePage(Rect(0, 0, 30, 30), 9), nullptr);
  ASSERT_EQ(PDDocErrLogCount(doc.Doc()), 1);
  KSErrorCode logged = 0;
  char text[256] = "";
  PDDocErrLogGet(doc.Doc(), 0, &logged, text, sizeof text);
  EXPECT_EQ(logged, kErrBadParameter);
  EXPECT_TRUE(std::string_view(text).starts_with("HANDLER document_wrapper.cpp line ")) << text;
  EXPECT_EQ(PDDocGetNumPages(doc.Doc()), 4);
  // A document without an Info title or a language answers with empty strings.
  EXPECT_EQ(doc.GetInfo("Title"), "");
  EXPECT_EQ(doc.GetLanguage(), "");
  EXPECT_FALSE(doc.HasFormFields());
  EXPECT_FALSE(doc.HasStructureTree());
  const CPDFDoc copy(doc);
  // A copy counts as borrowed even when the wrapper it was taken from had made its document
  // itself.
  EXPECT_TRUE(copy.Borrowed());
}

TEST_F(PlacementTest, ErrorsGoToTheAttachedCollectorOnly) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/error_manager<</errors[]>>"));
  const CosDoc cos = PDDocGetCosDoc(doc);
  // An error_manager entry in the catalog doesn't count as a collector; only an attached one does.
  EXPECT_EQ(CosDocGetErrorCollector(cos), nullptr);
  // With an empty message the record takes the standard text for its error code. If a message is
  // given, as in the next record, that text replaces its %s.
  const CPDFError record(kErrExpectedString, "", "", 5, -1, 1);
  EXPECT_EQ(record.Message(), "Expected a string object.");
  EXPECT_EQ(record.First(), 5);
  const CPDFError formatted(kErrExpectedString, "Error ('%s') getting object ID #3", "", 0, 0, 1);
  EXPECT_EQ(formatted.Message(), "Error ('Expected a string object.') getting object ID #3");
  // Reported before a collector is attached, so it is dropped: the collector ends up with two
  // errors, not three.
  ReportError(cos, record);
  CPDFErrorCollector collector;
  CosDocAttachErrorCollector(cos, &collector);
  ReportError(cos, record);
  // Takes an object instead of a document and has to find the collector through the object's
  // document.
  ReportErrorForObject(CosDocGetRoot(cos), formatted);
  ASSERT_EQ(collector.errors.size(), 2u);
  CPDFError reset = collector.errors[1];
  reset.Reset();
  // -1 stands for "not set", since 0 is an ordinary value in these numbers.
  EXPECT_EQ(reset.First(), -1);
  EXPECT_EQ(reset.Fourth(), -1);
}

TEST_F(PlacementTest, DocumentsAnswerForTheirCatalogAndInfo) {
  const std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Tag(p0)>>";
  const PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/Lang<FEFF00640065>/" + std::string(format_names::kFormKey) +
           "<</Fields[5 0 R]>>"
           "/StructTreeRoot<</K 6 0 R>>>>",
       "<</Type/Pages/Kids[3 0 R]/Count 1>>", page, "<</Title<FEFF00470072006F00DF>>>", "<</T(a)>>",
       "<</S/P>>"},
      "/Info 4 0 R"));
  CPDFDoc wrapper(doc);
  EXPECT_TRUE(wrapper.Borrowed());
  // The title is stored as UTF-16 with a byte order mark and returned as UTF-8: 00DF becomes the
  // two bytes C3 9F. The language, 0064 0065, becomes "de" in the same way.
  EXPECT_EQ(wrapper.GetInfo("Title"), "Gro\xC3\x9F");
  EXPECT_EQ(wrapper.GetInfo("Author"), "");
  EXPECT_EQ(wrapper.GetLanguage(), "de");
  EXPECT_TRUE(wrapper.HasFormFields());
  EXPECT_TRUE(wrapper.HasStructureTree());
  // Pages go where they are asked: index 0 first, a negative one before the first, and an
  // appended one last.
  const KSFixedRect box = Rect(0, 0, 20, 30);
  // Both rounds insert at the front, so each new page is number 0 and pushes the tagged page back
  // by one.
  for (const int32_t index : {0, -1}) {
    const PDPage made = wrapper.CreatePage(box, index);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PDPageGetNumber(made), 0);
    PDPageRelease(made);
  }
  const PDPage last = wrapper.AppendPage(box);
  ASSERT_NE(last, nullptr);
  // The original page and two inserted ones make three, so the appended page is number 3.
  EXPECT_EQ(PDPageGetNumber(last), 3);
  PDPageRelease(last);
  // Pages made by the wrapper have no Tag and show as "?". The tagged page has moved from first to
  // third place.
  EXPECT_EQ(Tags(doc), (Strings{"?", "?", "p0", "?"}));
  {
    const CPDFDoc copy(wrapper);
    EXPECT_TRUE(copy.Borrowed());
  }
  EXPECT_EQ(PDDocGetNumPages(doc), 4);  // a copy never closes the document

  const PDDoc bare = Open(
      FlatPdf(1, "p", "/" + std::string(format_names::kFormKey) + "<</NeedAppearances true>>"));
  // A form dictionary without Fields is an error and not simply "no fields", so callers must be
  // ready for a raise.
  EXPECT_RAISES(kErrExpectedArray, CPDFDoc(bare).HasFormFields());
  // A structure tree root without a K entry has no content and counts as no tree.
  EXPECT_FALSE(
      CPDFDoc(Open(FlatPdf(1, "p", "/StructTreeRoot<</Type/StructTreeRoot>>"))).HasStructureTree());
  EXPECT_EQ(CPDFDoc(bare).GetLanguage(), "");
}

TEST_F(PlacementTest, FontDescriptions) {
  const PDDoc doc = Open(
      FlatPdf(1, "p", "",
              {"<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Helvetica-BoldOblique/ToUnicode null>>",
               "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<<>>"
               "/Encoding<</Differences[]>>/FirstChar 0/LastChar 0/Widths[0]/Name/AB+x>>",
               "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<<>>"
               "/FirstChar 0/LastChar 0/Widths[0]>>",
               "<</Type/Font/Subtype/Type1/BaseFont/Symbol>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  // This font has no descriptor, so its traits come from the name: the part before the plus marks
  // a subset, Bold gives 700 and Oblique gives italic. A ToUnicode entry of null counts as absent.
  const CPDFFont bold(CosDocGetObjByID(cos, 4));
  EXPECT_TRUE(bold.Subset());
  EXPECT_TRUE(bold.Italic());
  EXPECT_EQ(bold.Weight(), 700);
  EXPECT_FALSE(bold.ToUnicode());
  EXPECT_FALSE(bold.Embedded());
  // Type 3 glyphs are drawn by the file's own procedures, so the font counts as embedded, and as a
  // subset even without a name. With no Encoding entry the answer is "Custom".
  const CPDFFont type3(CosDocGetObjByID(cos, 6));
  EXPECT_TRUE(type3.Embedded());
  EXPECT_TRUE(type3.Subset());
  EXPECT_EQ(type3.Encoding(), "Custom");
  EXPECT_EQ(CPDFFont(CosDocGetObjByID(cos, 7)).GenericFamily(), "Symbol");
  CCosObj description;
  bold.Describe(description);
  const std::string text = Text(description.GetCosObj());
  // The full name keeps its subset tag, while the family name starts after it. Cutting at 60
  // characters leaves the later entries out of the comparison.
  EXPECT_EQ(text.substr(0, 60), "<</name (ABCDEF+Helvetica-BoldOblique) /family_name (Helveti");
  EXPECT_EQ(text.find("CID_system_info"), std::string::npos);
  // An object that isn't a font gives a wrapper without a font; the constructor doesn't raise.
  EXPECT_EQ(CPDFFont(CosValue::Int(3)).Font(), nullptr);
}

// A name as long as a file may hold is kept whole; a Type 0 font is named by its descendant.
TEST_F(PlacementTest, FontNamesOfAnyLengthAndOfDescendants) {
  // Nine characters of tag and 118 more make 127 bytes.
  const std::string long_name = "ABCDEFGH+" + std::string(118, 'x');
  const PDDoc doc = Open(FlatPdf(
      1, "p", "",
      {"<</Type/Font/Subtype/Type1/BaseFont/" + long_name + ">>",
       "<</Type/Font/Subtype/Type0/BaseFont/Top/Encoding/Identity-H/DescendantFonts[6 0 R]>>",
       "<</Type/Font/Subtype/CIDFontType2/BaseFont/Down+Sans/CIDSystemInfo<</"
       "Registry(" +
           std::string(format_names::kRegistry) +
           ")"
           "/Ordering(Japan1)/Supplement 4>>/FontDescriptor 7 0 R>>",
       "<</Type/FontDescriptor/FontName/Down+Sans/Flags 4/FontBBox[0 0 1 1]/ItalicAngle 0"
       "/Ascent 1/Descent 0/CapHeight 1/StemV 1>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CPDFFont named(CosDocGetObjByID(cos, 4));
  EXPECT_EQ(named.GetName(), long_name);
  EXPECT_TRUE(named.Subset());  // any number of capitals makes a tag
  const CPDFFont composite(CosDocGetObjByID(cos, 5));
  // The outer font is called Top, yet the descendant's name is given. Its "Down+" is no subset
  // tag, because it isn't all capitals.
  EXPECT_EQ(composite.GetName(), "Down+Sans");
  EXPECT_FALSE(composite.Subset());
  CCosObj description;
  composite.Describe(description);
  const std::string text = Text(description.GetCosObj());
  // The type, too, is that of the descendant and not Type0. The character collection is written as
  // registry, hyphen and ordering, without the supplement.
  EXPECT_NE(text.find("/font_type (CIDFontType2)"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(format_names::kRegistry) + "-Japan1"), std::string::npos) << text;
}

TEST(FontMetricsTest, DescribedInTheirOrder) {
  const CosDoc doc = CosDocCreate(0);
  PDFontMetricsRec metrics{};
  // The record holds left, top, right, bottom, but the text lists left, bottom, right, top, hence
  // [-1 -200 1000 900]. The box is in fixed numbers, while the other metrics are plain integers
  // and are written unscaled.
  metrics.fontBBox = {-kKSFixedOne, 900 * kKSFixedOne, 1000 * kKSFixedOne, -200 * kKSFixedOne};
  metrics.missingWidth = 250;
  metrics.stemV = 80;
  metrics.ascent = 718;
  metrics.descent = -207;
  metrics.italicAngle = -12;
  metrics.baselineOffset = -3;
  const CCosDict target(CosDict::New(doc));
  CPDFFont::DescribeMetrics(metrics, target);
  // Metrics left at zero are written as well, so a reader finds the same set of entries for each
  // font.
  EXPECT_EQ(Text(target.GetCosObj()),
            "<</BBox [-1 -200 1000 900] /missingWidth 250 /stemV 80 /stemH 0 /capHeight 0 "
            "/xHeight 0 /ascent 718 /descent -207 /leading 0 /maxWidth 0 /avgWidth 0 "
            "/italicAngle -12 /baselineAdj -3 >>");
  // There is no fixture here to close the document, so the test does it after its last use of the
  // dictionary.
  CosDocClose(doc);
}

TEST_F(PlacementTest, FontsFromPageContentFontsAndTheirSystemFamilies) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "",
      {"<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Helvetica-BoldOblique/FontDescriptor 7 0 R>>",
       "<</Type/Font/Subtype/TrueType/BaseFont/Gadget-Bold/FontDescriptor 6 0 R>>",
       "<</Type/FontDescriptor/FontName/Gadget-Bold/Flags 32/FontFamily(Gadget Sans)"
       "/FontBBox[0 0 1 1]/ItalicAngle 0/Ascent 1/Descent 0/CapHeight 1/StemV 1>>",
       "<</Type/FontDescriptor/FontName/ABCDEF+Helvetica-BoldOblique/Flags 96"
       "/FontBBox[0 0 1 1]/ItalicAngle -12/Ascent 1/Descent 0/CapHeight 1/StemV 1>>"}));
  const CosDoc cos = PDDocGetCosDoc(doc);
  for (const uint32_t number : {4u, 5u}) {
    const CosObj dict = CosDocGetObjByID(cos, number);
    const PDEFont element = PDEFontCreateFromCosObj(&dict);
    const CPDFFont from_element(element);
    // The element is released while from_element is still in use, so the wrapper has to keep its
    // font without help from the element.
    PDERelease(reinterpret_cast<PDEObject>(element));
    const CPDFFont from_dict(dict);
    ASSERT_NE(from_element.Font(), nullptr);
    // Both routes must lead to the same font handle, not merely to equal descriptions.
    EXPECT_EQ(from_element.Font(), from_dict.Font());
    EXPECT_EQ(from_element.GetName(), from_dict.GetName());
    EXPECT_EQ(from_element.Weight(), 700);
  }
  // The subset tag goes; a descriptor's FontFamily is the family.
  EXPECT_EQ(CPDFFont(CosDocGetObjByID(cos, 4)).GetOSFontFamily(), "Helvetica");
  EXPECT_EQ(CPDFFont(CosDocGetObjByID(cos, 5)).GetOSFontFamily(), "Gadget Sans");
  EXPECT_EQ(CPDFFont(CosValue::Int(3)).GetOSFontFamily(), "");
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

TEST_F(PlacementTest, ResourcesCountInheritedNamesAndTakeOnlyIndirectStreams) {
  // The page has no Resources of its own; they come from the node above it. An entry whose value
  // is null counts as missing.
  const PDDoc doc = Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                                  "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 10 10]"
                                  "/Resources<</XObject<</Inh 4 0 R/Gone null>>>>>>",
                                  "<</Type/Page/Parent 2 0 R>>", StreamObject("", "")}));
  const PDPage page = PDDocAcquirePage(doc, 0);
  const description::CPDFPage holder(page, true);
  EXPECT_TRUE(holder.HasResource("XObject", "Inh"));
  EXPECT_FALSE(holder.HasResource("XObject", "Gone"));
  EXPECT_FALSE(holder.HasResource("Font", "Inh"));
  const CosDoc cos = PDDocGetCosDoc(doc);
  EXPECT_RAISES(kErrExpectedStream, holder.AddResource("XObject", "D", CosDict::New(cos)));
  holder.AddResource("XObject", "New", CosDocGetObjByID(cos, 4));
  EXPECT_TRUE(holder.HasResource("XObject", "New"));
  // The name is SPE, the given stem and the first free number. Each call also registers its name,
  // so the second gets the next number even though the stream is the same.
  EXPECT_EQ(description::AssignResourceName(holder, CosDocGetObjByID(cos, 4), "Img"), "SPEImg1");
  EXPECT_EQ(description::AssignResourceName(holder, CosDocGetObjByID(cos, 4), "Img"), "SPEImg2");
}

// An entry that cannot be read counts as free, and the failure to read it goes into the log.
TEST_F(PlacementTest, AnUnreadableResourceIsLoggedAndCountsAsFree) {
  std::string pdf = MakePdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 10 10]>>",
       "<</Type/Page/Parent 2 0 R/Resources<</XObject 4 0 R>>>>", "<</A 5 0 R>>", "<</B 1>>"});
  // The replacement is as long as the object header, 7 characters, so the offsets of all other
  // objects stay right and only object 5 becomes unreadable.
  pdf.replace(pdf.find("5 0 obj"), 7, "garbage");
  const PDDoc doc = OpenPath(Write(pdf), false);
  const PDPage page = PDDocAcquirePage(doc, 0);
  const description::CPDFPage holder(page, true);
  // Opening the file may already have logged something, so entries are counted from here.
  const int32_t before = PDDocErrLogCount(doc);
  EXPECT_FALSE(holder.HasResource("XObject", "A"));
  ASSERT_EQ(PDDocErrLogCount(doc), before + 1);
  KSErrorCode logged = 0;
  char text[256] = {};
  PDDocErrLogGet(doc, before, &logged, text, sizeof text);
  EXPECT_EQ(logged, kErrBadObjectLabel);
  EXPECT_NE(std::string_view(text).find("HANDLER"), std::string_view::npos) << text;
}

// What the document layer and then the direct edit of the page fail to add is logged at each try,
// and the direct edit's failure reaches the caller.
TEST_F(PlacementTest, AResourceThatNeitherRoadCanAddIsLoggedAtEachTry) {
  const std::string pdf = MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                                   "<</Type/Pages/Count 1/Kids[3 0 R]/MediaBox[0 0 10 10]>>",
                                   "<</Type/Page/Parent 2 0 R>>", StreamObject("", "")});
  // Both documents come from the same bytes, so object 4 exists in each and differs only in its
  // owner.
  const PDDoc doc = Open(pdf);
  const PDDoc other = Open(pdf);
  const PDPage page = PDDocAcquirePage(doc, 0);
  const description::CPDFPage holder(page, true);
  // A stream of another document can go into neither.
  const CosObj stream = CosDocGetObjByID(PDDocGetCosDoc(other), 4);
  // Calls the document layer alone to learn which error it gives for this stream. It comes before
  // the log is counted, so its own traces don't matter.
  const KSErrorCode refused = Try([&] { PDPageAddCosResource(page, "XObject", "A", stream); });
  ASSERT_NE(refused, kNoError);
  const int32_t before = PDDocErrLogCount(doc);
  const KSErrorCode code = Try([&] { holder.AddResource("XObject", "A", stream); });
  EXPECT_NE(code, kNoError);
  ASSERT_EQ(PDDocErrLogCount(doc), before + 2);
  for (const int32_t entry : {before, before + 1}) {
    KSErrorCode logged = 0;
    char text[256] = {};
    PDDocErrLogGet(doc, entry, &logged, text, sizeof text);
    // The first entry has the document layer's error, the second that of the direct edit, which is
    // also the one raised to the caller.
    EXPECT_EQ(logged, entry == before ? refused : code);
    EXPECT_NE(std::string_view(text).find("HANDLER"), std::string_view::npos) << text;
  }
}

}  // namespace
}  // namespace zolf::test
