/*
 * Checks that text elements, fed run by run into a text feed, give the words, places, sizes and
 * fonts expected of them. Elements are built from literal lines in a font of the document, or
 * collected from a real page along with the form matrices around them. A feed is created with a
 * callback and a pointer to the caller's result; runs are added in order, the last one marked as
 * ending the block, and the result is read after the feed is destroyed. Where the page's own text
 * is the reference, both word lists are sorted first, so words and their counts matter but reading
 * order does not.
 */
#include <algorithm>

#include "content/fonts/element_font.h"
#include "content/model/containers.h"
#include "content/model/text.h"
#include "cos/objects/views.h"
#include "fonts/font_table.h"
#include "runtime/atoms.h"
#include "words/fixtures.h"
#include "words/runs/element_runs.h"
#include "words/supplied_text.h"
#include "zolf/content_text.h"
#include "zolf/word.h"

namespace zolf::test {
namespace {

// Converts to 16.16 fixed point, so F(0.5) is 32768. The cast cuts off what is left: F(0.6) is
// 39321, not 39321.6, which is why sizes worked out from such values are compared with a
// tolerance.
constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }

struct Line {
  std::string bytes;
  double x, y, size;
  double shear = 0;  // the c of the matrix
};

// A text element of the lines, in the font of object `font_object` (the page's /F), one run each,
// as the content reader makes them: the position in the matrix, the size in the text state.
Ref<_t_PDEText> ElementOf(PDDoc doc, const std::vector<Line>& lines, int32_t font_object = 5) {
  const CosDict font = CosValue(CosDocGetObjByID(doc->cos, font_object)).AsDict();
  const Ref<_t_PDEFont> element_font = PDEFontFromCosObj(font.handle());
  Ref<_t_PDEText> text = Ref<_t_PDEText>::Adopt(reinterpret_cast<_t_PDEText*>(PDETextCreate()));
  for (const Line& line : lines) {
    const PDETextState state = {8, 0, 0, 0, F(line.size), F(100), 0};
    // The size stays out of this matrix, so a line of size 12 at (10, 20) gets {1, 0, 0, 1, 10,
    // 20}. The tests rely on the run matrix being the product of the two.
    const KSFixedMatrix matrix = {F(1), 0, F(line.shear), F(1), F(line.x), F(line.y)};
    // Passing the present run count as the index appends, so run numbers follow the order of the
    // lines. The byte count is passed along because the bytes may hold zeros, as the UTF-16 cases
    // do.
    PDETextAdd(reinterpret_cast<PDEText>(text.get()), kPDETextByRun, text->num_runs(),
               reinterpret_cast<const uint8_t*>(line.bytes.data()),
               static_cast<int32_t>(line.bytes.size()),
               reinterpret_cast<PDEFont>(element_font.get()), nullptr, 0, &state, sizeof state,
               &matrix, nullptr);
  }
  return text;
}

// Splits at spaces, line ends and bars. Two separators in a row give no empty word, because the
// second is found at the start position itself: in "big  world" the search from 4 finds 4 and only
// moves on.
Strings WordsOf(const std::string& text) {
  Strings words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find_first_of(" \n|", at);
    // With no separator left, end is npos, which is greater than the start, and substr stops at
    // the end of the text, so the last word is taken before the loop breaks.
    if (end > at) words.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

class ElementRuns : public WordsTest {
 protected:
  // Every text element of the content, in containers and forms too, with the matrix of the forms
  // around it.
  static void CollectTexts(_t_PDEContent& content, const vexel::Matrix& matrix,
                           std::vector<std::pair<_t_PDEText*, vexel::Matrix>>& texts,
                           std::vector<Ref<_t_PDEContent>>& held) {
    for (int32_t i = 0; i < content.size(); ++i) {
      _t_PDEElement& element = *content.Get(i);
      if (element.GetType() == kPDEText) {
        texts.emplace_back(static_cast<_t_PDEText*>(&element), matrix);
      } else if (element.GetType() == kPDEContainer || element.GetType() == kPDEForm) {
        vexel::Matrix inner = matrix;
        if (element.GetType() == kPDEForm) {
          const double* m = element.GetMatrix();
          // The form's matrix stands on the left: a point goes through the form first and then
          // through whatever surrounds it. A container adds no matrix and passes the outer one on.
          inner = vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]} * matrix;
        }
        if (Ref<_t_PDEContent> nested = element.GetContent()) {
          CollectTexts(*nested, inner, texts, held);
          // The list holds plain pointers into the nested content, so the reference is kept for as
          // long as the caller uses them. The caller must keep the outermost content itself.
          held.push_back(std::move(nested));
        }
      }
    }
  }

