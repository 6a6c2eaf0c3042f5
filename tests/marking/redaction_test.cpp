#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <regex>
#include <vector>

#include "codecs/jpx/filters.h"
#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "document/flags.h"
#include "document/save/save.h"
#include "graphics/model/color_converter.h"
#include "io/streams/memory_streams.h"
#include "marking/redaction/cleanup.h"
#include "marking/redaction/coverage.h"
#include "marking/redaction/region.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/notifications.h"
#include "runtime/thread.h"
#include "support/jpx_files.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"
#include "zolf/cos_doc.h"
#include "zolf/draw.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/redaction.h"

namespace zolf::test {
namespace {

using redaction::Region;
using redaction::RegionList;

constexpr KSFixed F(double v) { return static_cast<KSFixed>(v * 65536); }

KSFixedQuad Quad(double l, double b, double r, double t) {
  return {{F(l), F(t)}, {F(r), F(t)}, {F(l), F(b)}, {F(r), F(b)}};
}

Region RectRegion(double l, double b, double r, double t, uint16_t kinds = 0xFFFF) {
  Region region;
  region.outline = vexel::AreaPath::FromRect({l, b, r, t});
  region.kinds = kinds;
  return region;
}

const std::string kFont = "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";

// One page of the given content and resources; `more` are objects 5 on.
std::string OnePage(const std::string& content, const std::string& resources = kFont,
                    const std::string& page_entries = "", const Strings& more = {}) {
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<<" +
                         resources + ">>" + page_entries + ">>",
                     StreamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

std::string PageContent(PDDoc doc) {
  const CosDict page(PDDocGetPageObjByNum(doc, 0));
  std::string all;
  const CosValue contents = page.Get(atoms::Contents);
  const auto add = [&](CosValue stream) {
    const Bytes data = CosStream(stream).ReadAll();
    all.append(data.begin(), data.end());
  };
  if (contents.IsArray()) {
    for (const CosValue part : contents.AsArray()) add(part);
  } else {
    add(contents);
  }
  return all;
}

class RedactionTest : public DocumentTest {
 protected:
  // 8-bit gray images, and a row of 200 of their samples.
  static inline const std::string kGray =
      "/Type/XObject/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8";
  static inline const std::string kFineRow = std::string(200, '\x80');

  // A page that draws object 5, the first of `images`, over 200 by 100 units, and with `twice`
  // small once more, apart, redacted by a strip over the columns 110 and 111 of a 200-sample row.
  // The covered image, which the document `doc` holds.
  CosDict RedactStripOf(const Strings& images, bool twice, PDDoc& doc) {
    const std::string content =
        twice ? "q 200 0 0 100 0 0 cm /Im0 Do Q q 20 0 0 10 0 600 cm /Im0 Do Q"
              : "q 200 0 0 100 0 0 cm /Im0 Do Q";
    doc = Open(OnePage(content, "/XObject<</Im0 5 0 R>>", "", images));
    EXPECT_TRUE(ApplyArea(doc, 110, -10, 112, 200));
    return CoveredImage(doc, twice);
  }

  // The image, object 5, that a redaction covered where the page draws it: when the page draws it
  // elsewhere too, the copy made for the covered drawing, the one other image of the page's.
  static CosDict CoveredImage(PDDoc doc, bool shared) {
    const CosObj image = CosDocGetObjByID(doc->cos, 5);
    if (!shared) return CosDict(image);
    const CosDict xobjects =
        CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
    EXPECT_EQ(xobjects.Count(), 2) << PageContent(doc);
    for (const CosEntry entry : xobjects) {
      if (entry.value != image) return CosDict(entry.value);
    }
    return CosDict();
  }

  bool ApplyArea(PDDoc doc, double l, double b, double r, double t,
                 RedactColorValue* color = nullptr) {
    KSFixedQuad quad = Quad(l, b, r, t);
    RedactRegionDesc desc{};
    desc.size = sizeof desc;
    desc.quads = &quad;
    desc.numQuads = 1;
    desc.color = color;
    return RedactApplyParams(doc, &desc, 1, nullptr, nullptr);
  }
};

TEST_F(RedactionTest, AnnotationsKeepQuadsColourAndPage) {
  PDDoc doc = Open(FlatPdf(2));
  KSFixedQuad quads[] = {Quad(10, 20, 30, 40), Quad(50, 5, 70, 25)};
  RedactColorValue color{kRedactColorRGB, {F(1), 0, F(0.5), 0}};
  RedactRegionDesc desc{};
  desc.size = sizeof desc;
  desc.page = 1;
  desc.quads = quads;
  desc.numQuads = 2;
  desc.color = &color;
  const PDAnnot annot = RedactCreateAnnots(doc, &desc);
  KSFixedRect rect;
  PDAnnotGetRect(annot, &rect);
  EXPECT_EQ(rect, Rect(10, 5, 70, 40));
  double numbers[16];
  const CosArray points = CosDict(annot).FindArray(atoms::QuadPoints);
  ASSERT_EQ(points.size(), 16);
  ASSERT_TRUE(points.ReadNumbers(numbers));
  // Bottom-left, bottom-right, top-left, top-right.
  EXPECT_EQ(std::vector<double>(numbers, numbers + 8),
            (std::vector<double>{10, 20, 30, 20, 10, 40, 30, 40}));
  EXPECT_EQ(CosDict(annot).FindArray(atoms::IC).size(), 3);
  EXPECT_EQ(RedactGetAnnotPage(annot, nullptr), 1);

  RedactRegionDesc read{};
  read.size = sizeof read;
  ASSERT_TRUE(RedactGetAnnotParams(annot, &read));
  EXPECT_EQ(read.page, 1);
  ASSERT_EQ(read.numQuads, 2u);
  EXPECT_EQ(read.quads[1].bl.h, F(50));
  EXPECT_EQ(read.quads[1].tr.v, F(25));
  ASSERT_TRUE(read.color);
  EXPECT_EQ(read.color->space, kRedactColorRGB);
  EXPECT_EQ(read.color->value[2], F(0.5));
  KSfree(read.quads);
  KSfree(read.color);

  desc.numQuads = 0;
  EXPECT_RAISES(kErrBadParameter, RedactCreateAnnots(doc, &desc));
  desc.numQuads = 1;
  desc.page = -1;
  EXPECT_RAISES(kErrBadParameter, RedactCreateAnnots(doc, &desc));
  EXPECT_FALSE(RedactGetAnnotParams(CosDocGetObjByID(doc->cos, 3), &read));
}

// The declared size is all of the record that the caller owns: one too short for the fields is
// refused and left as it was, and a longer one keeps its size.
TEST_F(RedactionTest, DescriptionsShorterThanTheirFieldsAreRefused) {
  PDDoc doc = Open(FlatPdf(1));
  KSFixedQuad quad = Quad(10, 20, 30, 40);
  RedactRegionDesc desc{};
  desc.size = sizeof desc;
  desc.quads = &quad;
  desc.numQuads = 1;
  const PDAnnot annot = RedactCreateAnnots(doc, &desc);
  desc.size = offsetof(RedactRegionDesc, overlayText);
  EXPECT_RAISES(kErrBadParameter, RedactCreateAnnots(doc, &desc));
  EXPECT_FALSE(RedactSetAnnotParams(annot, &desc));

  struct {
    RedactRegionDesc desc;
    uint8_t guard[8];
  } held{};
  std::memset(held.guard, 0xAB, sizeof held.guard);
  held.desc.size = offsetof(RedactRegionDesc, quads);
  held.desc.page = 7;
  EXPECT_FALSE(RedactGetAnnotParams(annot, &held.desc));
  EXPECT_EQ(held.desc.page, 7);
  EXPECT_EQ(held.desc.quads, nullptr);

  held.desc.size = sizeof held;
  ASSERT_TRUE(RedactGetAnnotParams(annot, &held.desc));
  EXPECT_EQ(held.desc.size, sizeof held);
  EXPECT_EQ(held.desc.page, 0);
  ASSERT_EQ(held.desc.numQuads, 1u);
  EXPECT_EQ(held.guard[0], 0xAB);
  KSfree(held.desc.quads);
}

TEST_F(RedactionTest, CounterClockwiseQuadPointsCoverTheirWholeMark) {
  PDDoc doc = Open(OnePage("", kFont, "/Annots[5 0 R]",
                           {"<</Type/Annot/Subtype/Redact/Rect[100 100 200 150]"
                            "/QuadPoints[100 100 200 100 200 150 100 150]/P 3 0 R>>"}));
  const Region region = redaction::RegionFromAnnot(CosDocGetObjByID(doc->cos, 5), -1, doc);
  ASSERT_TRUE(region.outline);
  EXPECT_EQ(region.page, 0);
  // A bow-tie through these corners would leave the left and right wedges out.
  EXPECT_EQ(region.outline->InPath({101, 101, 199, 149}), vexel::AreaOverlap::kInside);
  // Without IC a region leaves white.
  EXPECT_EQ(region.color.space, kRedactColorRGB);
  EXPECT_EQ(region.color.value[0], F(1));
}

// A mark of many quadrilaterals, as a hostile file may hold, is united in a time near its size.
TEST_F(RedactionTest, AMarkOfManyQuadrilateralsIsUnitedPromptly) {
  std::string numbers;
  constexpr int kQuads = 20000;
  for (int i = 0; i < kQuads; ++i) {
    const int x = (i % 200) * 3, y = (i / 200) * 7;
    for (const int v : {x, y, x + 2, y, x, y + 5, x + 2, y + 5}) numbers += std::to_string(v) + ' ';
  }
  PDDoc doc = Open(OnePage(
      "", kFont, "/Annots[5 0 R]",
      {"<</Type/Annot/Subtype/Redact/Rect[0 0 600 700]/P 3 0 R/QuadPoints[" + numbers + "]>>"}));
  const Region region = redaction::RegionFromAnnot(CosDocGetObjByID(doc->cos, 5), -1, doc);
  ASSERT_TRUE(region.outline);
  EXPECT_EQ(region.outline->InPath({0, 0, 2, 5}), vexel::AreaOverlap::kInside);
  EXPECT_EQ(region.outline->InPath({597, 693, 599, 698}), vexel::AreaOverlap::kInside);
  EXPECT_EQ(region.outline->InPath({2, 0, 3, 5}), vexel::AreaOverlap::kApart);
  EXPECT_EQ(region.outline->InPath({300, 350, 302, 355}), vexel::AreaOverlap::kInside);
}

TEST(RedactionCoverage, WholeAndPartialRegions) {
  const RegionList regions = {RectRegion(0, 0, 10, 4), RectRegion(-5, -5, 50, 50, 0x04),
                              RectRegion(5, 0, 20, 10)};
  const KSFixedRect box = {F(0), F(10), F(10), F(0)};  // left, top, right, bottom
  RegionList meeting;
  auto coverage = redaction::RegionsCoveringRect(regions, box, 0xFFFF, &meeting, 0);
  EXPECT_TRUE(coverage.counts);
  EXPECT_EQ(coverage.whole_kinds, 0x04);
  // The region that covers the box wholly replaces those before it.
  ASSERT_EQ(meeting.size(), 2u);
  EXPECT_EQ(meeting[0].kinds, 0x04);
  coverage = redaction::RegionsCoveringRect(regions, box, 0x01, &meeting, 0);
  EXPECT_EQ(coverage.whole_kinds, 0);
  EXPECT_EQ(meeting.size(), 2u);

  // 40 % of the height and 40 % of the area count at 0.3; 20 % of the height needs 30 % of it.
  const RegionList high = {RectRegion(0, 0, 10, 4)};
  EXPECT_TRUE(redaction::RegionsCoveringRect(high, box, 0xFFFF, nullptr, 0.3).counts);
  const RegionList low = {RectRegion(0, 0, 10, 2)};
  EXPECT_FALSE(redaction::RegionsCoveringRect(low, box, 0xFFFF, nullptr, 0.3).counts);
}

// A slanted quadrilateral holds the points of its edges and corners and nothing past them, also
// level with its rightmost corner.
TEST(RedactionCoverage, PointsInASlantedQuad) {
  KSFixedQuad quad;
  quad.tl = {F(0), F(10)};
  quad.tr = {F(10), F(12)};
  quad.bl = {F(2), F(0)};
  quad.br = {F(12), F(2)};
  const std::pair<redaction::RealPoint, bool> cases[] = {
      {{5, 11}, true},    {{1, 5}, true},     {{11, 7}, true},   {{7, 1}, true},
      {{6, 6}, true},     {{0, 10}, true},    {{12, 2}, true},   {{0, 0}, false},
      {{12, 12}, false},  {{5, 11.5}, false}, {{7, 0.5}, false}, {{0.5, 2}, false},
      {{11.5, 10}, false}};
  for (const auto& [point, inside] : cases) {
    EXPECT_EQ(redaction::PointInQuad(point, quad), inside) << point.x << " " << point.y;
  }
  // Level with the rightmost corner: on a steep edge there, or just inside or outside it.
  KSFixedQuad steep;
  steep.tl = {F(0), F(10)};
  steep.tr = {F(10), F(10.0017)};
  steep.bl = {F(0), F(0)};
  steep.br = {F(10.0017), F(0)};
  for (const auto& [point, inside] :
       std::initializer_list<std::pair<redaction::RealPoint, bool>>{{{10.0009, 5}, true},
                                                                    {{10.0011, 3.5}, true},
                                                                    {{10.0017, 12}, false},
                                                                    {{10.0017, -2}, false}}) {
    EXPECT_EQ(redaction::PointInQuad(point, steep), inside) << point.x << " " << point.y;
  }
  // A box that juts out past the right edge is not inside, though its corners share A's x.
  KSFixedRect jutting = {F(6), F(8), F(12), F(6)};
  EXPECT_FALSE(RedactRectInQuad(&jutting, &quad));
  KSFixedRect within = {F(4), F(8), F(10), F(4)};
  EXPECT_TRUE(RedactRectInQuad(&within, &quad));
  redaction::RealPoint at;
  EXPECT_EQ(redaction::SegmentIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, at), 1);
  EXPECT_NEAR(at.x, 5, 1e-9);
  EXPECT_NEAR(at.y, 5, 1e-9);
  EXPECT_EQ(redaction::SegmentIntersection({0, 0}, {4, 4}, {2, 2}, {6, 6}, at), 2);
  EXPECT_EQ(redaction::SegmentIntersection({0, 0}, {4, 4}, {5, 5}, {6, 6}, at), 0);
  EXPECT_EQ(redaction::SegmentIntersection({1, 0}, {1, 4}, {1, 2}, {1, 6}, at), 2);
}

TEST(RedactionCoverage, PointsInQuads) {
  const KSFixedQuad quad = Quad(0, 0, 10, 10);
  const std::pair<redaction::RealPoint, bool> cases[] = {
      {{5, 5}, true},   {{0, 5}, true},   {{10, 10}, true}, {{10, 3}, true},
      {{11, 5}, false}, {{5, 12}, false}, {{-1, 5}, false}};
  for (const auto& [point, inside] : cases) {
    EXPECT_EQ(redaction::PointInQuad(point, quad), inside) << point.x << " " << point.y;
  }
  KSFixedQuad child = Quad(2, 2, 8, 8), parent = Quad(0, 0, 10, 10);
  EXPECT_TRUE(RedactQuadInQuad(&child, &parent));
  EXPECT_FALSE(RedactQuadInQuad(&parent, &child));
  KSFixedRect rect = Rect(1, 1, 9, 9);
  EXPECT_TRUE(RedactRectInQuad(&rect, &parent));
}

TEST_F(RedactionTest, TextGoesByCharactersAndPathsAreCut) {
  PDDoc doc =
      Open(OnePage("BT /F1 20 Tf 100 700 Td (alpha bravo charlie) Tj ET\n"
                   "0 0 1 rg 100 400 200 100 re f\n"
                   "1 0 0 RG 4 w 50 300 m 550 300 l S\n"
                   "0 1 0 rg 160 100 40 40 re f\n"));
  // "bravo" runs from 154.5 to 204.5 (Helvetica at 20); the area also takes the middle of the
  // blue box, a stretch of the red line and the whole green square.
  ASSERT_TRUE(ApplyArea(doc, 152, 80, 207, 760));
  const std::string content = PageContent(doc);
  EXPECT_EQ(content.find("bravo"), std::string::npos) << content;
  EXPECT_NE(content.find("alpha"), std::string::npos) << content;
  EXPECT_NE(content.find("charlie"), std::string::npos) << content;
  EXPECT_EQ(content.find("0 1 0 rg"), std::string::npos) << content;
  // The red line breaks into two subpaths: a move starts each.
  const size_t red = content.find("1 0 0 RG");
  ASSERT_NE(red, std::string::npos);
  size_t moves = 0;
  for (size_t at = content.find(" m\n", red); at != std::string::npos;
       at = content.find(" m\n", at + 1)) {
    ++moves;
  }
  EXPECT_EQ(moves, 2u) << content;
  EXPECT_TRUE(PDDocGetAllFlags(doc) & kPDDocContentWasRemoved);
}

// A page whose content cannot be gone through is a failed redaction, never a page reported as
// redacted with what the area covers still on it.
TEST_F(RedactionTest, APageThatCannotBeGoneThroughFailsTheRedaction) {
  PDDoc doc = Open(OnePage("0 1 0 rg 160 100 40 40 re f\n1 0 0 rg 400 400 40 40 re f\n"));
  PDPage page = PDDocAcquirePage(doc, 0);
  PDEContent content = PDPageAcquirePDEContent(page, nullptr);
  // A marker in a clip is a member that cannot be copied, as the pass copies a clip.
  const PDEClip clip = PDEClipCreate();
  const PDEElement marker = reinterpret_cast<PDEElement>(PDEEndContainerCreate());
  PDEClipAddElem(clip, -1, marker);
  PDEElementSetClip(PDEContentGetElem(content, 0), clip);
  PDERelease(reinterpret_cast<PDEObject>(marker));
  PDERelease(reinterpret_cast<PDEObject>(clip));
  PDPageSetPDEContent(page, nullptr);
  PDPageReleasePDEContent(page, nullptr);
  PDPageRelease(page);
  EXPECT_RAISES(kErrBadParameter, ApplyArea(doc, 150, 90, 210, 150));
  EXPECT_NE(PageContent(doc).find("0 1 0 rg"), std::string::npos);
}

// A closed outline cut by the area goes on through the corner where it closed, so the stroke
// keeps its join there: a rectangle and a closed polygon each come back as two pieces, the one
// through that corner running on from its last edge into its first.
TEST_F(RedactionTest, ACutClosedStrokeKeepsTheJoinWhereItCloses) {
  for (const std::string outline :
       {"100 300 200 100 re", "100 300 m 300 300 l 300 400 l 100 400 l h"}) {
    PDDoc doc = Open(OnePage("1 0 0 RG 10 w " + outline + " S\n"));
    ASSERT_TRUE(ApplyArea(doc, 180, 250, 220, 450));
    const std::string content = PageContent(doc);
    size_t moves = 0;
    for (size_t at = content.find(" m\n"); at != std::string::npos;
         at = content.find(" m\n", at + 1)) {
      ++moves;
    }
    EXPECT_EQ(moves, 2u) << outline << "\n" << content;
    EXPECT_NE(content.find("100 400 l\n100 300 l\n180 300 l\n"), std::string::npos)
        << outline << "\n"
        << content;
  }
}

// The page drawn `scale` times 72 dpi into rows of RGB pixels from the lowest y up.
std::vector<uint8_t> DrawPage(PDDoc doc, int scale = 1) {
  const int width = 612 * scale, height = 792 * scale;
  // Three bytes a pixel fill each row to a multiple of four at these widths.
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3, 0xFF);
  const KSFixedMatrix matrix = {scale * kKSFixedOne, 0, 0, scale * kKSFixedOne, 0, 0};
  const KSFixedRect area = {0, height * kKSFixedOne, width * kKSFixedOne, 0};
  PDPage page = PDDocAcquirePage(doc, 0);
  PDPageDrawContentsToMemory(page, 0, &matrix, nullptr, kPDSmoothLineArt,
                             KSAtomFromString("DeviceRGB"), 8, &area, pixels.data(),
                             static_cast<int32_t>(pixels.size()), nullptr, nullptr);
  PDPageRelease(page);
  return pixels;
}

// The drawing changes left of x = 250 on a page drawn at 72 dpi, and only there.
void ExpectChangesOnlyOnTheLeft(const std::vector<uint8_t>& before,
                                const std::vector<uint8_t>& after) {
  int changed_left = 0, changed_right = 0;
  for (size_t at = 0; at < after.size(); ++at) {
    if (after[at] != before[at]) ++(at / 3 % 612 < 250 ? changed_left : changed_right);
  }
  EXPECT_GT(changed_left, 0);
  EXPECT_EQ(changed_right, 0);
}

// The colour of the page's pixel whose lower left corner is (x, y), the page drawn at 72 dpi.
std::array<uint8_t, 3> PixelAt(PDDoc doc, int x, int y) {
  const std::vector<uint8_t> pixels = DrawPage(doc);
  const size_t at = (size_t(y) * 612 + size_t(x)) * 3;
  return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// A stroke is as wide as its line width, and its caps, joins and dashes reach past the ends of
// its centre line: no pixel of it stays painted inside the area, whether or not the area meets
// the centre line, while the stroke outside the area draws as before.
TEST_F(RedactionTest, NoPaintOfAStrokeStaysUnderTheArea) {
  constexpr std::array<uint8_t, 3> kBlue = {0, 0, 255}, kWhite = {255, 255, 255};
  struct Case {
    const char* what;
    const char* content;
    double l, b, r, t;
    int in_x, in_y, out_x, out_y;  // a pixel inside the area and one of the stroke outside it
  } cases[] = {
      {"the edge of a thick line", "20 w 100 300 m 300 300 l S", 150, 305, 250, 309, 200, 307, 200,
       300},
      {"a square cap at the border", "2 J 10 w 100 100 m 300 300 l S", 200, 0, 612, 792, 202, 201,
       195, 195},
      {"a miter join's tip", "10 w 100 300 m 200 350 l 300 300 l S", 150, 352, 250, 400, 200, 353,
       200, 345},
      // The last line drawn under a clip of its own, the first under the clip they shared.
      {"lines under a shared clip",
       "q 0 0 612 792 re W n 20 w 100 200 m 300 200 l S 100 300 m 300 300 l S Q", 150, 305, 250,
       309, 200, 307, 200, 200},
      {"a dash's round cap", "1 J 10 w [20 20] 0 d 100 500 m 300 500 l S", 161, 480, 179, 520, 162,
       500, 150, 500},
  };
  for (const Case& c : cases) {
    PDDoc doc = Open(OnePage(std::string("0 0 1 RG ") + c.content + "\n"));
    ASSERT_EQ(PixelAt(doc, c.in_x, c.in_y), kBlue) << c.what;
    ASSERT_TRUE(ApplyArea(doc, c.l, c.b, c.r, c.t)) << c.what;
    EXPECT_EQ(PixelAt(doc, c.in_x, c.in_y), kWhite) << c.what << "\n" << PageContent(doc);
    EXPECT_EQ(PixelAt(doc, c.out_x, c.out_y), kBlue) << c.what << "\n" << PageContent(doc);
  }
}

// A stroke that comes near an area without painting in it is written as it was, without a clip.
TEST_F(RedactionTest, AStrokeBesideTheAreaIsWrittenAsItWas) {
  const std::string content =
      "BT /F1 20 Tf 100 700 Td (secret) Tj ET\n0 0 1 RG 2 J 10 w 100 100 m 300 300 l S\n";
  PDDoc far = Open(OnePage(content));
  ASSERT_TRUE(ApplyArea(far, 95, 690, 200, 725));
  // The box of the stroke takes in (290, 110); what it paints stays well clear of it.
  PDDoc near = Open(OnePage(content));
  KSFixedQuad quads[] = {Quad(95, 690, 200, 725), Quad(280, 100, 300, 120)};
  RedactRegionDesc desc{};
  desc.size = sizeof desc;
  desc.quads = quads;
  desc.numQuads = 2;
  ASSERT_TRUE(RedactApplyParams(near, &desc, 1, nullptr, nullptr));
  EXPECT_EQ(PageContent(near), PageContent(far));
}

// A stroke starts its dash pattern afresh at every subpath: each piece that the cut leaves starts
// where the pattern stood at that point of the uncut stroke, so no dash outside the area moves.
// The lengths are those of the stroke's own space, whatever the matrix does to them, and a
// subpath the area misses stays in the element as it was written.
TEST_F(RedactionTest, ThePiecesOfACutDashedStrokeKeepTheirDashesWhereTheyWere) {
  struct Case {
    const char* what;
    const char* content;
    double l, b, r, t;
    const char* resources = "";
  } cases[] = {
      {"a line", "[12 6] 0 d 100 300 m 400 300 l S", 200, 290, 260, 310},
      {"a pattern that a state sets", "/G gs 100 300 m 400 300 l S", 200, 290, 260, 310,
       "/ExtGState<</G<</D[[12 6] 4]>>>>"},
      {"a curve", "[10 5] 3 d 100 500 m 150 600 350 600 400 500 c S", 200, 450, 260, 650},
      {"a closed outline cut twice",
       "[9 4 2 4] 5 d 100 100 m 400 100 l 400 200 l 100 200 l h 450 100 m 550 100 l 550 200 l h S",
       200, 50, 260, 250},
      {"a line drawn twice as wide", "2 0 0 1 0 0 cm [12 6] 0 d 50 300 m 200 300 l S", 200, 290,
       260, 310},
      {"an odd pattern, stretched upwards", "1 0 0 3 0 0 cm [7] 2 d 100 50 m 300 120 l S", 200, 0,
       260, 792},
      {"round dots", "1 J 4 w [0 6] 0 d 100 650 m 400 650 l S", 200, 600, 260, 700},
  };
  // Curves are flattened a little differently once cut, which shows only in anti-aliasing.
  constexpr int kAntiAliasing = 32;
  for (const Case& c : cases) {
    PDDoc doc = Open(OnePage(std::string("0 0 1 RG 2 w ") + c.content + "\n", c.resources));
    const std::vector<uint8_t> before[2] = {DrawPage(doc, 1), DrawPage(doc, 2)};
    ASSERT_TRUE(ApplyArea(doc, c.l, c.b, c.r, c.t)) << c.what;
    for (const int scale : {1, 2}) {
      const std::vector<uint8_t> after = DrawPage(doc, scale);
      const std::vector<uint8_t>& was = before[scale - 1];
      const int width = 612 * scale;
      int moved = 0, gone = 0;
      for (size_t at = 0; at < after.size(); ++at) {
        const double x = double(at / 3 % size_t(width)) / scale,
                     y = double(at / 3 / size_t(width)) / scale;
        const int change = std::abs(int(after[at]) - int(was[at]));
        const bool inside = x > c.l - 1 && x < c.r + 1 && y > c.b - 1 && y < c.t + 1;
        gone += inside && change > 0;
        moved += !inside && change > kAntiAliasing;
      }
      EXPECT_GT(gone, 0) << c.what;
      EXPECT_EQ(moved, 0) << c.what << " at " << 72 * scale << " dpi\n" << PageContent(doc);
    }
  }
  // The first piece of the cut outline and the outline beside it that the area misses stay in
  // the element as they were written, and so does a dashed stroke away from the area.
  PDDoc doc = Open(OnePage("0 0 1 RG 2 w " + std::string(cases[3].content) +
                           "\n[12 6] 3 d 100 600 m 300 600 l 300 700 l h S\n"));
  ASSERT_TRUE(ApplyArea(doc, 200, 50, 260, 250));
  const std::string content = PageContent(doc);
  EXPECT_NE(content.find("[9 4 2 4]5 d \n100 100 m\n200 100 l\n450 100 m\n550 100 l\n"
                         "550 200 l\nh\nS\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("[12 6]3 d \n100 600 m\n300 600 l\n300 700 l\nh\nS"), std::string::npos)
      << content;
}

// Drawing flattens a curve by halving it, so what is kept of a cut curve is written as its
// halves, quarters and so on: the kept half draws at the points where it drew before. Points
// that the cut makes are written to five places, so that they do not move.
TEST_F(RedactionTest, ACutCurveKeepsItsHalvesAsTheyWere) {
  PDDoc doc = Open(OnePage("0 0 1 rg 100 100 m 100 200 200 200 200 100 c h f\n"));
  ASSERT_TRUE(ApplyArea(doc, 180, 0, 300, 300));
  const std::string content = PageContent(doc);
  EXPECT_TRUE(content.find("100 150 125 175 150 175 c") != std::string::npos ||
              content.find("125 175 100 150 100 100 c") != std::string::npos)
      << content;
  EXPECT_TRUE(std::regex_search(content, std::regex(R"(\.\d{4,5}\s)"))) << content;
}

// A form drawn twice takes a copy for the drawing under the area; the images and forms it draws
// (with the image's soft mask and alternate) are the original's too, at every depth, so the copy
// takes copies of them and the other drawing keeps all it showed.
TEST_F(RedactionTest, WhatAFormDrawnElsewhereTooDrawsChangesOnlyInTheCopy) {
  const std::string gray =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  PDDoc doc = Open(OnePage(
      "q /Fm0 Do Q q 1 0 0 1 300 0 cm /Fm0 Do Q", "/XObject<</Fm0 5 0 R>>", "",
      {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</XObject<</Im0 6 0 "
                    "R/Fm1 9 0 R>>>>",
                    "q 200 0 0 100 0 0 cm /Im0 Do Q /Fm1 Do"),
       StreamObject(gray + "/SMask 7 0 R/Alternates[<</Image 8 0 R>>]", "\x80\x80"),
       StreamObject(gray, "\xFF\xFF"), StreamObject(gray, "\x80\x80"),
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<<" + kFont + ">>",
                    "BT /F1 20 Tf 10 50 Td (secret) Tj ET")}));
  const std::vector<uint8_t> before = DrawPage(doc);
  ASSERT_TRUE(ApplyArea(doc, -10, -10, 100, 110));
  for (const auto& [object, data] : std::vector<std::pair<int, std::string>>{
           {6, "\x80\x80"}, {7, "\xFF\xFF"}, {8, "\x80\x80"}}) {
    const Bytes kept = CosStream(CosDocGetObjByID(doc->cos, object)).ReadAll();
    EXPECT_EQ(std::string(kept.begin(), kept.end()), data) << object;
  }
  const Bytes text = CosStream(CosDocGetObjByID(doc->cos, 9)).ReadAll();
  EXPECT_NE(std::string(text.begin(), text.end()).find("secret"), std::string::npos);
  ExpectChangesOnlyOnTheLeft(before, DrawPage(doc));
}

// Samples behind a filter that cannot be undone (one with no decoder, data that the decoder
// refuses, or parameters that its filter refuses) cannot be rewritten: an alternate of that kind
// leaves its list, and an image whose own samples or soft mask are of that kind goes whole, while
// the redaction succeeds.
TEST_F(RedactionTest, AnImageOrAlternateThatCannotBeDecodedGoes) {
  const std::string gray =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  struct Case {
    std::string image, more;
    bool image_stays;
  };
  for (const std::string& undecodable :
       {gray + "/Filter/FooDecode", gray + "/Filter/DCTDecode",
        gray + "/Filter/FlateDecode/DecodeParms<</Predictor 3>>"}) {
    for (const Case& c : std::vector<Case>{
             {gray + "/Alternates[<</Image 6 0 R>><</Image 7 0 R>>]", undecodable, true},
             {gray + "/SMask 6 0 R", undecodable, false},
             {undecodable, gray, false}}) {
      SCOPED_TRACE(c.image + " " + c.more);
      PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                               {StreamObject(c.image, "\x80\x80"), StreamObject(c.more, "\x80\x80"),
                                StreamObject(gray, "\x80\x80")}));
      ASSERT_TRUE(ApplyArea(doc, -10, -10, 100, 110));
      EXPECT_EQ(PageContent(doc).find("Do") != std::string::npos, c.image_stays)
          << PageContent(doc);
      if (!c.image_stays) continue;
      const CosDict image(CosDocGetObjByID(doc->cos, 5));
      const Bytes data = CosStream(image).ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), std::string("\0\x80", 2));
      const CosArray alternates = image.FindArray(atoms::Alternates);
      ASSERT_EQ(alternates.size(), 1);
      EXPECT_EQ(CosObjGetID(alternates.Get(0).AsDict().Get(atoms::Image)), 7u);
    }
  }
}

