// Content read into elements and written back: the same elements come back, and the page draws
// as it did. One small content stream for each family of operators.

#include <cstdlib>
#include <string>

#include "content/fixtures.h"
#include "content/model/clip.h"
#include "content/model/containers.h"
#include "content/model/image.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/reader/parse_content.h"
#include "runtime/atoms.h"
#include "zolf/content_writer.h"
#include "zolf/draw.h"
#include "zolf/page.h"

namespace zolf::test {
namespace {

// Builds a one-page PDF in memory around a small content stream, draws it, parses it into
// elements, writes those back over the page's Contents and Resources, then parses and draws again.
// Two measures decide the outcome: a text outline of the element tree, which must be equal, and
// the share of pixels that changed, which must stay small. The fixture's document is shared by its
// helpers, so Load has to run first, and the reference drawing has to be taken before the page is
// overwritten. The side must match the MediaBox in Load: 40 units drawn through an identity matrix
// give 40 pixels.
constexpr int kSide = 40;

// The resources that the streams below name.
const char* const kResources =
    "<</ColorSpace<</Sep[/Separation/Spot/DeviceCMYK 6 0 R]"
    "/DN[/DeviceN[/A]/DeviceRGB 12 0 R]/Lab[/Lab<</WhitePoint[0.95 1 1.09]>>]"
    "/PatRGB[/Pattern/DeviceRGB]>>"
    "/Pattern<</P1 7 0 R/P2 8 0 R>>"
    "/ExtGState<</GS2<</SMask<</S/Luminosity/G 9 0 R>>>>>>"
    "/Shading<</Sh0 10 0 R>>/XObject<</Fm0 11 0 R>>/Properties<</L1 13 0 R>>"
    "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>";

// An object's number comes from its position. Load puts five objects ahead of these, so the first
// entry here is object 6. kResources and some entries refer to others by number (the shading uses
// 12 0 R), so a new entry belongs at the end; one put in between shifts the numbers after it.
Strings MoreObjects() {
  return {
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>",  // 6
      StreamObject("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4"
                   "/Resources<<>>",
                   "1 0 0 rg 0 0 2 2 re f"),  // 7
      StreamObject("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4"
                   "/Resources<<>>",
                   "0 0 2 4 re f"),  // 8
      StreamObject("/Subtype/Form/BBox[0 0 40 40]/Group<</S/Transparency/CS/DeviceGray>>",
                   "0.5 g 0 0 20 40 re f 1 g 20 0 20 40 re f"),                                // 9
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 40 0]/Function 12 0 R>>",              // 10
      StreamObject("/Subtype/Form/BBox[0 0 20 20]/Resources<<>>", "0 1 0 rg 2 2 10 10 re f"),  // 11
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0.5 0.2]/N 1>>",                           // 12
      "<</Type/OCG/Name(L)>>",                                                                 // 13
  };
}

class RoundTripTest : public ContentTest {
 protected:
  // The order fixes the numbers: the page is object 3, its content 4 and its resources 5. Each
  // call opens a new document, so nothing that WriteBack changed reaches the next case.
  void Load(const std::string& content) {
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 40]/Contents 4 0 R"
                       "/Resources 5 0 R>>",
                       StreamObject("", content), kResources};
    for (const std::string& more : MoreObjects()) objects.push_back(more);
    doc_ = Open(MakePdf(objects));
  }

  // Hands over the page dictionary with no resources beside it, so the parser takes both from the
  // page. After WriteBack the same call therefore reads what was written.
  Ref<_t_PDEContent> ReadPage() {
    const CosObj page = Object(doc_, 3);
    return PDEParseContent(page, nullptr, nullptr, kReaderDefaultTextState);
  }

  Bytes Draw() {
    const PDPage page = PDDocAcquirePage(doc_, 0);
    const KSFixedMatrix identity = {kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
    const KSFixedRect area = {0, kSide * kKSFixedOne, kSide * kKSFixedOne, 0};
    // Three bytes a pixel, 40 * 40 * 3 = 4800 in all. A row is 120 bytes, a multiple of four, so
    // rows aligned to four bytes would need no padding, and Unlikeness can walk the buffer as
    // plain triples.
    Bytes pixels(kSide * kSide * 3);
    PDPageDrawContentsToMemory(page, 0, &identity, nullptr, 0, atoms::DeviceRGB, 8, &area,
                               pixels.data(), static_cast<int32_t>(pixels.size()), nullptr,
                               nullptr);
    PDPageRelease(page);
    return pixels;
  }

  // Writes the content as the page's Contents and Resources.
  void WriteBack(_t_PDEContent& content, uint32_t flags = 0) {
    CosObj contents, resources;
    PDEContentToCosObj(reinterpret_cast<PDEContent>(&content), flags, nullptr, 0, doc_->cos,
                       nullptr, &contents, &resources);
    const CosDict page = Object(doc_, 3).AsDict();
    // Both entries are replaced together, because the names used in the new contents are those of
    // the resources written with them.
    page.Put(atoms::Contents, contents);
    page.Put(atoms::Resources, resources);
    const PDPage acquired = PDDocAcquirePage(doc_, 0);
    // Comes after both entries are in place, so that the next drawing starts from the new contents
    // and not from anything kept for the old ones.
    PDPageNotifyContentsDidChange(acquired);
    PDPageRelease(acquired);
  }

  PDDoc doc_ = nullptr;
};