  static Strings FedWords(PDDoc doc, _t_PDEText& text, const KSFixedMatrix* matrix = nullptr) {
    Strings words;
    // The callback captures nothing, as a plain function pointer requires, so the result travels
    // through the void pointer. The cast must name the very type whose address was given to
    // WXETextFeedCreate.
    const auto note = [](WXETextFeed*, const char*, uint16_t, PDWord word, void* out) -> KSBool {
      static_cast<Strings*>(out)->push_back(TextOf(word));
      return true;
    };
    WXETextFeed* feed =
        WXETextFeedCreate(SmartPDPage(doc, 0), 1, note, 0, nullptr, &words, nullptr);
    _t_PDWordAccessControl access;
    for (int32_t run = 0; run < text.num_runs(); ++run) {
      // One access record serves the whole loop and is changed only for the last run, so the
      // earlier runs do not end the block.
      if (run + 1 == text.num_runs()) access.blockStart = access.kEndsBlock;
      WXETextFeedAddPDEText(feed, reinterpret_cast<PDEText>(&text), run, matrix, &access);
    }
    WXETextFeedDestroy(feed);
    return words;
  }
};

TEST_F(ElementRuns, FeedGivesThePageWords) {
  // A gap of two ems inside the last line parts its words too.
  PDDoc doc = Show("(Hello big  world) Tj T* (second line,) Tj 0 -30 Td [(thi)-2000(rd)] TJ");
  const Ref<_t_PDEText> text = ElementOf(doc, {{"Hello big  world", 100, 700, 10},
                                               {"second line,", 100, 688, 10},
                                               {"thi", 100, 658, 10},
                                               {"rd", 135, 658, 10}});
  Strings fed = FedWords(doc, *text), page = WordsOf(Read());
  std::ranges::sort(fed);
  std::ranges::sort(page);
  EXPECT_EQ(fed, page);
  EXPECT_EQ(fed.size(), 7u);
}

TEST_F(ElementRuns, PageTextElementsGiveThePageWords) {
  doc_ = OpenPath(ZOLF_SAMPLE_PDF);
  const CosObj page = Checked(SmartPDPage(doc_, 0)).dict.handle();
  const Ref<_t_PDEContent> content = Ref<_t_PDEContent>::Adopt(
      reinterpret_cast<_t_PDEContent*>(PDEContentCreateFromCosObj(&page, nullptr)));
  std::vector<std::pair<_t_PDEText*, vexel::Matrix>> texts;
  std::vector<Ref<_t_PDEContent>> held;
  CollectTexts(*content, {}, texts, held);
  ASSERT_FALSE(texts.empty());

  Strings fed;
  const auto note = [](WXETextFeed*, const char*, uint16_t, PDWord word, void* out) -> KSBool {
    static_cast<Strings*>(out)->push_back(TextOf(word));
    return true;
  };
  WXETextFeed* feed = WXETextFeedCreate(SmartPDPage(doc_, 0), 1, note, 0, nullptr, &fed, nullptr);
  _t_PDWordAccessControl access;
  for (size_t t = 0; t < texts.size(); ++t) {
    const auto& [text, m] = texts[t];
    // A run knows only the matrix inside its own content, so the one gathered from the forms
    // around it goes along with each call, turned into fixed point.
    const KSFixedMatrix matrix = {KSDoubleToFixed(m.a), KSDoubleToFixed(m.b), KSDoubleToFixed(m.c),
                                  KSDoubleToFixed(m.d), KSDoubleToFixed(m.e), KSDoubleToFixed(m.f)};
    for (int32_t run = 0; run < text->num_runs(); ++run) {
      if (t + 1 == texts.size() && run + 1 == text->num_runs())
        access.blockStart = access.kEndsBlock;
      WXETextFeedAddPDEText(feed, reinterpret_cast<PDEText>(text), run, &matrix, &access);
    }
  }
  WXETextFeedDestroy(feed);
  Strings page_words = WordsOf(Read());
  std::ranges::sort(fed);
  std::ranges::sort(page_words);
  EXPECT_EQ(fed, page_words);
}