TEST_F(RedactionTest, ImageSamplesUnderTheAreaTakeTheFill) {
  // Two by one RGB samples: red then green, drawn over 0..200 x 0..100. The alternate that a
  // printer picks stands for the image drawn: it loses the same samples.
  const std::string samples = "\xFF\x00\x00\x00\xFF\x00";
  const std::string image_dict =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8";
  PDDoc doc = Open(OnePage(
      "q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
      {StreamObject(image_dict + "/Alternates[<</Image 6 0 R/DefaultForPrinting true>>]", samples),
       StreamObject(image_dict, samples)}));
  RedactColorValue blue{kRedactColorRGB, {0, 0, F(1), 0}};
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200, &blue));
  for (const int object : {6, 5}) {
    const CosStream image(CosDocGetObjByID(doc->cos, object));
    const Bytes data = image.ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("\xFF\x00\x00\x00\x00\xFF", 6))
        << object;
  }
  const CosStream image(CosDocGetObjByID(doc->cos, 5));
  EXPECT_TRUE(image.Attributes().HasName(atoms::Filter, CosName(atoms::FlateDecode)));
}

// Inside a form with a small Matrix an image is drawn far beyond what 16.16 holds, yet at an
// ordinary size on the page: only the samples under the area change, and nothing else goes.
TEST_F(RedactionTest, AnImageDrawnBeyondSixteenSixteenLosesOnlyWhatTheAreaCovers) {
  std::string samples;  // 10 by 10, each sample its own value
  for (int i = 0; i < 100; ++i) samples.push_back(static_cast<char>(i + 1));
  // The form's Matrix scales by `scale`; the image is drawn `size` wide in the form.
  const auto page = [&](const std::string& scale, const std::string& size) {
    return OnePage(
        "q 1 0 0 1 100 100 cm /Fm Do Q", "/XObject<</Fm 5 0 R>>", "",
        {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 " + size + " " + size + "]/Matrix[" +
                          scale + " 0 0 " + scale + " 0 0]/Resources<</XObject<</Im 6 0 R>>>>",
                      "q " + size + " 0 0 " + size + " 0 0 cm /Im Do Q"),
         StreamObject(kGray + "/Width 10/Height 10", samples)});
  };
  struct Case {
    double l, b, r, t;
    int first_row, end_row, first_column, end_column;  // the samples replaced, rows from the top
  } cases[] = {
      {110, 110, 120, 120, 8, 9, 1, 2},
      {160, 100, 200, 200, 0, 10, 6, 10},
      {100, 100, 150, 200, 0, 10, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.l);
    PDDoc doc = Open(page("0.001", "100000"));
    RedactColorValue fill{kRedactColorGray, {0, 0, 0, 0}};
    ASSERT_TRUE(ApplyArea(doc, c.l, c.b, c.r, c.t, &fill));
    const Bytes data = CosStream(CosDocGetObjByID(doc->cos, 6)).ReadAll();
    ASSERT_EQ(data.size(), 100u);
    for (int row = 0; row < 10; ++row) {
      for (int column = 0; column < 10; ++column) {
        const bool covered = row >= c.first_row && row < c.end_row && column >= c.first_column &&
                             column < c.end_column;
        EXPECT_EQ(data[size_t(row * 10 + column)], covered ? 0 : row * 10 + column + 1)
            << row << " " << column;
      }
    }
    // The form still draws the image, over 100..200 on the page.
    const Bytes form = CosStream(CosDocGetObjByID(doc->cos, 5)).ReadAll();
    EXPECT_NE(std::string(form.begin(), form.end()).find("Do"), std::string::npos);
    EXPECT_EQ(PixelAt(doc, 195, 105)[0], c.end_column == 10 ? 0 : 100);
  }

  // Mapped into the image, the area lies beyond what the outlines can hold: the redaction fails
  // rather than guess, and the image keeps its samples.
  PDDoc far = Open(page("0.00000000000001", "10000000000000000"));
  EXPECT_EQ(Try([&] { ApplyArea(far, 110, 110, 120, 120); }), kErrNumberOutOfRange);
  const Bytes kept = CosStream(CosDocGetObjByID(far->cos, 6)).ReadAll();
  EXPECT_EQ(std::string(kept.begin(), kept.end()), samples);
}