// What the elements are, as far as writing them back must keep it.
std::string Describe(_t_PDEElement* element, int depth);

// Takes any callable from index to element, so that contents and clips share one walk. It and
// Describe call each other, one level deeper each time.
std::string DescribeList(auto&& get, int32_t size, int depth) {
  std::string out = "[";
  for (int32_t i = 0; i < size; ++i) out += Describe(get(i), depth + 1) + " ";
  return out + "]";
}

// Gives the type number, then a detail for some types, then the clip in braces. Colours, line
// widths and coordinates are not in the outline; a change in those shows only in the drawing.
std::string Describe(_t_PDEElement* element, int depth) {
  // Elements of the outermost list are at depth 1, so eight levels are described, and differences
  // below them go unseen. Levels inside clips count too.
  if (depth > 8) return "...";
  std::string out = std::to_string(element->GetType());
  switch (element->GetType()) {
    case kPDEPath: {
      auto* path = static_cast<_t_PDEPath*>(element);
      out += "/" + std::to_string(path->paint_op()) + "/" + std::to_string(path->length_in_bytes());
      break;
    }
    case kPDEText:
      // The writer may join runs that continue each other; the drawing tells whether it kept them.
      break;
    case kPDEImage:
      out += "/" + std::to_string(static_cast<_t_PDEImage*>(element)->data_length());
      break;
    case kPDEContainer:
    case kPDEGroup: {
      const Ref<_t_PDEContent> content = element->GetContent();
      out += DescribeList([&](int32_t i) { return content->Get(i); }, content->size(), depth);
      break;
    }
    default:
      break;
  }
  // No clip adds nothing, while a clip without elements adds "{[]}", so the two do not compare
  // equal.
  if (_t_PDEClip* clip = element->clip()) {
    out += "{" + DescribeList([&](int32_t i) { return clip->Get(i); }, clip->size(), depth) + "}";
  }
  return out;
}

std::string Describe(_t_PDEContent& content) {
  return DescribeList([&](int32_t i) { return content.Get(i); }, content.size(), 0);
}

// The share of pixels whose colour moved far. Unused resources that speak of transparency make the
// page blend through another space, which shifts colours a little; what is drawn must not move.
double Unlikeness(const Bytes& a, const Bytes& b) {
  int differing = 0;
  // The length of the first buffer governs both, so the second must be at least as long. Draw
  // returns the same size each time.
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    int distance = 0;
    for (size_t c = 0; c < 3; ++c) distance = std::max(distance, std::abs(a[i + c] - b[i + c]));
    // A pixel counts when its most changed channel moved by more than 96; exactly 96 does not
    // count.
    differing += distance > 96;
  }
  // Of 1600 pixels, the limit of 0.02 used by the tests lets 32 differ; 33 fail.
  return static_cast<double>(differing) / (kSide * kSide);
}