TEST_F(ElementRuns, RunsArePlacedThroughTheirMatrices) {
  PDDoc doc = Show("");
  const Ref<_t_PDEText> text = ElementOf(doc, {{"AB", 10, 20, 12}});
  const vexel::Matrix own = WXEPDETextRunMatrix(*text, 0, nullptr);
  EXPECT_EQ(own, (vexel::Matrix{12, 0, 0, 12, 10, 20}));
  const KSFixedMatrix twice = {F(2), 0, 0, F(2), F(1), 0};
  // The outer matrix is applied last: the size becomes 12 * 2 = 24, x becomes 10 * 2 + 1 = 21 and
  // y becomes 20 * 2 = 40.
  EXPECT_EQ(WXEPDETextRunMatrix(*text, 0, &twice), (vexel::Matrix{24, 0, 0, 24, 21, 40}));
  EXPECT_EQ(WXEPDETextRunFontSize(*text, 0, &twice), F(24));

  // Each expected scale is the determinant divided by the length of (a, b), so a mirroring matrix
  // gives a negative one. For {0, -2, -3, 0} that is -6 / 2 = -3, and for {3, 4, -4, 3} it is 25 /
  // 5 = 5.
  const struct {
    KSFixedMatrix matrix;
    KSFixed scale;
  } cases[] = {
      {{F(2), 0, 0, F(3), 0, 0}, F(3)},        {{F(-2), 0, 0, F(3), 0, 0}, F(-3)},
      {{0, F(2), F(-3), 0, 0, 0}, F(3)},       {{0, F(-2), F(-3), 0, 0, 0}, F(-3)},
      {{F(3), F(4), F(-4), F(3), 0, 0}, F(5)},
  };
  for (const auto& c : cases) EXPECT_EQ(WXEMatrixVerticalScale(c.matrix), c.scale);

  // The document font is the document's own, found again each time.
  _t_PDEObject* font = text->Run(0).font();
  const PDFont found = WXEPDEFontGetPDFont(font);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(WXEPDEFontGetPDFont(font), found);
  EXPECT_EQ(WXEPDEFontGetPDFont(nullptr), nullptr);

  // A run placed twice as large and moved gives its words where the matrix puts them.
  Strings fed = FedWords(doc, *text, &twice);
  EXPECT_EQ(fed, Strings{"AB"});
  EXPECT_TRUE(
      WXETextFeedAddPDEText(nullptr, reinterpret_cast<PDEText>(text.get()), 0, nullptr, nullptr));
}

TEST_F(ElementRuns, DocumentFontIsKeptOnTheElementFontWhileItsTableHoldsIt) {
  PDDoc doc = Show("");
  const Ref<_t_PDEText> text = ElementOf(doc, {{"AB", 10, 20, 12}});
  _t_PDEObject* font = text->Run(0).font();
  const KSAtom key = Intern("FontsInfo");
  const PDFont found = WXEPDEFontGetPDFont(font);
  ASSERT_NE(found, nullptr);
  // The lookup leaves its answer on the element font as a tag under this key, which the steps
  // below replace or make stale in turn.
  EXPECT_EQ(font->FindTag(nullptr, key), found);
  EXPECT_EQ(WXEPDEFontGetPDFont(font), found);

  // A kept value that is not the table's record of the dictionary is never handed out: not a
  // stranger's, nor a record that left the table, nor one of a closed document.
  int stranger = 0;
  font->RemoveTag(nullptr, key);
  font->AddTag(nullptr, key, &stranger);
  // The planted pointer must be both refused and overwritten. The tag then no longer points at a
  // local variable.
  EXPECT_EQ(WXEPDEFontGetPDFont(font), found);
  EXPECT_EQ(font->FindTag(nullptr, key), found);

  PDDocDropFontRecordOf(doc, font->GetCosObjValue());
  const PDFont again = WXEPDEFontGetPDFont(font);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, found);
  EXPECT_EQ(font->FindTag(nullptr, key), again);

  PDDocClose(doc);
  doc_ = nullptr;
  const PDFont after = WXEPDEFontGetPDFont(font);
  // The expected value is asked for afresh, not written down, so the check holds whatever the
  // lookup answers once the document is closed, as long as the tag agrees.
  EXPECT_EQ(after, PDFontFromCosObj(font->GetCosObjValue()));
  EXPECT_EQ(font->FindTag(nullptr, key), after);
}