// An image drawn less than 1/65536 unit tall or wide has no box in 16.16, yet viewers draw it as a
// hairline or a dot: under an area it goes, its samples replaced, like any other covered image.
TEST_F(RedactionTest, AnImageThinnerThanSixteenSixteenHoldsIsRedactedUnderTheArea) {
  for (const std::string matrix :
       {"100 0 0 0.000001 100 150", "0.000001 0 0 100 150 100", "0.000001 0 0 0.000001 150 150",
        "100 0 0 0.000000001 100 150"}) {
    SCOPED_TRACE(matrix);
    PDDoc doc =
        Open(OnePage("q " + matrix + " cm /Im Do Q 0 g 300 300 20 20 re f", "/XObject<</Im 5 0 R>>",
                     "", {StreamObject(kGray + "/Width 10/Height 10", std::string(100, 'a'))}));
    ASSERT_TRUE(ApplyArea(doc, 90, 90, 210, 210));
    EXPECT_EQ(PageContent(doc).find("Do"), std::string::npos) << PageContent(doc);
    const Bytes data = CosStream(CosDocGetObjByID(doc->cos, 5)).ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string(100, '\0'));
  }
}

// A stroke drawn thinner than 16.16 holds (a hairline under a flattening matrix) is drawn all the
// same: under an area it goes, and crossed by one it keeps what lies outside, where it was.
TEST_F(RedactionTest, AHairlinePathThinnerThanSixteenSixteenHoldsIsCutByTheArea) {
  for (const std::string width : {"0", "1"}) {
    SCOPED_TRACE(width);
    const std::string page = OnePage("q 1 0 0 0.000001 0 150 cm " + width +
                                     " w 100 0 m 200 0 l S Q 0 g 300 300 20 20 re f\n");
    PDDoc covered = Open(page);
    ASSERT_TRUE(ApplyArea(covered, 90, 90, 210, 210));
    EXPECT_EQ(PageContent(covered).find(" l"), std::string::npos) << PageContent(covered);
    PDDoc crossed = Open(page);
    ASSERT_TRUE(ApplyArea(crossed, 150, 90, 250, 210));
    const std::string content = PageContent(crossed);
    EXPECT_NE(content.find("1 0 0 0.000001 0 150 cm"), std::string::npos) << content;
    EXPECT_NE(content.find("100 0 m\n150 0 l"), std::string::npos) << content;
    EXPECT_EQ(content.find("200 0 l"), std::string::npos) << content;
  }
}

