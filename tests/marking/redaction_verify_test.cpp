// Redaction that removes all that its marks cover and nothing else, or fails: marks made from the
// words the word finder reads, applied, and the words read back.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "document/fixtures.h"
#include "marking/redaction/verify.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "words/finder.h"
#include "zolf/annot.h"
#include "zolf/cos_doc.h"
#include "zolf/page.h"
#include "zolf/redaction.h"
#include "zolf/word.h"
#include "zolf/word_finder.h"

namespace zolf::test {
namespace {

const std::string kHelvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
const std::string kFont = "/Font<</F1" + kHelvetica + ">>";

std::string OnePage(const std::string& content, const std::string& resources = kFont,
                    const Strings& more = {}) {
  Strings objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<<" +
                         resources + ">>>>",
                     StreamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdf(objects);
}

struct Word {
  std::string text;
  std::vector<KSFixedQuad> quads;
};

std::vector<Word> Words(PDDoc doc) {
  std::vector<Word> found;
  PDWordFinder finder = PDDocCreateWordFinderEx(doc, 3, true, nullptr);
  PDWord first;
  PDWord* words = nullptr;
  int32_t count = 0;
  PDWordFinderAcquireWordList(finder, 0, &first, &words, nullptr, &count);
  for (int32_t w = 0; w < count; ++w) {
    Word word;
    // Letters only: "courier!" is read as courier.
    for (const char c : std::string(Utf16ToUtf8(FromBigEndian(words[w]->Text(kPDCharIgnorable))))) {
      if (std::isalnum(static_cast<unsigned char>(c))) word.text += c;
    }
    KSFixedQuad quad;
    for (int16_t n = 0; PDWordGetNthQuad(words[w], n, &quad); ++n) word.quads.push_back(quad);
    found.push_back(std::move(word));
  }
  PDWordFinderReleaseWordList(finder, 0);
  PDWordFinderDestroy(finder);
  return found;
}

int Count(const std::vector<Word>& words, const std::string& text) {
  int n = 0;
  for (const Word& word : words) n += word.text == text;
  return n;
}

// Marks every word `text` on the first page and applies the marks.
void RedactWord(PDDoc doc, const std::string& text) {
  std::vector<Word> words = Words(doc);
  std::vector<PDAnnot> marks;
  for (Word& word : words) {
    if (word.text != text) continue;
    RedactRegionDesc desc{};
    desc.size = sizeof desc;
    desc.quads = word.quads.data();
    desc.numQuads = static_cast<uint32_t>(word.quads.size());
    marks.push_back(RedactCreateAnnots(doc, &desc));
  }
  ASSERT_FALSE(marks.empty()) << text;
  RedactApplyOptions options{};
  options.size = sizeof options;
  options.annots = marks.data();
  options.numAnnots = static_cast<uint32_t>(marks.size());
  RedactApply(doc, &options);
}

// The page's content, for a failure's message.
std::string ContentOf(PDDoc doc) {
  const Bytes data =
      CosStream(CosDict(PDDocGetPageObjByNum(doc, 0)).Get(atoms::Contents)).ReadAll();
  return std::string(data.begin(), data.end());
}

class RedactionVerifyTest : public DocumentTest {};

// A form drawn at two scales far apart, each drawing under a mark: its text goes from both.
TEST_F(RedactionVerifyTest, AFormDrawnAtTwoScalesLosesItsTextAtBoth) {
  PDDoc doc = Open(OnePage(
      "q 1000 0 0 1000 100 600 cm /Fm0 Do Q q 1 0 0 1 100 300 cm /Fm0 Do Q "
      "BT /F1 12 Tf 100 100 Td (public) Tj ET",
      kFont + "/XObject<</Fm0 5 0 R>>",
      {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + kFont + ">>",
                    "0.001 0 0 0.001 0 0 cm BT /F1 12 Tf 0 0 Td (secret) Tj ET")}));
  ASSERT_EQ(Count(Words(doc), "secret"), 2);
  RedactWord(doc, "secret");
  const std::vector<Word> after = Words(doc);
  EXPECT_EQ(Count(after, "secret"), 0);
  EXPECT_EQ(Count(after, "public"), 1);
}

// Text whose font a graphics state sets is measured in that font.
TEST_F(RedactionVerifyTest, TextInTheFontOfAGraphicsStateGoes) {
  PDDoc doc = Open(OnePage(
      "BT /F1 12 Tf /GS1 gs 30 700 Td (Wide words in this line should be set in courier!) Tj ET",
      kFont + "/ExtGState<</GS1<</Type/ExtGState/Font[5 0 R 12]>>>>",
      {"<</Type/Font/Subtype/Type1/BaseFont/Courier>>"}));
  RedactWord(doc, "courier");
  const std::vector<Word> after = Words(doc);
  EXPECT_EQ(Count(after, "courier"), 0);
  EXPECT_EQ(Count(after, "should"), 1);
  EXPECT_EQ(Count(after, "in"), 2);
}

// A page whose content the element reader refuses (a composite font without its descendant) is
// never reported done while its text stays.
TEST_F(RedactionVerifyTest, ARefusedPageFailsOrIsRedacted) {
  PDDoc doc =
      Open(OnePage("BT /F1 20 Tf 100 700 Td (secret) Tj ET BT /F2 20 Tf 100 400 Td <0001> Tj ET",
                   "/Font<</F1" + kHelvetica +
                       "/F2<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H>>>>"));
  ASSERT_EQ(Count(Words(doc), "secret"), 1);
  const KSErrorCode error = Try([&] { RedactWord(doc, "secret"); });
  if (error == kNoError) {
    EXPECT_EQ(Count(Words(doc), "secret"), 0);
  }
}

// Stacked indices that the word finder reads as a column beside a letter are not taken for glyphs
// under a mark on the same line: the mark is applied, and they stay.
TEST_F(RedactionVerifyTest, AMarkBesideAColumnOfIndicesIsApplied) {
  PDDoc doc =
      Open(OnePage("BT /F1 10 Tf 100 100 Td (The) Tj 200 0 Td (x) Tj /F1 6 Tf 5 3.6 Td (2) Tj "
                   "/F1 8 Tf -0.4 -6.4 Td (w) Tj ET"));
  EXPECT_EQ(Try([&] { RedactWord(doc, "The"); }), kNoError);
  const std::vector<Word> after = Words(doc);
  EXPECT_EQ(Count(after, "The"), 0);
  EXPECT_EQ(Count(after, "x2w"), 1);
}

// A fill under a small scale, whose 16.16 rounding is large at its size, is cut where it is drawn
// and read back there: the mark over the text on it is applied.
TEST_F(RedactionVerifyTest, AMarkOnAFillUnderASmallScaleIsApplied) {
  PDDoc doc =
      Open(OnePage("q 0.1 0 0 0.1 0 0 cm 1 1 1 rg 0 0 6120 7920 re f Q "
                   "BT /F1 10 Tf 500 700 Td (The) Tj ET"));
  EXPECT_EQ(Try([&] { RedactWord(doc, "The"); }), kNoError);
  EXPECT_EQ(Count(Words(doc), "The"), 0);
}

// Words a mark does not cover keep their places to the glyph, on a run split at the mark.
TEST_F(RedactionVerifyTest, WordsBesideTheMarkKeepTheirPlaces) {
  // A table of cells, each placed by its own text matrix at a small text scale, is written back
  // with moves from cell to cell: none may carry the rounding of the one before.
  std::string table;
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 4; ++column) {
      table += "BT 5.76 0 0 5.76 " + std::to_string(43.2 + 61.13952 * column) + " " +
               std::to_string(500.34 - 7.20864 * row) + " Tm /F1 1 Tf (c" + std::to_string(row) +
               "x" + std::to_string(column) + ") Tj ET ";
    }
  }
  PDDoc doc = Open(OnePage(
      "BT /F1 9.7 Tf 0.13 Tc 0.4 Tw 101.37 700.21 Td [(alpha bravo) -37.3 (charlie) 0.4 "
      "( delta echo)] TJ 0 -14.3 Td 1.7 0 0 1 0 0 Tm 57.3 651.9 Td (foxtrot golf hotel) Tj ET " +
      table));
  const std::vector<Word> before = Words(doc);
  RedactWord(doc, "golf");
  const std::vector<Word> after = Words(doc);
  EXPECT_EQ(Count(after, "golf"), 0);
  for (const Word& word : before) {
    if (word.text == "golf") continue;
    bool kept = false;
    for (const Word& now : after) {
      if (now.text != word.text || now.quads.size() != word.quads.size()) continue;
      double worst = 0;
      for (size_t q = 0; q < now.quads.size(); ++q) {
        const KSFixed* a = &now.quads[q].tl.h;
        const KSFixed* b = &word.quads[q].tl.h;
        for (int i = 0; i < 8; ++i) worst = std::max(worst, std::abs(a[i] - b[i]) / 65536.0);
      }
      kept |= worst <= 0.002;
    }
    EXPECT_TRUE(kept) << word.text << " moved " << ContentOf(doc);
  }
}