TEST_F(ElementRuns, RunInAFontWithoutRecordReadsItsBytesAsText) {
  // The document keeps no font record of a dictionary without /Subtype, yet content shows text in
  // it. Nothing says what its codes stand for: after a byte order mark its bytes are UTF-16, else
  // each is a PDFDocEncoding character. Its places are where the element measures its bytes, 500
  // units each at size 10.
  std::string font = "<</Type/Font/BaseFont/Helvetica/FirstChar 0/LastChar 255/Widths[";
  for (int i = 0; i < 256; ++i) font += "500 ";
  PDDoc doc = Show("/N 10 Tf (Hi) Tj", {.fonts = "/N 8 0 R", .objects = {font + "]>>"}});
  using namespace std::string_literals;
  // At 500 units and size 10 each byte is 5 wide. In the first case "5" follows three bytes, so it
  // starts at 100 + 15 = 115. In the UTF-16 cases the mark takes up two bytes, putting "Hi" at
  // 110, and the last letter follows eight bytes, at 140. A mark alone gives no word.
  const struct {
    std::string bytes;
    Strings words;
    std::vector<double> lefts;  // of each word
  } cases[] = {
      {"Hi 5\xA0", {"Hi", "5\xE2\x82\xAC"}, {100, 115}},
      {"\xFE\xFF\0H\0i\0 \x04\x16"s, {"Hi", "\xD0\x96"}, {110, 140}},
      {"\xFF\xFEH\0i\0 \0\x16\x04"s, {"Hi", "\xD0\x96"}, {110, 140}},
      {"\xFE\xFF", {}, {}},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEText> text = ElementOf(doc, {{c.bytes, 100, 700, 10}}, 8);
    // The cases mean something only while the font has no record, so the test stops here if one is
    // found.
    ASSERT_EQ(WXEPDEFontGetPDFont(text->Run(0).font()), nullptr);
    std::pair<Strings, std::vector<double>> fed;
    const auto note = [](WXETextFeed*, const char*, uint16_t, PDWord word, void* out) -> KSBool {
      auto& [words, lefts] = *static_cast<std::pair<Strings, std::vector<double>>*>(out);
      words.push_back(TextOf(word));
      KSFixedQuad quad;
      PDWordGetNthQuad(word, 0, &quad);
      lefts.push_back(KSFixedToDouble(std::min(quad.bl.h, quad.tl.h)));
      return true;
    };
    WXETextFeed* feed = WXETextFeedCreate(SmartPDPage(doc, 0), 1, note, 0, nullptr, &fed, nullptr);
    _t_PDWordAccessControl access;
    access.blockStart = access.kEndsBlock;
    WXETextFeedAddPDEText(feed, reinterpret_cast<PDEText>(text.get()), 0, nullptr, &access);
    WXETextFeedDestroy(feed);
    EXPECT_EQ(fed.first, c.words) << c.bytes;
    // The counts must agree before the loop below indexes both lists.
    ASSERT_EQ(fed.second.size(), c.lefts.size()) << c.bytes;
    for (size_t i = 0; i < c.lefts.size(); ++i) EXPECT_NEAR(fed.second[i], c.lefts[i], 0.01);
  }
}

TEST_F(ElementRuns, StyleSizeIsTheRunsSizeAcrossItsBaseline) {
  // Slanted text keeps its size, whether the run or the matrix slants it; a turned or mirrored
  // run is as large as an upright one.
  PDDoc doc = Show("");
  constexpr KSFixedMatrix kSlant = {F(1), 0, F(0.5), F(1), F(300), F(400)};
  // Expected sizes are 10 times the determinant over the length of (a, b). A slant of 0.5 leaves
  // that at 1, whereas the length of (c, d) would give about 11.18. For {-1, 0, 0, -2} it is 2 /
  // 1, hence 20 and not -20.
  const struct {
    double shear;
    KSFixedMatrix matrix;
    double size;
  } cases[] = {
      {0, {F(1), 0, 0, F(1), F(300), F(400)}, 10},
      {0.5, {F(1), 0, 0, F(1), F(300), F(400)}, 10},
      {0, kSlant, 10},
      {0, {F(2), 0, 0, F(3), F(300), F(400)}, 30},
      {0, {F(-1), 0, 0, F(-2), F(300), F(400)}, 20},
      {0, {0, F(1), F(-1), 0, F(300), F(400)}, 10},
      {0, {F(0.6), F(0.8), F(-0.8), F(0.6), F(300), F(400)}, 10},
  };
  for (const auto& c : cases) {
    const Ref<_t_PDEText> text = ElementOf(doc, {{"Slant", 0, 0, 10, c.shear}});
    std::vector<KSFixed> sizes;
    const auto note = [](WXETextFeed* feed, const char*, uint16_t, PDWord word,
                         void* out) -> KSBool {
      const PDStyle style = WXETextFeedGetNthCharStyle(feed, word, 0);
      // A word without a style is noted as -1, which no case expects, so it fails the comparison
      // and PDStyleGetFontSize is not called on null.
      static_cast<std::vector<KSFixed>*>(out)->push_back(style ? PDStyleGetFontSize(style) : -1);
      return true;
    };
    WXETextFeed* feed =
        WXETextFeedCreate(SmartPDPage(doc, 0), 1, note, 0, nullptr, &sizes, nullptr);
    _t_PDWordAccessControl access;
    access.blockStart = access.kEndsBlock;
    WXETextFeedAddPDEText(feed, reinterpret_cast<PDEText>(text.get()), 0, &c.matrix, &access);
    WXETextFeedDestroy(feed);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(KSFixedToDouble(sizes[0]), c.size, 0.001) << c.shear << " " << c.matrix.c;
  }
}

}  // namespace
}  // namespace zolf::test