// An area too narrow to take a sample of the image drawn still covers whole samples of its finer
// soft mask and alternate, which a viewer or a printer may draw instead: those go all the same.
// Drawn again elsewhere, the image keeps them there, and the drawing under the area takes copies.
TEST_F(RedactionTest, AFinerMaskAndAlternateLoseWhatTheAreaCoversOfThem) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "drawn twice" : "drawn once");
    PDDoc doc = nullptr;
    const CosDict drawn = RedactStripOf(
        {StreamObject(kGray + "/Width 2/Height 1/SMask 6 0 R/Alternates[<</Image 7 0 R>>]",
                      "\x80\x80"),
         StreamObject(kGray + "/Width 200/Height 1", kFineRow),
         StreamObject(kGray + "/Width 200/Height 1", kFineRow)},
        shared, doc);
    ASSERT_TRUE(drawn);
    const Bytes image = CosStream(drawn).ReadAll();
    EXPECT_EQ(std::string(image.begin(), image.end()), "\x80\x80");
    std::string want = kFineRow;
    want[110] = want[111] = '\0';
    const CosStream mask(drawn.Get(atoms::SMask));
    const CosStream alternate(drawn.FindArray(atoms::Alternates).Get(0).AsDict().Get(atoms::Image));
    for (const CosStream& finer : {mask, alternate}) {
      const Bytes data = finer.ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), want);
    }
    for (const int original : {6, 7}) {
      const Bytes data = CosStream(CosDocGetObjByID(doc->cos, original)).ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), shared ? kFineRow : want) << original;
    }
  }
  // An area in the corner of a turned image's box that misses the image itself leaves it, and
  // its mask, which could not be rewritten, as they were.
  PDDoc turned = Open(OnePage(
      "q 100 100 -100 100 200 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
      {StreamObject(kGray + "/Width 2/Height 1/SMask 6 0 R", "\x80\x80"),
       StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 3", "\x40")}));
  ASSERT_TRUE(ApplyArea(turned, 100, 0, 130, 30));
  EXPECT_NE(PageContent(turned).find("/Im0 Do"), std::string::npos) << PageContent(turned);
}

// Each level of alternates is looked into as the image drawn is: a coarse alternate whose own
// samples the area misses still loses what the area covers of its finer soft mask and of the
// alternates nested in it.
TEST_F(RedactionTest, ACoarseAlternateLosesWhatTheAreaCoversOfItsFinerMaskAndAlternates) {
  std::string want = kFineRow;
  want[110] = want[111] = '\0';
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "drawn twice" : "drawn once");
    PDDoc doc = nullptr;
    const CosDict drawn = RedactStripOf(
        {StreamObject(kGray + "/Width 200/Height 1/Alternates[<</Image 6 0 R>>]", kFineRow),
         StreamObject(kGray + "/Width 2/Height 1/SMask 7 0 R/Alternates[<</Image 8 0 R>>]",
                      "\x80\x80"),
         StreamObject(kGray + "/Width 200/Height 1", kFineRow),
         StreamObject(kGray + "/Width 200/Height 1", kFineRow)},
        shared, doc);
    ASSERT_TRUE(drawn);
    const auto first_alternate = [](CosDict image) {
      return CosStream(image.FindArray(atoms::Alternates).Get(0).AsDict().Get(atoms::Image));
    };
    const CosStream coarse = first_alternate(drawn);
    const Bytes coarse_data = coarse.ReadAll();
    EXPECT_EQ(std::string(coarse_data.begin(), coarse_data.end()), "\x80\x80");
    for (const CosStream& finer :
         {CosStream(drawn), CosStream(coarse.Attributes().Get(atoms::SMask)),
          first_alternate(coarse.Attributes())}) {
      const Bytes data = finer.ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), want);
    }
    for (const int original : {7, 8}) {
      const Bytes data = CosStream(CosDocGetObjByID(doc->cos, original)).ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), shared ? kFineRow : want) << original;
    }
  }
}

// An image that names itself among its alternates, or that reaches one alternate by many roads,
// is gone through once: the entries that lead back to it leave the list, and the redaction ends.
TEST_F(RedactionTest, AlternatesThatLeadBackOrMeetAgainAreGoneThroughOnce) {
  const std::string gray =
      "/Type/XObject/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8/Height 1";
  std::string want(100, '\x80');
  want[10] = want[11] = want[12] = '\0';
  {
    SCOPED_TRACE("names itself");
    PDDoc doc =
        Open(OnePage("q 100 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                     {StreamObject(gray + "/Width 100/Alternates[<</Image 5 0 R>><</Image 5 0 R>>]",
                                   std::string(100, '\x80'))}));
    ASSERT_TRUE(ApplyArea(doc, 10, -10, 13, 200));
    const CosDict xobjects =
        CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
    ASSERT_EQ(xobjects.Count(), 1);
    for (const CosEntry entry : xobjects) {
      const Bytes data = CosStream(entry.value).ReadAll();
      EXPECT_EQ(std::string(data.begin(), data.end()), want);
      EXPECT_EQ(CosDict(entry.value).FindArray(atoms::Alternates).size(), 0);
    }
  }
  // Forty coarse images, each naming the next twice: two to the power of forty roads.
  SCOPED_TRACE("a chain of doubled entries");
  Strings chain;
  for (int i = 0; i < 40; ++i) {
    const std::string next = std::to_string(6 + i);
    chain.push_back(StreamObject(
        gray + "/Width 2" +
            (i < 39 ? "/Alternates[<</Image " + next + " 0 R>><</Image " + next + " 0 R>>]" : ""),
        "\x80\x80"));
  }
  chain.push_back(StreamObject(gray + "/Width 100", std::string(100, '\x80')));
  chain[38] =
      StreamObject(gray + "/Width 2/Alternates[<</Image 44 0 R>><</Image 45 0 R>>]", "\x80\x80");
  PDDoc doc = Open(OnePage("q 100 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "", chain));
  ASSERT_TRUE(ApplyArea(doc, 10, -10, 13, 200));
  // The entries that the covered drawing reaches lead to a copy of the fine image, redacted.
  CosDict image(CosDocGetObjByID(doc->cos, 5));
  for (int i = 0; i < 38; ++i)
    image = image.FindArray(atoms::Alternates).Get(1).AsDict().Get(atoms::Image);
  const CosValue fine = image.FindArray(atoms::Alternates).Get(1).AsDict().Get(atoms::Image);
  ASSERT_NE(fine, CosDocGetObjByID(doc->cos, 45));
  const Bytes last = CosStream(fine).ReadAll();
  EXPECT_EQ(std::string(last.begin(), last.end()), want);
}

// A soft mask, stencil mask or alternate that two images share is redacted as a copy that only
// the covered image names: the other image, which no region meets, keeps it as it was. One that
// only the covered image names is rewritten in place.
TEST_F(RedactionTest, AMaskOrAlternateThatTwoImagesShareChangesOnlyForTheCoveredOne) {
  const std::string gray =
      "/Type/XObject/Subtype/Image/Width 10/Height 10/ColorSpace/DeviceGray/BitsPerComponent 8";
  const std::string stencil =
      "/Type/XObject/Subtype/Image/Width 10/Height 10/ImageMask true/BitsPerComponent 1";
  const struct {
    const char* what;
    KSAtom key;
    std::string entry, related, samples;
  } cases[] = {
      {"soft mask", atoms::SMask, "/SMask 7 0 R", gray, std::string(100, '\xc8')},
      {"stencil mask", atoms::Mask, "/Mask 7 0 R", stencil, std::string(20, '\0')},
      {"alternate", atoms::Alternates, "/Alternates[<</Image 7 0 R>>]", gray,
       std::string(100, '\xa0')},
  };
  const auto related_of = [](CosDict image, KSAtom key) {
    return key == atoms::Alternates ? image.FindArray(key).Get(0).AsDict().Get(atoms::Image)
                                    : image.Get(key);
  };
  for (const auto& c : cases) {
    for (const bool both : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (both ? ", shared" : ", of one image"));
      PDDoc doc =
          Open(OnePage("q 100 0 0 100 0 0 cm /Im1 Do Q q 100 0 0 100 150 0 cm /Im2 Do Q",
                       "/XObject<</Im1 5 0 R/Im2 6 0 R>>", "",
                       {StreamObject(gray + c.entry, std::string(100, '\x80')),
                        StreamObject(gray + (both ? c.entry : ""), std::string(100, '\x81')),
                        StreamObject(c.related, c.samples)}));
      ASSERT_TRUE(ApplyArea(doc, 0, 0, 50, 100));
      const CosValue original = CosDocGetObjByID(doc->cos, 7);
      const CosValue covered = related_of(CosDict(CosDocGetObjByID(doc->cos, 5)), c.key);
      const Bytes redacted = CosStream(covered).ReadAll();
      EXPECT_NE(std::string(redacted.begin(), redacted.end()), c.samples);
      EXPECT_EQ(covered == original, !both);
      if (!both) continue;
      const Bytes kept = CosStream(original).ReadAll();
      EXPECT_EQ(std::string(kept.begin(), kept.end()), c.samples);
      EXPECT_EQ(related_of(CosDict(CosDocGetObjByID(doc->cos, 6)), c.key), original);
    }
  }
}

// The samples take the colour that the region's overlay draws, by the library's own conversion
// from the region's space; a region without a colour is RGB black. A colour below what the
// image's Decode range can stand for takes the nearest sample, so the covered pixels still go.
TEST_F(RedactionTest, ImageSamplesTakeTheRegionColourAsItIsDrawn) {
  const std::string rgb_image =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8";
  float drawn[vexel::kMaxComponents] = {};
  const float cyan_free[4] = {0, 1, 1, 0};
  vexel::ConvertOneColor(vexel::ColorSpace::DeviceCmyk(), cyan_free, vexel::ColorSpace::DeviceRgb(),
                         drawn);
  std::string red(2, '\x80');
  for (const float v : {drawn[0], drawn[1], drawn[2]}) {
    red += static_cast<char>(std::lround(v * 255));
  }
  ASSERT_NE(red.substr(2), std::string("\xFF\x00\x00", 3));  // not the naive formula
  RedactColorValue cmyk{kRedactColorCMYK, {0, F(1), F(1), 0}};
  RedactColorValue black{kRedactColorRGB, {0, 0, 0, 0}};
  const struct {
    std::string name, dict, samples;
    RedactColorValue* color;
    std::string want;
  } cases[] = {
      {"cmyk over rgb", rgb_image, std::string(6, '\x80'), &cmyk, red.substr(0, 1) + red},
      {"no colour", rgb_image, std::string(6, '\x80'), nullptr,
       std::string("\x80\x80\x80\x00\x00\x00", 6)},
      {"below the decode range",
       "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
       "/Decode[0.5 1]",
       std::string("\x80\x80", 2), &black, std::string("\x80\x00", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                             {StreamObject(c.dict, c.samples)}));
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200, c.color));
    const Bytes data = CosStream(CosDocGetObjByID(doc->cos, 5)).ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()), c.want);
  }
}