TEST_F(RoundTripTest, EachFamilyReadsBackAsWrittenAndDrawsAlike) {
  const struct {
    const char* family;
    const char* content;
  } cases[] = {
      {"paths", "1 0 0 RG 2 w 5 5 m 30 5 l S 30 5 m 30 30 l S 0 0 1 rg 10 10 10 10 re f"},
      {"clips", "q 5 5 20 20 re W n 0 1 0 rg 0 0 40 40 re f Q 1 0 0 rg 30 30 5 5 re f"},
      {"colours",
       "/Sep cs 0.7 sc 0 0 20 20 re f /DN cs 0.6 scn 20 0 20 20 re f "
       "0 0 1 0 k 0 20 20 20 re f /Lab cs 50 20 -20 sc 20 20 20 20 re f"},
      {"patterns", "/Pattern cs /P1 scn 0 0 20 40 re f /PatRGB cs 0 0 1 /P2 scn 20 0 20 40 re f"},
      {"dashes", "[4 2] 1 d 3 w 5 5 m 35 35 l S"},
      {"soft masks", "/GS2 gs 1 0 0 rg 0 0 40 40 re f"},
      {"text",
       "BT /F1 9 Tf 2 30 Td (Ab) Tj [(C) -200 (d)] TJ 0 -9 Td 1 Tr (E) Tj 2 Tr (F) Tj "
       "3 Tr (G) Tj 4 Tr (H) Tj 0 -9 Td 5 Tr (I) Tj 6 Tr (J) Tj 7 Tr (K) Tj ET "
       "0 0 1 rg 0 0 40 40 re f"},
      {"text that clips the next text object",
       "BT /F1 40 Tf 4 4 Td 4 Tr (W) Tj ET 1 0 0 rg BT 0 Tr -10 4 Td (WWW) Tj ET"},
      {"clip-only marked content", "/OC /L1 BDC 0 0 20 20 re W n EMC 0 0 1 rg 0 0 40 40 re f"},
      {"inline images",
       "q 20 0 0 20 10 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x01\x01\x01\xff\x01"
       "\x01\x01\xff\xff\xff\x01 EI Q"},
      {"shadings", "q 0 0 40 30 re W n /Sh0 sh Q"},
      {"forms", "q 2 0 0 2 0 0 cm /Fm0 Do Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    Load(c.content);
    Bytes before;
    // Without a reference drawing there is nothing to compare, so a failure here ends the whole
    // test. Errors raised in the block below fail only their own family, and the loop goes on.
    ASSERT_EQ(Try([&] { before = Draw(); }), kNoError) << c.family;
    EXPECT_EQ(Try([&] {
                const Ref<_t_PDEContent> read = ReadPage();
                WriteBack(*read);
                const Ref<_t_PDEContent> again = ReadPage();
                // Compares two readings, not the reading with the source text, since the reader
                // itself may reshape content: the first family's two red strokes meet at 30 5 and
                // become one path.
                EXPECT_EQ(Describe(*again), Describe(*read));
                EXPECT_LE(Unlikeness(before, Draw()), 0.02);
              }),
              kNoError);
  }
}

TEST_F(RoundTripTest, GlyphMetricsAndThreeStreamsOfAnArray) {
  Load("500 0 0 0 400 600 d1 0 0 m 10 10 l S");
  Ref<_t_PDEContent> glyph = ReadPage();
  CosObj contents, resources;
  // Differs from WriteBack in asking for glyph output and in leaving the page alone. The result is
  // a bare stream, so its resources must be passed to the parser explicitly below.
  PDEContentToCosObj(reinterpret_cast<PDEContent>(glyph.get()), kPDEContentWriteGlyph, nullptr, 0,
                     doc_->cos, nullptr, &contents, &resources);
  const Ref<_t_PDEContent> back =
      PDEParseContent(contents, &resources, nullptr, kReaderDefaultTextState);
  EXPECT_EQ(back->attrs().flags, uint32_t{kPDEContentHasCacheDevice});
  // The sixth operand of d1, the top of the glyph's box, in fixed point.
  EXPECT_EQ(back->attrs().glyph_metrics[5], 600 * kKSFixedOne);
  EXPECT_EQ(Describe(*back), Describe(*glyph));

  Load("0 0 1 rg 0 0 20 20 re f");
  const Bytes one = Draw();
  const CosDict page = Object(doc_, 3).AsDict();
  // The cuts fall between operands. The second part ends in 20 and the third starts with 20; run
  // together they would read as 2020 and leave re with three operands, so this passes only if a
  // part's end also ends a token.
  page.Put(atoms::Contents,
           CosArray::New(doc_->cos, {CosStream::New(doc_->cos, std::string_view("0 0 1 rg 0")),
                                     CosStream::New(doc_->cos, std::string_view(" 0 20")),
                                     CosStream::New(doc_->cos, std::string_view("20 re f"))}));
  const Ref<_t_PDEContent> three = ReadPage();
  // A single rectangle must come out of the three parts before it is worth writing back.
  ASSERT_EQ(three->size(), 1);
  WriteBack(*three);
  EXPECT_LE(Unlikeness(one, Draw()), 0.02);
}

}  // namespace
}  // namespace zolf::test