// Reading back finds what a region still covers: text on the page, text in a form drawn there,
// an image wholly under it and the paint of a stroke; what only meets a region's edge, or lies
// apart, passes, as does a stroke whose clip leaves the region out.
TEST_F(RedactionVerifyTest, ReadingBackFindsWhatARegionStillCovers) {
  const auto region = [](double l, double b, double r, double t) {
    redaction::RegionMap map;
    redaction::Region area;
    area.outline = vexel::AreaPath::FromRect({l, b, r, t});
    area.kinds = redaction::kEveryKind;
    area.page = 0;
    map[0].push_back(area);
    return map;
  };
  PDDoc doc = Open(OnePage(
      "BT /F1 20 Tf 100 700 Td (secret) Tj ET q 1 0 0 1 300 300 cm /Fm0 Do Q "
      "q 50 0 0 50 100 100 cm /Im0 Do Q 0 0 1 RG 20 w 100 500 m 300 500 l S "
      "0 1 0 rg 400 400 100 100 re f q 0 0 612 792 re 150 550 100 10 re W* n 100 555 m 300 555 l S "
      "Q",
      kFont + "/XObject<</Fm0 5 0 R/Im0 6 0 R>>",
      {StreamObject("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + kFont + ">>",
                    "BT /F1 20 Tf 10 10 Td (inner) Tj ET"),
       StreamObject("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray"
                    "/BitsPerComponent 8",
                    "\x80")}));
  struct Case {
    const char* what;
    double l, b, r, t;
    bool left;
  } cases[] = {{"page text", 95, 690, 200, 725, true},
               {"form text", 305, 305, 360, 330, true},
               {"image", 90, 90, 160, 160, true},
               {"the edge of the text", 95, 712, 200, 730, false},
               {"part of the image", 90, 90, 120, 120, false},
               {"nothing", 400, 600, 500, 700, false},
               {"the edge of a thick line", 150, 505, 250, 509, true},
               {"the edge of a fill", 500, 400, 550, 500, false},
               {"a clipped line", 150, 550, 250, 560, false}};
  for (const Case& c : cases) {
    const KSErrorCode error =
        Try([&] { redaction::VerifyRedaction(doc, region(c.l, c.b, c.r, c.t)); });
    EXPECT_EQ(error, c.left ? kErrInternal : kNoError) << c.what;
  }
}

}  // namespace
}  // namespace zolf::test