// A soft mask is read as gray whatever its dictionary says of a colour space, as readers draw
// it: its samples under the area go too, or the shape that the area hid would still show. A
// mask whose samples cannot be rewritten takes its image with it.
TEST_F(RedactionTest, ASoftMaskLosesTheSamplesItsImageLoses) {
  const std::string image_dict =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8";
  const std::string mask_dict = "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8";
  PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                           {StreamObject(image_dict + "/SMask 6 0 R", "\xFF\x00\x00\x00\xFF\x00"),
                            StreamObject(mask_dict, "\x40\x80")}));
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
  const Bytes mask = CosStream(CosDocGetObjByID(doc->cos, 6)).ReadAll();
  EXPECT_EQ(std::string(mask.begin(), mask.end()), std::string("\x40\x00", 2));

  PDDoc unreadable = Open(OnePage(
      "q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
      {StreamObject(image_dict + "/SMask 6 0 R", "\xFF\x00\x00\x00\xFF\x00"),
       StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 3", "\x40")}));
  ASSERT_TRUE(ApplyArea(unreadable, 110, -10, 300, 200));
  EXPECT_EQ(PageContent(unreadable).find("Do"), std::string::npos) << PageContent(unreadable);
}

// A tiling pattern draws its cell wherever it paints: what the cell draws under the area goes
// from a copy that the painting takes, so no glyph hidden there stays in the file; the pattern
// itself, which other paintings may use, keeps its content.
TEST_F(RedactionTest, WhatAPatternCellDrawsUnderTheAreaGoes) {
  PDDoc doc = Open(OnePage(
      "/Pattern cs /P1 scn 0 0 400 300 re f BT /P1 scn /F1 20 Tf 300 500 Td (lettering) Tj ET",
      kFont + "/Pattern<</P1 5 0 R>>", "",
      {StreamObject("/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 400 300]"
                    "/XStep 400/YStep 300/Resources<<" +
                        kFont + ">>",
                    "0 0 1 rg 0 0 400 300 re f 1 g BT /F1 20 Tf 50 150 Td (hidden) Tj ET "
                    "BT /F1 20 Tf 50 50 Td (kept) Tj ET")}));
  ASSERT_TRUE(ApplyArea(doc, 40, 140, 200, 180));
  // The rectangle takes a redacted copy; the lettering, far from the area, keeps the original.
  const CosDict resources = CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources);
  int redacted = 0, original = 0;
  for (const CosEntry entry : resources.FindDict(atoms::Pattern)) {
    const CosStream pattern(entry.value);
    const Bytes data = pattern.ReadAll();
    const std::string cell(data.begin(), data.end());
    EXPECT_NE(cell.find("kept"), std::string::npos) << cell;
    if (cell.find("hidden") != std::string::npos) {
      EXPECT_EQ(pattern, CosDocGetObjByID(doc->cos, 5));
      ++original;
    } else {
      EXPECT_TRUE(pattern.HasName(atoms::Type, CosName(atoms::Pattern)));
      EXPECT_EQ(pattern.FindInt(atoms::XStep), 400);
      ++redacted;
    }
  }
  EXPECT_EQ(redacted, 1) << PageContent(doc);
  EXPECT_EQ(original, 1) << PageContent(doc);

  // Painted over four cells, the pattern draws what the area hides in three others as well: the
  // cells stay as they are, and so does every cell outside the area.
  PDDoc tiled = Open(
      OnePage("/Pattern cs /P1 scn 0 0 400 400 re f", kFont + "/Pattern<</P1 5 0 R>>", "",
              {StreamObject("/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 200 200]"
                            "/XStep 200/YStep 200/Resources<<" +
                                kFont + ">>",
                            "BT /F1 20 Tf 20 120 Td (tile) Tj ET")}));
  ASSERT_TRUE(ApplyArea(tiled, 210, 310, 330, 350));
  const CosDict patterns =
      CosDict(PDDocGetPageObjByNum(tiled, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern);
  ASSERT_EQ(patterns.Count(), 1) << PageContent(tiled);
  for (const CosEntry entry : patterns) EXPECT_EQ(entry.value, CosDocGetObjByID(tiled->cos, 5));
}

// Painted over a cell and a half, the pattern shows what the area covers in the first cell
// nowhere else, as the painting ends before the second cell reaches it: those samples go from
// the painting's copy of the pattern, and the others stay.
TEST_F(RedactionTest, WhatNoOtherCellShowsOfACoveredCellGoes) {
  std::string samples;  // 10 by 10, each sample its own value
  for (int i = 0; i < 100; ++i) samples.push_back(static_cast<char>(i + 1));
  PDDoc doc = Open(OnePage(
      "/Pattern cs /P0 scn 100 100 150 100 re f", "/Pattern<</P0 5 0 R>>", "",
      {StreamObject(
           "/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 100 100]"
           "/XStep 100/YStep 100/Matrix[1 0 0 1 100 100]/Resources<</XObject<</Im 6 0 R>>>>",
           "q 100 0 0 100 0 0 cm /Im Do Q"),
       StreamObject(kGray + "/Width 10/Height 10", samples)}));
  RedactColorValue fill{kRedactColorGray, {0, 0, 0, 0}};
  ASSERT_TRUE(ApplyArea(doc, 150, 100, 180, 200, &fill));
  const Bytes original = CosStream(CosDocGetObjByID(doc->cos, 6)).ReadAll();
  EXPECT_EQ(std::string(original.begin(), original.end()), samples);
  const CosDict patterns =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern);
  ASSERT_EQ(patterns.Count(), 1) << PageContent(doc);
  for (const CosEntry entry : patterns) {
    ASSERT_NE(entry.value, CosDocGetObjByID(doc->cos, 5));
    const CosDict images =
        CosStream(entry.value).FindDict(atoms::Resources).FindDict(atoms::XObject);
    ASSERT_EQ(images.Count(), 1);
    for (const CosEntry image : images) {
      const Bytes data = CosStream(image.value).ReadAll();
      ASSERT_EQ(data.size(), 100u);
      for (int i = 0; i < 100; ++i) {
        const bool covered = i % 10 >= 5 && i % 10 < 8;
        EXPECT_EQ(data[size_t(i)], covered ? 0 : i + 1) << i;
      }
    }
  }
}

// The pattern that another painting (on the page or on another page) uses keeps what its cell
// draws: the images and forms there are redacted in copies that only the painting's new pattern
// names, and the drawing of the other painting does not change.
TEST_F(RedactionTest, WhatAPatternCellDrawsChangesOnlyInTheCopy) {
  const std::string pattern =
      "/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 200 100]/XStep 300"
      "/YStep 300/Resources<</XObject<</X 6 0 R>>>>";
  const std::string image =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  const std::string form =
      "/Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</XObject<</X "
      "7 0 R>>>>";
  const std::string draw_image = "q 200 0 0 100 0 0 cm /X Do Q";
  const std::string page =
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
      "/Resources<</Pattern<</P 5 0 R>>>>>>";
  const std::string fill = "/Pattern cs /P scn 0 0 200 100 re f";
  const std::string fill_twice = fill + " 300 0 200 100 re f";
  struct Case {
    const char* what;
    Strings objects;
    int patterns;  // that the page names after: the other painting keeps the original
  } cases[] = {
      {"two paintings of the page",
       {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>", page,
        StreamObject("", fill_twice), StreamObject(pattern, draw_image),
        StreamObject(image, "\x80\x80")},
       2},
      {"a form in the cell",
       {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>", page,
        StreamObject("", fill_twice), StreamObject(pattern, "/X Do"),
        StreamObject(form, draw_image), StreamObject(image, "\x80\x80")},
       2},
      {"two pages",
       {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 7 0 R]/Count 2>>", page,
        StreamObject("", fill), StreamObject(pattern, draw_image), StreamObject(image, "\x80\x80"),
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
        "/Resources<</Pattern<</P 5 0 R>>>>>>"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PDDoc doc = Open(MakePdf(c.objects));
    std::vector<std::string> streams;
    for (uint32_t id = 4; id <= c.objects.size(); ++id) {
      const CosStream stream(CosDocGetObjByID(doc->cos, id));
      const Bytes data = stream.IsStream() ? stream.ReadAll() : Bytes();
      streams.emplace_back(data.begin(), data.end());
    }
    const std::vector<uint8_t> before = DrawPage(doc);
    ASSERT_TRUE(ApplyArea(doc, -10, -10, 100, 110));
    for (uint32_t id = 5; id <= c.objects.size(); ++id) {
      const CosStream stream(CosDocGetObjByID(doc->cos, id));
      const Bytes data = stream.IsStream() ? stream.ReadAll() : Bytes();
      EXPECT_EQ(std::string(data.begin(), data.end()), streams[id - 4]) << id;
    }
    // The painting under the area takes a new pattern, whose cell draws the covered sample black.
    const CosDict patterns =
        CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern);
    ASSERT_EQ(patterns.Count(), c.patterns) << PageContent(doc);
    CosDict drawn;
    for (const CosEntry entry : patterns) {
      if (entry.value != CosDocGetObjByID(doc->cos, 5)) drawn = CosDict(entry.value);
    }
    for (int depth = 0; drawn && !drawn.HasName(atoms::Subtype, CosName(atoms::Image)); ++depth) {
      ASSERT_LT(depth, 3);
      const CosDict xobjects = drawn.FindDict(atoms::Resources).FindDict(atoms::XObject);
      ASSERT_EQ(xobjects.Count(), 1);
      for (const CosEntry entry : xobjects) drawn = CosDict(entry.value);
    }
    ASSERT_TRUE(drawn);
    const Bytes samples = CosStream(drawn).ReadAll();
    EXPECT_EQ(std::string(samples.begin(), samples.end()), std::string("\0\x80", 2));
    ExpectChangesOnlyOnTheLeft(before, DrawPage(doc));
  }
}

// An image drawn elsewhere too goes to a copy, drawn where the original was to the bit: a matrix
// rounded to 16.16 moves an edge that lies on a pixel boundary by a pixel.
TEST_F(RedactionTest, ACopiedImageIsDrawnWhereTheOriginalWas) {
  PDDoc doc = Open(
      OnePage("q 561.6 0 0 254.991 25.2 501.009 cm /Im0 Do Q q 20 0 0 10 0 0 cm /Im0 Do Q",
              "/XObject<</Im0 5 0 R>>", "",
              {StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray"
                            "/BitsPerComponent 8",
                            "\x80\x80")}));
  ASSERT_TRUE(ApplyArea(doc, 400, 490, 700, 800));
  const std::string content = PageContent(doc);
  EXPECT_NE(content.find("561.6 0 0 254.991 25.2 501.009 cm"), std::string::npos) << content;
  EXPECT_NE(content.find("/Im1 Do"), std::string::npos) << content;
}

// The samples of images in spaces other than the device ones, and of inline images, are rewritten
// one by one too: the right one of two samples takes the fill.
// A few bytes that claim a terabyte of samples are not unpacked: the image goes whole.
TEST_F(RedactionTest, AnImageTooLargeToRewriteIsRemovedWhole) {
  PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                           {StreamObject("/Type/XObject/Subtype/Image/Width 1048576"
                                         "/Height 1048576/ColorSpace/DeviceGray/BitsPerComponent 8",
                                         "\x80\x80")}));
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
  EXPECT_EQ(PageContent(doc).find("Do"), std::string::npos) << PageContent(doc);
}

// An image without data stays as it was, drawing nothing; one whose data is lost from its first
// byte goes whole.
TEST_F(RedactionTest, AnImageWithoutDataIsNotFilledIn) {
  const std::string image =
      "/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceGray"
      "/BitsPerComponent 8";
  {
    PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                             {StreamObject(image, "")}));
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
    EXPECT_NE(PageContent(doc).find("/Im0 Do"), std::string::npos) << PageContent(doc);
    const CosStream stream(CosDocGetObjByID(doc->cos, 5));
    EXPECT_TRUE(stream.ReadAll().empty());
    EXPECT_FALSE(stream.Attributes().Has(atoms::Filter));
  }
  PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                           {StreamObject(image + "/Filter/FlateDecode", "\x78\x9c\xff\xff\xff")}));
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
  EXPECT_EQ(PageContent(doc).find("Do"), std::string::npos) << PageContent(doc);
}

// A lossless JPEG 2000 file of two samples by one, in one colour space; empty when it cannot be
// written.
std::string TwoSampleJpx(uint32_t colors, uint32_t bits, jpx::EnumeratedSpace space,
                         const std::string& samples) {
  return LosslessJpx(2, 1, colors, bits, space, samples);
}

// A JPEG 2000 image may leave its space and depth to the code stream, and may lie behind another
// filter; it is redacted all the same, and its Flate samples then state both.
TEST_F(RedactionTest, AJpegTwoThousandImageWithoutSpaceOrDepthTakesTheFill) {
  const std::string plain = TwoSampleJpx(3, 8, jpx::kSRgb, std::string("\xFF\0\0\0\xFF\0", 6));
  ASSERT_FALSE(plain.empty());
  std::string hex;
  for (const uint8_t byte : AsBytes(plain)) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  // Behind another filter the code stream is read by the filters, not by the image element.
  const struct {
    std::string entries, data;
  } cases[] = {
      {"/Filter/JPXDecode", plain},
      {"/Filter/JPXDecode/ColorSpace/DeviceRGB", plain},
      {"/Filter/JPXDecode/BitsPerComponent 8", plain},
      {"/Filter[/ASCIIHexDecode/JPXDecode]", hex + ">"},
      {"/Filter[/ASCIIHexDecode/JPXDecode]/ColorSpace/DeviceRGB/BitsPerComponent 8", hex + ">"},
      // Drawn in the code stream's colours, as viewers draw it, and then stated in them.
      {"/Filter/JPXDecode/ColorSpace[/Lab<</WhitePoint[0.95 1 1.09]>>]", plain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    PDDoc doc = Open(OnePage(
        "q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
        {StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1" + c.entries, c.data)}));
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
    EXPECT_NE(PageContent(doc).find("Do"), std::string::npos) << PageContent(doc);
    const CosStream image(CosDocGetObjByID(doc->cos, 5));
    const Bytes data = image.ReadAll();
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 3), std::string("\xFF\0\0", 3));
    EXPECT_NE(std::string(data.begin() + 3, data.end()), std::string("\0\xFF\0", 3));
    EXPECT_TRUE(image.Attributes().HasName(atoms::Filter, CosName(atoms::FlateDecode)));
    EXPECT_TRUE(image.Attributes().Has(atoms::ColorSpace));
    EXPECT_FALSE(image.Attributes().FindArray(atoms::ColorSpace).Get(0).IsName(atoms::Lab));
    EXPECT_EQ(image.Attributes().FindInt(atoms::BitsPerComponent), 8);
  }
}

// The depth that the dictionary of a JPEG 2000 image states does not count: a code stream of 16
// bits is rewritten at 16 bits, and its dictionary then says so.
TEST_F(RedactionTest, AJpegTwoThousandImageKeepsTheDepthOfItsCodeStream) {
  const std::string code_stream = TwoSampleJpx(1, 16, jpx::kGreyscale, "\x12\x34\x56\x78");
  ASSERT_FALSE(code_stream.empty());
  PDDoc doc =
      Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "",
                   {StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1"
                                 "/Filter/JPXDecode/ColorSpace/DeviceGray/BitsPerComponent 8",
                                 code_stream)}));
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
  EXPECT_NE(PageContent(doc).find("Do"), std::string::npos) << PageContent(doc);
  const CosStream image(CosDocGetObjByID(doc->cos, 5));
  const Bytes data = image.ReadAll();
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string("\x12\x34\x00\x00", 4));
  EXPECT_EQ(image.Attributes().FindInt(atoms::BitsPerComponent), 16);
}

TEST_F(RedactionTest, ImagesInOtherSpacesAndInlineImagesTakeTheFill) {
  const std::string separation =
      "[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0 0 0]/N 1>>]";
  struct Case {
    std::string name, content, object;
    std::string want;  // the samples after
  } cases[] = {
      {"separation", "q 200 0 0 100 0 0 cm /Im0 Do Q",
       StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace" +
                        separation,
                    std::string("\x00\x00", 2)),
       std::string("\x00\xFF", 2)},
      {"lab", "q 200 0 0 100 0 0 cm /Im0 Do Q",
       StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8"
                    "/ColorSpace[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]",
                    std::string("\xFF\x80\x80\xFF\x80\x80", 6)),
       std::string("\xFF\x80\x80\x00\x80\x80", 6)},
      {"inline",
       "q 200 0 0 100 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID \xFF\xFF\xFF\xFF\xFF\xFF EI Q", "",
       std::string("\xFF\xFF\xFF\x00\x00\x00", 6)},
      // An inline image's Decode array has as many values as its space has components, twice.
      {"inline gray, inverted",
       std::string("q 200 0 0 100 0 0 cm BI /W 2 /H 1 /CS /G /BPC 8 /D [1 0] ID \0\0 EI Q", 67), "",
       std::string("\x00\xFF", 2)},
      {"inline rgb, inverted",
       std::string("q 200 0 0 100 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /D [1 0 1 0 1 0] ID "
                   "\0\0\0\0\0\0 EI Q",
                   81),
       "", std::string("\x00\x00\x00\xFF\xFF\xFF", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDDoc doc = Open(OnePage(c.content, "/XObject<</Im0 5 0 R>>", "",
                             c.object.empty() ? Strings{} : Strings{c.object}));
    RedactColorValue black{kRedactColorRGB, {0, 0, 0, 0}};
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200, &black));
    if (c.object.empty()) {
      const std::string content = PageContent(doc);
      EXPECT_NE(content.find(c.want), std::string::npos) << content;
      EXPECT_NE(content.find("BI"), std::string::npos) << content;
      continue;
    }
    const CosStream image(CosDocGetObjByID(doc->cos, 5));
    const Bytes data = image.ReadAll();
    std::string got(data.begin(), data.end());
    if (c.name == "lab") got[4] = got[5] = '\x80';  // only the lightness is at stake
    EXPECT_EQ(got, c.want);
  }
}

// An Indexed image takes the fill's palette entry: one it has, one appended while there is room
// (in the form the palette came in), or entry 0 when the palette is full.
TEST_F(RedactionTest, AnIndexedImageTakesThePaletteEntryOfTheFill) {
  const std::string green_blue("\x00\xFF\x00\x00\x00\xFF", 6);
  const std::string red("\xFF\x00\x00", 3);
  struct Case {
    std::string name, space, samples, lookup;  // lookup: the bytes of object 6, if any
    int bits;
    std::string want_samples, want_palette;
    int want_hival;
  } cases[] = {
      {"string palette grows", "[/Indexed/DeviceRGB 1<00FF000000FF>]", std::string(2, '\0'), "", 8,
       std::string("\x00\x02", 2), green_blue + red, 2},
      {"stream palette grows", "[/Indexed/DeviceRGB 1 6 0 R]", std::string(2, '\0'), green_blue, 8,
       std::string("\x00\x02", 2), green_blue + red, 2},
      {"palette has the fill", "[/Indexed/DeviceRGB 2<00FF000000FFFF0000>]", std::string(2, '\0'),
       "", 8, std::string("\x00\x02", 2), green_blue + red, 2},
      {"full palette", "[/Indexed/DeviceRGB 1<00FF000000FF>]", "\x40", "", 1, std::string(1, '\0'),
       green_blue, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings more = {StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent " +
                                     std::to_string(c.bits) + "/ColorSpace" + c.space,
                                 c.samples)};
    if (!c.lookup.empty()) more.push_back(StreamObject("", c.lookup));
    PDDoc doc = Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>", "", more));
    RedactColorValue fill{kRedactColorRGB, {F(1), 0, 0, 0}};
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200, &fill));
    const CosStream image(CosDocGetObjByID(doc->cos, 5));
    const Bytes data = image.ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()), c.want_samples);
    const CosArray space = image.Attributes().FindArray(atoms::ColorSpace);
    ASSERT_EQ(space.size(), 4);
    EXPECT_EQ(space.Get(2).AsInt(), c.want_hival);
    const CosValue lookup = space.Get(3);
    std::string palette;
    if (c.lookup.empty()) {
      ASSERT_TRUE(lookup.AsString());
      palette.assign(lookup.AsString()->begin(), lookup.AsString()->end());
    } else {
      ASSERT_TRUE(lookup.IsStream());
      EXPECT_TRUE(CosStream(lookup).Attributes().Get(atoms::Filter).IsName(atoms::FlateDecode));
      const Bytes bytes = CosStream(lookup).ReadAll();
      palette.assign(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(palette, c.want_palette);
  }
}

// A palette that other images share keeps its entries: the image under the area takes a grown
// copy, and another image whose samples lie beyond the last entry (drawn in that entry's colour)
// keeps its colour. No entry is appended where the image's own samples already reach.
TEST_F(RedactionTest, APaletteGrowsOnlyForTheRedactedImage) {
  const std::string image = "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8";
  struct Case {
    std::string name, palette, samples, want_samples;
    int want_hival;  // of the redacted image's space
  } cases[] = {
      {"shared palette grows in a copy", std::string("\x00\x00\xFF\x00\xFF\x00\x00\xFF\x00", 9),
       std::string("\x00\x01", 2), std::string("\x00\x03", 2), 3},
      {"the next index is drawn already", std::string("\x00\x00\xFF\xC0\x00\x00\x00\xFF\x00", 9),
       std::string("\x03\x00", 2), std::string("\x03\x01", 2), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hex;
    for (const unsigned char byte : c.palette) {
      hex += "0123456789ABCDEF"[byte >> 4];
      hex += "0123456789ABCDEF"[byte & 15];
    }
    const std::string space = "[/Indexed/DeviceRGB 2<" + hex + ">]";
    PDDoc doc =
        Open(OnePage("q 200 0 0 100 0 0 cm /Im0 Do Q q 200 0 0 100 300 0 cm /Im1 Do Q",
                     "/XObject<</Im0 5 0 R/Im1 6 0 R>>", "",
                     {StreamObject(image + "/ColorSpace 7 0 R", c.samples),
                      StreamObject(image + "/ColorSpace 7 0 R", std::string(2, '\x03')), space}));
    RedactColorValue fill{kRedactColorRGB, {F(1), 0, 0, 0}};
    ASSERT_TRUE(ApplyArea(doc, 110, -10, 190, 200, &fill));
    const CosStream redacted(CosDocGetObjByID(doc->cos, 5));
    const Bytes data = redacted.ReadAll();
    EXPECT_EQ(std::string(data.begin(), data.end()), c.want_samples);
    const CosArray own = redacted.Attributes().FindArray(atoms::ColorSpace);
    ASSERT_EQ(own.size(), 4);
    EXPECT_EQ(own.Get(2).AsInt(), c.want_hival);
    const CosArray shared(CosDocGetObjByID(doc->cos, 7));
    EXPECT_EQ(shared.Get(2).AsInt(), 2);
    ASSERT_TRUE(shared.Get(3).AsString());
    EXPECT_EQ(std::string(shared.Get(3).AsString()->begin(), shared.Get(3).AsString()->end()),
              c.palette);
    EXPECT_EQ(CosStream(CosDocGetObjByID(doc->cos, 6)).Attributes().Get(atoms::ColorSpace),
              CosValue(shared));
    EXPECT_EQ(PixelAt(doc, 400, 50), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(PixelAt(doc, 150, 50),
              (std::array<uint8_t, 3>{c.want_hival == 3 ? uint8_t(255) : uint8_t(192), 0, 0}));
  }
}

// Every XObject drawn on a redacted page prunes the structure that refers to it; only those whose
// redacted area meets their own box lose their Metadata.
TEST_F(RedactionTest, XObjectsMetByARegionLoseTheirMetadata) {
  const std::string image =
      "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
      "/Metadata 9 0 R";
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 7 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
       "/Resources<</XObject<</Im0 5 0 R/Im1 6 0 R>>>>>>",
       StreamObject("",
                    "q 200 0 0 100 0 0 cm /Im0 Do Q "
                    "q 100 0 0 100 400 400 cm /Im1 Do Q"),
       StreamObject(image, std::string("\x10\x20", 2)),
       StreamObject(image, std::string("\x30\x40", 2)), "<</Type/StructTreeRoot/K[8 0 R]>>",
       "<</Type/StructElem/S/Figure/Alt(far)/P 7 0 R"
       "/K<</Type/OBJR/Obj 6 0 R/Pg 3 0 R>>>>",
       StreamObject("/Type/Metadata/Subtype/XML", "<x/>")}));
  ASSERT_TRUE(ApplyArea(doc, 110, -10, 300, 200));
  EXPECT_FALSE(CosStream(CosDocGetObjByID(doc->cos, 5)).Attributes().Has(atoms::Metadata));
  EXPECT_TRUE(CosStream(CosDocGetObjByID(doc->cos, 6)).Attributes().Has(atoms::Metadata));
  EXPECT_FALSE(CosDict(CosDocGetObjByID(doc->cos, 8)).Has(atoms::Alt));
}

// Only the XObjects whose redacted area meets their own box count as redacted; without a box
// that can be read, the area alone decides.
TEST_F(RedactionTest, ReconcilingKeepsTheXObjectsWhoseBoxTheRedactedAreaMeets) {
  const std::string form = "/Type/XObject/Subtype/Form/BBox";
  PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[7 0 R]/Count 1>>",
                    StreamObject(form + "[0 0 100 100]", ""), StreamObject(form + "[0 0 100]", ""),
                    StreamObject("/Type/XObject/Subtype/Image/Width 2/Height 1", ""),
                    StreamObject("/Type/XObject/Subtype/PS", ""),
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"}));
  const auto regions = [](std::initializer_list<vexel::Rect> rects) {
    redaction::RegionList list;
    for (const vexel::Rect& rect : rects) {
      list.emplace_back().outline = vexel::AreaPath::FromRect(rect);
    }
    return list;
  };
  const vexel::Rect inside{10, 10, 50, 50}, far{200, 200, 300, 300}, pixel{0.2, 0.2, 0.8, 0.8};
  const struct {
    const char* what;
    int object;
    std::vector<redaction::RegionList> drawings;
    bool kept;
  } cases[] = {
      {"a form cut inside its box", 3, {regions({inside})}, true},
      {"a form cut only beyond its box", 3, {regions({far})}, false},
      {"a form changed at one drawing of two", 3, {regions({}), regions({far, inside})}, true},
      {"a form never changed", 3, {regions({}), regions({})}, false},
      {"a form with a short box", 4, {regions({far})}, true},
      {"an image in its samples' space", 5, {regions({pixel})}, true},
      {"an image cut beside its samples", 5, {regions({far})}, false},
      {"another kind of XObject", 6, {regions({far})}, true},
  };
  for (const auto& c : cases) {
    redaction::PassSettings settings;
    const CosObj xobject = CosDocGetObjByID(doc->cos, c.object);
    for (const redaction::RegionList& drawing : c.drawings)
      settings.RecordDrawing(xobject, drawing);
    EXPECT_EQ(redaction::ReconcileXObjects(settings).size(), c.kept ? 1u : 0u) << c.what;
  }
}

// An image or a form that a region covers whole goes from the page, and the object the structure
// tree still reaches holds none of what it drew, whether the page is blanked or redacted element
// by element.
TEST_F(RedactionTest, ACoveredXObjectKeepsNothingOfItsDrawingInTheFile) {
  const std::string samples("\x10\x40\x80\xc0", 4);
  const struct {
    std::string name, drawn, outside, xobject, body;
  } cases[] = {
      {"image on a page blanked", "/Im0 Do", "",
       "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples},
      {"image among other marks", "/Im0 Do", "150 150 20 20 re f",
       "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples},
      {"form on a page blanked", "/Im0 Do", "",
       "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<<" + kFont + ">>",
       "BT /F1 0.2 Tf 0.1 0.5 Td (secret) Tj ET"},
      {"form among other marks", "/Im0 Do", "150 150 20 20 re f",
       "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<<" + kFont + ">>",
       "BT /F1 0.2 Tf 0.1 0.5 Td (secret) Tj ET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 6 0 R>>",
         "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</XObject<</Im0 5 0 R>>>>>>",
         StreamObject("", "q 60 0 0 60 0 0 cm " + c.drawn + " Q " + c.outside),
         StreamObject(c.xobject + "/Metadata 8 0 R", c.body), "<</Type/StructTreeRoot/K[7 0 R]>>",
         "<</Type/StructElem/S/Figure/Alt(picture)/P 6 0 R/K<</Type/OBJR/Obj 5 0 R/Pg 3 0 R>>>>",
         StreamObject("/Type/Metadata/Subtype/XML", "<x/>")}));
    ASSERT_TRUE(ApplyArea(doc, 0, 0, 70, 70));
    const CosStream xobject(CosDocGetObjByID(doc->cos, 5));
    const Bytes data = xobject.ReadAll();
    const std::string kept(data.begin(), data.end());
    EXPECT_EQ(kept.find_first_of(samples), std::string::npos);
    EXPECT_EQ(kept.find("secret"), std::string::npos) << kept;
    EXPECT_FALSE(xobject.Attributes().Has(atoms::Metadata));
    EXPECT_FALSE(CosDict(CosDocGetObjByID(doc->cos, 7)).Has(atoms::Alt));
  }
}

// The structure element of object `number` has lost its title, alternate and actual texts.
void ExpectNoTexts(PDDoc doc, uint32_t number) {
  const CosDict element(CosDocGetObjByID(doc->cos, number));
  for (const KSAtom key : {atoms::T, atoms::Alt, atoms::E, atoms::ActualText}) {
    EXPECT_FALSE(element.Has(key)) << KSAtomGetString(key);
  }
}

// A page whose marks all lie in a region is blanked; the structure that described them loses its
// texts all the same.
TEST_F(RedactionTest, TheStructureOfABlankedPageLosesItsTexts) {
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/StructParents 0>>",
       StreamObject("", "/P <</MCID 0>> BDC 10 10 50 50 re f EMC"),
       "<</Type/StructTreeRoot/K[6 0 R]>>",
       "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 0/T(t)/Alt(a)/E(e)/ActualText(secret)>>"}));
  ASSERT_TRUE(ApplyArea(doc, 0, 0, 70, 70));
  ExpectNoTexts(doc, 6);
}

// Redacted marked content, its property list given inline or by name, takes the texts of the
// structure element that describes it; the other element keeps its own.
TEST_F(RedactionTest, TheStructureOfRedactedMarkedContentLosesItsTexts) {
  for (const char* tag : {"/P <</MCID 0>>", "/P /MC0", "/MCID /MC0"}) {
    SCOPED_TRACE(tag);
    PDDoc doc = Open(MakePdf(
        {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>",
         "<</Type/Pages/Kids[3 0 R]/Count 1>>",
         "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/StructParents 0"
         "/Resources<</Properties<</MC0<</MCID 0>>/MC1<</MCID 1>>>>>>>>",
         StreamObject(
             "", std::string(tag) + " BDC 10 10 50 50 re f EMC /P /MC1 BDC 300 300 20 20 re f EMC"),
         "<</Type/StructTreeRoot/K[6 0 R 7 0 R]>>",
         "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 0/T(t)/Alt(a)/E(e)/ActualText(secret)>>",
         "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K 1/ActualText(kept)>>"}));
    ASSERT_TRUE(ApplyArea(doc, 0, 0, 70, 70));
    ExpectNoTexts(doc, 6);
    EXPECT_TRUE(CosDict(CosDocGetObjByID(doc->cos, 7)).Has(atoms::ActualText));
  }
}

// A kid that is neither marked content, an object reference nor an element goes from its element;
// the others stay.
TEST_F(RedactionTest, AStructureKidThatCannotBeReadIsDropped) {
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/StructTreeRoot 5 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/StructParents 0>>",
       StreamObject("",
                    "/P <</MCID 0>> BDC 10 10 50 50 re f EMC "
                    "/P <</MCID 1>> BDC 300 300 20 20 re f EMC"),
       "<</Type/StructTreeRoot/K[6 0 R 7 0 R]>>",
       "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K[(junk) 1 /Name]/ActualText(kept)>>",
       "<</Type/StructElem/S/P/P 5 0 R/Pg 3 0 R/K(junk)/ActualText(alone)>>"}));
  ASSERT_TRUE(ApplyArea(doc, 0, 0, 70, 70));
  const CosDict mixed(CosDocGetObjByID(doc->cos, 6));
  const CosArray kids = mixed.FindArray(atoms::K);
  ASSERT_EQ(kids.size(), 1);
  EXPECT_EQ(kids.Get(0).AsInt(), 1);
  EXPECT_TRUE(mixed.Has(atoms::ActualText));
  EXPECT_FALSE(CosDict(CosDocGetObjByID(doc->cos, 7)).Has(atoms::K));
}

// Drawing the page to find the box of its marks ends in an error here; the page is still
// redacted, element by element.
TEST_F(RedactionTest, APageThatDrawsWithAnErrorIsStillRedacted) {
  // In a rebuilt file a TrueType font without a descriptor is read, but drawing refuses it.
  std::string file = OnePage(
      "BT /F2 20 Tf 100 700 Td (secret) Tj ET\n"
      "BT /F2 20 Tf 100 400 Td (public) Tj ET\n",
      "/Font<</F2<</Type/Font/Subtype/TrueType/BaseFont/Tahoma/FirstChar 97"
      "/LastChar 122/Widths[500 500 500 500 500 500 500 500 500 500 500 500 500 500 500 500 500 "
      "500 500 500 500 500 500 500 500 500]>>>>");
  file.replace(file.rfind("startxref") + 10, 1, "9");
  PDDoc doc = Open(file);
  ASSERT_TRUE(ApplyArea(doc, 90, 690, 300, 730));
  const std::string content = PageContent(doc);
  EXPECT_EQ(content.find("secret"), std::string::npos) << content;
  EXPECT_NE(content.find("public"), std::string::npos) << content;
}

// A form whose box is not four numbers draws nothing, as drawing reads it, but what it holds is
// in the file: where that lies under the area, the form goes whole, its stream emptied and its
// Metadata removed; elsewhere, and when it holds nothing, it stays as it stands. The rest of the
// page is redacted around it.
TEST_F(RedactionTest, AFormWithoutAUsableBoxGoesWholeWhereWhatItHoldsIsUnderTheArea) {
  const struct {
    const char* what;
    std::string box, body;
    std::array<double, 4> area;
    bool gone;
  } cases[] = {
      {"area elsewhere",
       "/BBox[0 0 100]",
       "BT /F1 20 Tf 10 10 Td (inform) Tj ET",
       {90, 690, 300, 730},
       false},
      {"area over its text",
       "/BBox[0 0 100]",
       "BT /F1 20 Tf 10 10 Td (inform) Tj ET",
       {0, 500, 100, 600},
       true},
      {"no box at all", "", "0 0 1 rg 20 20 10 10 re f", {0, 500, 100, 600}, true},
      {"holding nothing", "/BBox[0 0 100]", "", {0, 500, 100, 600}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string form =
        StreamObject("/Type/XObject/Subtype/Form/Metadata 6 0 R" + c.box, c.body);
    PDDoc doc =
        Open(OnePage("BT /F1 20 Tf 100 700 Td (secret) Tj ET\n"
                     "q 1 0 0 1 0 500 cm /Fm0 Do Q\n"
                     "BT /F1 20 Tf 300 100 Td (public) Tj ET\n",
                     kFont + "/XObject<</Fm0 5 0 R>>", "",
                     {form, StreamObject("/Type/Metadata/Subtype/XML", "<x/>")}));
    const auto [l, b, r, t] = c.area;
    ASSERT_TRUE(ApplyArea(doc, l, b, r, t));
    const std::string content = PageContent(doc);
    EXPECT_EQ(content.find("secret") == std::string::npos, l == 90) << content;
    EXPECT_NE(content.find("public"), std::string::npos) << content;
    EXPECT_EQ(content.find("Fm0 Do") == std::string::npos, c.gone) << content;
    const CosStream stream(CosDocGetObjByID(doc->cos, 5));
    EXPECT_EQ(stream.ReadAll().empty(), c.gone || c.body.empty());
    EXPECT_EQ(stream.Attributes().Has(atoms::Metadata), !c.gone);
  }
}

TEST_F(RedactionTest, APageThatRestoresTooManyStatesIsRedacted) {
  PDDoc doc =
      Open(OnePage("q BT /F1 20 Tf 100 700 Td (secret) Tj ET Q Q\n"
                   "BT /F1 20 Tf 100 400 Td (public) Tj ET\n"));
  ASSERT_TRUE(ApplyArea(doc, 90, 690, 300, 730));
  const std::string content = PageContent(doc);
  EXPECT_EQ(content.find("secret"), std::string::npos) << content;
  EXPECT_NE(content.find("public"), std::string::npos) << content;
}

// A font box five times the text's height: characters are measured by ascent and descent, as
// the word finder measures them, so that a mark made over a found word takes it.
TEST_F(RedactionTest, CharactersOfAnOversizedFontGoUnderAMarkOfTheirHeight) {
  const std::string font =
      "/Font<</F3<</Type/Font/Subtype/Type1/BaseFont/Oversized/FirstChar 97/LastChar 122"
      "/Widths[600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 "
      "600 600 600 600 600]/FontDescriptor 5 0 R>>>>";
  PDDoc doc = Open(OnePage("BT /F3 20 Tf 100 700 Td (alpha bravo) Tj ET", font, "",
                           {"<</Type/FontDescriptor/FontName/Oversized/Flags 32"
                            "/FontBBox[-100 -2000 1000 3000]/Ascent 750/Descent -250"
                            "/ItalicAngle 0/StemV 80/CapHeight 700>>"}));
  // "bravo" runs from 172 to 244; the mark spans the text's ascent and descent.
  ASSERT_TRUE(ApplyArea(doc, 170, 695, 246, 715));
  const std::string content = PageContent(doc);
  EXPECT_EQ(content.find("bravo"), std::string::npos) << content;
  EXPECT_NE(content.find("alpha"), std::string::npos) << content;
}

// A form's box clips what it draws; rewriting its content must not widen the box to the stroke
// that reaches past it.
TEST_F(RedactionTest, ARedactedFormKeepsItsBox) {
  PDDoc doc = Open(OnePage("q 1 0 0 1 100 100 cm /Fm0 Do Q", "/XObject<</Fm0 5 0 R>>", "",
                           {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]",
                                         "10 w 0 0 200 200 re S 0 0 1 rg 20 20 50 50 re f")}));
  ASSERT_TRUE(ApplyArea(doc, 110, 110, 180, 180));
  const CosStream form(CosDocGetObjByID(doc->cos, 5));
  const Bytes data = form.ReadAll();
  EXPECT_EQ(std::string(data.begin(), data.end()).find("0 0 1 rg"), std::string::npos);
  double box[4];
  ASSERT_TRUE(form.Attributes().FindArray(atoms::BBox).ReadNumbers(box));
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 200, 200}));
}

// Moved by a cm to their first point, paths draw their edges a little elsewhere in other viewers'
// anti-aliasing: what a form keeps of a cut fill, and a form that the area misses, are written
// back with their paths where they were, and so is a pattern's cell.
TEST_F(RedactionTest, FormsAndPatternsKeepTheirPathsWhereTheyWere) {
  const auto form_after = [&](const std::string& drawing, double l, double b, double r, double t) {
    PDDoc doc =
        Open(OnePage("q 1 0 0 1 100 100 cm /Fm0 Do Q 0 1 0 rg 100 50 m 200 50 l 200 90 l f",
                     "/XObject<</Fm0 5 0 R>>", "",
                     {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", drawing)}));
    EXPECT_TRUE(ApplyArea(doc, l, b, r, t));
    const Bytes kept = CosStream(CosDocGetObjByID(doc->cos, 5)).ReadAll();
    return std::string(kept.begin(), kept.end());
  };
  std::string written = form_after("0 0 1 rg 20 20 160 160 re f", 150, 150, 400, 400);
  EXPECT_NE(written.find("0 0 1 rg"), std::string::npos) << written;
  EXPECT_EQ(written.find("cm"), std::string::npos) << written;
  written = form_after("0 0 1 rg 50 60 m 120 60 l 120 140 l f", 120, 40, 160, 99);
  EXPECT_NE(written.find("50 60 m"), std::string::npos) << written;

  PDDoc doc = Open(
      OnePage("/Pattern cs /P1 scn 0 0 400 300 re f", "/Pattern<</P1 5 0 R>>", "",
              {StreamObject("/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 400 300]"
                            "/XStep 400/YStep 300/Resources<<>>",
                            "0 0 1 rg 10 10 m 390 10 l 390 290 l 10 290 l f")}));
  ASSERT_TRUE(ApplyArea(doc, 40, 140, 200, 180));
  const CosDict patterns =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::Pattern);
  int cells = 0;
  for (const CosEntry entry : patterns) {
    const Bytes data = CosStream(entry.value).ReadAll();
    const std::string cell(data.begin(), data.end());
    EXPECT_EQ(cell.find("cm"), std::string::npos) << cell;
    ++cells;
  }
  EXPECT_EQ(cells, 1);
}

// A form drawn twice, once under the area and once away from it, keeps its text where the area
// does not reach; one that draws itself ends.
TEST_F(RedactionTest, AFormDrawnElsewhereTooIsCopiedAndOneDrawingItselfEnds) {
  const std::string form_font = "/Resources<<" + kFont + ">>";
  PDDoc doc = Open(OnePage(
      "q 1 0 0 1 100 100 cm /Fm0 Do Q q 1 0 0 1 100 500 cm /Fm0 Do Q q /Fm1 Do Q",
      kFont + "/XObject<</Fm0 5 0 R/Fm1 6 0 R>>", "",
      {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]" + form_font,
                    "BT /F1 20 Tf 10 10 Td (secret) Tj ET"),
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 612 792]/Resources<<" + kFont +
                        "/XObject<</Fm1 6 0 R>>>>",
                    "BT /F1 20 Tf 100 150 Td (other) Tj ET BT /F1 20 Tf 300 600 Td (far) Tj ET "
                    "/Fm1 Do")}));
  ASSERT_TRUE(ApplyArea(doc, 90, 90, 140, 200));
  const CosStream original(CosDocGetObjByID(doc->cos, 5));
  const Bytes kept = original.ReadAll();
  EXPECT_NE(std::string(kept.begin(), kept.end()).find("secret"), std::string::npos);
  // The drawing under the area names a copy that lacks the text.
  const std::string content = PageContent(doc);
  const CosDict names =
      CosDict(PDDocGetPageObjByNum(doc, 0)).FindDict(atoms::Resources).FindDict(atoms::XObject);
  int holding = 0, lacking = 0;
  for (const auto& [key, value] : names) {
    if (!CosStream(value)) continue;
    const Bytes data = CosStream(value).ReadAll();
    const std::string text(data.begin(), data.end());
    if (text.find("far") != std::string::npos) {
      continue;
    }
    ++(text.find("secret") != std::string::npos ? holding : lacking);
  }
  EXPECT_EQ(holding, 1) << content;
  EXPECT_EQ(lacking, 1) << content;
}

// A marked-content sequence that loses some of its words loses the texts that would repeat them.
TEST_F(RedactionTest, APartlyRedactedSequenceLosesItsReplacementTexts) {
  PDDoc doc =
      Open(OnePage("/Span <</ActualText (alpha bravo)/Alt (alpha bravo)/Lang (en)>> BDC "
                   "BT /F1 20 Tf 100 700 Td (alpha bravo) Tj ET EMC"));
  ASSERT_TRUE(ApplyArea(doc, 152, 680, 220, 730));
  const std::string content = PageContent(doc);
  EXPECT_EQ(content.find("bravo"), std::string::npos) << content;
  EXPECT_EQ(content.find("ActualText"), std::string::npos) << content;
  EXPECT_EQ(content.find("Alt"), std::string::npos) << content;
  EXPECT_NE(content.find("Lang"), std::string::npos) << content;
}

TEST_F(RedactionTest, CoveredPageKeepsItsBoxesAndMarksThatStay) {
  const std::string boxes = "/TrimBox[20 20 592 772]/Annots[5 0 R]";
  PDDoc doc = Open(OnePage("0 0 1 rg 100 100 50 50 re f", kFont, boxes,
                           {"<</Type/Annot/Subtype/Redact/Rect[400 60 500 100]/P 3 0 R>>"}));
  ASSERT_TRUE(ApplyArea(doc, 40, 40, 572, 752));
  const CosDict page(PDDocGetPageObjByNum(doc, 0));
  EXPECT_TRUE(page.Has(atoms::TrimBox));
  EXPECT_EQ(page.FindArray(atoms::Annots).size(), 1);
  EXPECT_EQ(PageContent(doc).find("re"), std::string::npos);
}

TEST_F(RedactionTest, ApplyingMarksRemovesThemAndWhatTheyMeet) {
  const std::string annots = "/Annots[5 0 R 6 0 R 7 0 R 8 0 R]";
  const Strings more = {"<</Type/Annot/Subtype/Redact/Rect[90 690 300 730]/P 3 0 R>>",
                        "<</Type/Annot/Subtype/Link/Rect[100 700 120 720]/Popup 7 0 R>>",
                        "<</Type/Annot/Subtype/Popup/Rect[400 400 500 500]>>",
                        "<</Type/Annot/Subtype/Link/Rect[400 100 420 120]>>"};
  const std::string content = "BT /F1 20 Tf 100 700 Td (secret) Tj ET";
  PDDoc doc = Open(OnePage(content, kFont, annots, more));
  RedactApplyOptions options{};
  options.size = sizeof options;
  options.keepAnnots = true;
  ASSERT_TRUE(RedactApply(doc, &options));
  EXPECT_EQ(PageContent(doc).find("secret"), std::string::npos);
  // The link that the mark meets goes with its pop-up; the mark stays, and so does the far link.
  const CosArray left = CosDict(PDDocGetPageObjByNum(doc, 0)).FindArray(atoms::Annots);
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(CosObjGetID(left.Get(0)), 5u);
  EXPECT_EQ(CosObjGetID(left.Get(1)), 8u);
  options.keepAnnots = false;
  ASSERT_TRUE(RedactApply(doc, &options));
  EXPECT_EQ(CosDict(PDDocGetPageObjByNum(doc, 0)).FindArray(atoms::Annots).size(), 1);
  // With no Redact annotation left there is nothing to apply.
  EXPECT_FALSE(RedactApply(doc, nullptr));
}

// A mark's overlay appearance (RO) is drawn where the content went; reading the page back does
// not take it for content left under the mark. A page whose marks all lie under the mark is
// replaced by a blank page of the same boxes and turn, with only the overlay on it.
TEST_F(RedactionTest, AMarksOverlayIsDrawnWhereTheContentWent) {
  const std::string overlay =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 60 60]", "1 0 0 rg 0 0 60 60 re f");
  for (const bool whole_page : {false, true}) {
    SCOPED_TRACE(whole_page);
    const std::string rect = whole_page ? "[0 0 612 792]" : "[95 95 155 155]";
    PDDoc doc = Open(
        OnePage("0 0 1 rg 100 100 50 50 re f 400 400 50 50 re f", kFont,
                "/CropBox[0 0 600 780]/Rotate 90/Annots[5 0 R]",
                {"<</Type/Annot/Subtype/Redact/Rect" + rect + "/P 3 0 R/RO 6 0 R>>", overlay}));
    ASSERT_EQ(Try([&] { EXPECT_TRUE(RedactApply(doc, nullptr)); }), kNoError);
    const CosDict page(PDDocGetPageObjByNum(doc, 0));
    EXPECT_EQ(page.FindArray(atoms::Annots).size(), 0);
    const std::string content = PageContent(doc);
    EXPECT_EQ(content.find("100 100"), std::string::npos) << content;
    EXPECT_EQ(content.find("400 400") == std::string::npos, whole_page) << content;
    EXPECT_NE(content.find("Do"), std::string::npos) << content;
    const PDPage handle = PDDocAcquirePage(doc, 0);
    KSFixedRect crop;
    PDPageGetCropBox(handle, &crop);
    EXPECT_EQ(crop.right, 600 * 65536);
    EXPECT_EQ(crop.top, 780 * 65536);
    EXPECT_EQ(PDPageGetRotate(handle), 90);
    PDPageRelease(handle);
  }
}

// Hosts hear once that a redacted page's content was written and once that it changed, whether
// the page kept its content, took an overlay or was replaced by a blank page, which gets a
// content of its own.
TEST_F(RedactionTest, HostsHearARedactedPageChangeOnce) {
  struct Heard {
    int changed = 0;
    std::vector<bool> invalidated;
  } heard;
  const auto changed = +[](PDPage, void* data) { ++static_cast<Heard*>(data)->changed; };
  const auto changed_ex = +[](PDPage, KSBool invalidate, void* data) {
    static_cast<Heard*>(data)->invalidated.push_back(invalidate);
  };
  Subscribe(kPDPageContentsDidChange, changed, &heard);
  Subscribe(kPDPageContentsDidChangeEx, changed_ex, &heard);
  const ScopeExit unsubscribe([&] {
    Unsubscribe(kPDPageContentsDidChange, changed, &heard);
    Unsubscribe(kPDPageContentsDidChangeEx, changed_ex, &heard);
  });
  const std::string overlay =
      StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 60 60]", "1 0 0 rg 0 0 60 60 re f");
  for (const bool whole_page : {false, true}) {
    for (const bool with_overlay : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "whole " << whole_page << " overlay " << with_overlay);
      const std::string rect = whole_page ? "[0 0 612 792]" : "[95 95 155 155]";
      PDDoc doc =
          Open(OnePage("0 0 1 rg 100 100 50 50 re f 400 400 50 50 re f", kFont, "/Annots[5 0 R]",
                       {"<</Type/Annot/Subtype/Redact/Rect" + rect + "/P 3 0 R" +
                            (with_overlay ? "/RO 6 0 R" : "") + ">>",
                        overlay}));
      heard = {};
      ASSERT_TRUE(RedactApply(doc, nullptr));
      EXPECT_EQ(heard.changed, 2);
      EXPECT_EQ(heard.invalidated, (std::vector<bool>{false, true}));
      EXPECT_TRUE(CosDict(PDDocGetPageObjByNum(doc, 0)).Get(atoms::Contents).IsStream());
      EXPECT_EQ(PageContent(doc).find("400 400") == std::string::npos, whole_page);
    }
  }
}

// A description without quadrilaterals covers nothing, yet its page is gone through: the call
// answers true, and the page keeps its content and its annotations, unannounced.
TEST_F(RedactionTest, ADescriptionWithoutQuadrilateralsIsAppliedToNothing) {
  int heard = 0;
  const auto changed = +[](PDPage, void* data) { ++*static_cast<int*>(data); };
  Subscribe(kPDPageContentsDidChange, changed, &heard);
  const ScopeExit unsubscribe([&] { Unsubscribe(kPDPageContentsDidChange, changed, &heard); });
  const std::string content = "BT /F1 20 Tf 100 700 Td (secret) Tj ET";
  PDDoc doc = Open(OnePage(content, kFont, "/Annots[5 0 R]",
                           {"<</Type/Annot/Subtype/Link/Rect[90 690 300 730]/P 3 0 R>>"}));
  RedactColorValue black{1, {0, 0, 0, 0}};
  RedactRegionDesc desc{};
  desc.size = sizeof desc;
  desc.color = &black;
  EXPECT_TRUE(RedactApplyParams(doc, &desc, 1, nullptr, nullptr));
  EXPECT_EQ(heard, 0);
  EXPECT_NE(PageContent(doc).find("secret"), std::string::npos);
  EXPECT_EQ(CosDict(PDDocGetPageObjByNum(doc, 0)).FindArray(atoms::Annots).size(), 1);
}

// Nothing changes when applying is refused: a signed document (its signatures need an
// incremental save) raises before any change, and an empty list of marks answers false.
TEST_F(RedactionTest, RefusedApplicationsChangeNothing) {
  const std::string content = "BT /F1 20 Tf 100 700 Td (secret) Tj ET";
  const Strings mark = {"<</Type/Annot/Subtype/Redact/Rect[90 690 300 730]/P 3 0 R>>"};
  const std::string resources = "/Resources<<" + kFont + ">>";
  const std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R" +
                           resources + "/Annots[5 0 R]>>";
  PDDoc doc = Open(
      MakePdf({"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/SigFlags 3>>>>",
               "<</Type/Pages/Kids[3 0 R]/Count 1>>", page, StreamObject("", content), mark[0]}));
  ASSERT_FALSE(PDDocGetFlags(doc) & kPDDocWasRepaired);
  ASSERT_TRUE(PDDocMustSaveIncrementally(doc, nullptr));
  EXPECT_EQ(Try([&] { RedactApply(doc, nullptr); }), kErrInternal);
  EXPECT_NE(PageContent(doc).find("secret"), std::string::npos);
  EXPECT_EQ(CosDict(PDDocGetPageObjByNum(doc, 0)).FindArray(atoms::Annots).size(), 1);

  static int reports = 0;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  PDDoc plain = Open(OnePage(content, kFont, "/Annots[5 0 R]", mark));
  PDAnnot annot = CosDocGetObjByID(plain->cos, 5);
  RedactApplyOptions options{};
  options.size = sizeof options;
  options.annots = &annot;
  options.numAnnots = 0;
  const bool applied = RedactApply(plain, &options);
  const bool without_document = RedactApply(nullptr, nullptr);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_FALSE(applied);
  EXPECT_FALSE(without_document);
  EXPECT_EQ(reports, 2);
  EXPECT_NE(PageContent(plain).find("secret"), std::string::npos);
}

// A widget that a region meets leaves the form's fields as well as the page: its field would
// still hold the value and the appearance that the region hid. A field left without widgets
// goes too; one with a widget elsewhere stays.
TEST_F(RedactionTest, AWidgetUnderARegionLeavesTheFormsFields) {
  const std::string widget = "/Type/Annot/Subtype/Widget/P 3 0 R/AP<</N 9 0 R>>";
  PDDoc doc = Open(MakePdf(
      {"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R 6 0 R 7 0 R]/CO[5 0 R]>>>>",
       "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Annots[5 0 R 8 0 R 10 0 "
       "R]>>",
       StreamObject("", ""), "<<" + widget + "/FT/Tx/T(merged)/V(one)/Rect[100 400 300 430]>>",
       "<</FT/Tx/T(parent)/V(two)/Kids[8 0 R]>>",
       "<</FT/Tx/T(shared)/V(three)/Kids[10 0 R 11 0 R]>>",
       "<<" + widget + "/Parent 6 0 R/Rect[100 300 300 330]>>",
       StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 30]", ""),
       "<<" + widget + "/Parent 7 0 R/Rect[100 200 300 230]>>",
       "<<" + widget + "/Parent 7 0 R/Rect[100 600 300 630]>>"}));
  ASSERT_TRUE(ApplyArea(doc, 90, 190, 320, 440));
  const CosDict form =
      CosDict(CosDocGetRoot(doc->cos)).FindDict(KSAtomFromString(format_names::kFormKey));
  const CosArray fields = form.FindArray(atoms::Fields);
  ASSERT_EQ(fields.size(), 1);
  EXPECT_EQ(CosObjGetID(fields.Get(0)), 7u);
  const CosArray kids = CosDict(fields.Get(0)).FindArray(atoms::Kids);
  ASSERT_EQ(kids.size(), 1);
  EXPECT_EQ(CosObjGetID(kids.Get(0)), 11u);
  EXPECT_EQ(form.FindArray(atoms::CO).size(), 0);
}

TEST_F(RedactionTest, PostScriptGoesFromAPageWithRegionsEvenInAFormFarAway) {
  PDDoc doc = Open(OnePage("q 1 0 0 1 400 400 cm /Fm0 Do Q", "/XObject<</Fm0 5 0 R>>", "",
                           {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 50 50]"
                                         "/Resources<</XObject<</PS0 6 0 R>>>>",
                                         "0 0 1 rg 0 0 50 50 re f /PS0 Do"),
                            StreamObject("/Type/XObject/Subtype/PS", "0 0 moveto")}));
  ASSERT_TRUE(ApplyArea(doc, 10, 10, 20, 20));
  // The form is drawn once, so it changes in place.
  const Bytes form = CosStream(CosDocGetObjByID(doc->cos, 5)).ReadAll();
  const std::string text(form.begin(), form.end());
  EXPECT_EQ(text.find("PS0"), std::string::npos) << text;
  EXPECT_NE(text.find("re"), std::string::npos) << text;
}

}  // namespace
}  // namespace zolf::test
