/*
 * Checks how text colorers number the characters of a page, turn a number into a colour and reuse
 * the numbers when the page is drawn again. The fixture plays the interpreter: BeginContent makes
 * a stream current, GetTextColor is asked by the character's index within that stream, and
 * EndContent goes back to the stream around it. The analysis colorer fills the shared character
 * records and stream mappers during the first drawing; later colorers, the preview among them,
 * find the characters there. The last test does the same with a real page drawn into pixels.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "document/fixtures.h"
#include "document/pages/page.h"
#include "graphics/ports/raster_port.h"
#include "marking/hidden/text_colorers.h"
#include "render/interpreter/drawing.h"
#include "runtime/error.h"
#include "zolf/errors.h"

namespace zolf::test {
namespace {

using Rgb = HTPreviewTextColorer::Rgb;
using Answer = std::tuple<int, int, int, TextColorUse>;

// The outputs start at 9 and kLeaveOut, so a value that the colorer does not write shows up as a
// mismatch.
Answer ColorOf(PDDrawTextColorer& colorer, uint32_t n) {
  uint8_t red = 9, green = 9, blue = 9;
  TextColorUse use = TextColorUse::kLeaveOut;
  colorer.GetTextColor(n, red, green, blue, use);
  return {red, green, blue, use};
}

// Stand-ins for a page dictionary and two forms.
CosObj Object(uint32_t id) { return CosObj{id} << 32 | 1; }
// Object(3) is 0x300000001, the number in the upper 32 bits and 1 in the lower. No document stands
// behind these handles; the tests compare them and use them as keys.
const CosObj kPage = Object(3), kForm = Object(7), kInner = Object(8);

class TextColorers : public testing::Test {
 protected:
  // Draws, as the interpreter would, `count` characters of the current stream.
  void Show(PDDrawTextColorer& colorer, uint32_t count) {
    // The index starts again at 0 with each call, since it counts within the current stream and
    // not within the page.
    for (uint32_t n = 0; n < count; ++n) colors.push_back(ColorOf(colorer, n));
  }
  // A page with 2 characters, a form of 3 painted three times, then 1 more of the page.
  void DrawPage(PDDrawTextColorer& colorer) {
    colorer.BeginContent(kPage);
    Show(colorer, 2);
    for (int i = 0; i < 3; ++i) {
      colorer.BeginContent(kForm);
      Show(colorer, 3);
      colorer.EndContent(kForm);
    }
    colorer.EndContent(kPage);
  }

  // Both objects are handed to each colorer of a test, which is how a second drawing finds what
  // the first one recorded.
  Ref<CharRecords> characters = MakeRef<CharRecords>();
  Ref<CharMappers> mappers = MakeRef<CharMappers>();
  Vector<Answer> colors;
};

// Each component carries seven bits of the index, shifted left by one: red the lowest seven, green
// the next, blue those above. So 127 gives red 254, 128 gives green 2, and 16383, which is 127 +
// 127 * 128, gives 254 in both.
TEST_F(TextColorers, TheAnalysisColourEncodesTheIndex) {
  const std::pair<uint32_t, Answer> cases[] = {
      {0, {0, 0, 0, TextColorUse::kColor}},         {1, {2, 0, 0, TextColorUse::kColor}},
      {127, {254, 0, 0, TextColorUse::kColor}},     {128, {0, 2, 0, TextColorUse::kColor}},
      {16384, {0, 0, 2, TextColorUse::kColor}},     {16385, {2, 0, 2, TextColorUse::kColor}},
      {16383, {254, 254, 0, TextColorUse::kColor}},
  };
  for (const auto& [index, wanted] : cases) {
    // The page's first character gets the next index of the characters.
    characters->items.resize(index);
    // A page that is already mapped counts as drawn and records nothing, so the mapping of the
    // previous case has to go.
    mappers->streams.clear();
    HTAnalysisTextColorer colorer(characters, mappers);
    colorer.BeginContent(kPage);
    EXPECT_EQ(ColorOf(colorer, 0), wanted) << index;
    EXPECT_EQ(characters->items.back().index, index);
  }
}

TEST_F(TextColorers, AFormPaintedAgainKeepsItsIndices) {
  HTAnalysisTextColorer colorer(characters, mappers);
  DrawPage(colorer);
  ASSERT_EQ(characters->items.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    const InfoForEachChar& record = characters->items[i];
    EXPECT_EQ(record.index, i);
    EXPECT_EQ(record.content_stream, i < 2 ? kPage : kForm);
    EXPECT_EQ(record.local_index, i < 2 ? i : i - 2);
  }
  // DrawPage leaves 2 + 3 * 3 = 11 answers: the page's at 0 and 1, the three paintings of the form
  // from 2, 5 and 8. Each later painting must repeat the answers at 2 to 4.
  const Vector<Answer> first(colors.begin() + 2, colors.begin() + 5);
  for (int painting = 1; painting < 3; ++painting) {
    EXPECT_EQ(Vector<Answer>(colors.begin() + 2 + 3 * painting, colors.begin() + 5 + 3 * painting),
              first);
  }
  // A second drawing gives the same colours and records nothing.
  const Vector<Answer> drawn = std::exchange(colors, {});
  HTAnalysisTextColorer again(characters, mappers);
  DrawPage(again);
  EXPECT_EQ(colors, drawn);
  EXPECT_EQ(characters->items.size(), 5u);
}

TEST_F(TextColorers, OnlyTheFirstDrawingRecords) {
  HTAnalysisTextColorer first(characters, mappers);
  DrawPage(first);
  HTAnalysisTextColorer later(characters, mappers);
  later.BeginContent(kPage);
  // The first drawing never met this stream, so a later drawing has no records to map it to and
  // raises. The page stays current for the next check, with its recorded local indices 0 and 1.
  EXPECT_EQ(Try([&] { later.BeginContent(kInner); }), kErrInternal);
  // A character past those recorded has no index, and keeps its own colour.
  EXPECT_EQ(std::get<3>(ColorOf(later, 2)), TextColorUse::kOwnColor);
}

// Cancelling forgets the form's mapping but leaves its two records, 0 and 1, in place. The page's
// character then takes 2, and the form painted anew takes 3 and 4, which makes five records.
TEST_F(TextColorers, ACancelledStreamIsRecordedAnew) {
  HTAnalysisTextColorer colorer(characters, mappers);
  colorer.BeginContent(kPage);
  colorer.BeginContent(kForm);
  Show(colorer, 2);
  colorer.CancelContent(kForm);
  Show(colorer, 1);  // the page is current again
  EXPECT_EQ(characters->items.back().content_stream, kPage);
  colorer.BeginContent(kForm);
  Show(colorer, 2);
  colorer.EndContent(kForm);
  colorer.EndContent(kPage);
  EXPECT_EQ(characters->items.size(), 5u);
  EXPECT_EQ(mappers->streams.at(kForm).records->items.front().index, 3u);
}

TEST_F(TextColorers, ThePreviewPaintsHiddenAndVisibleCharacters) {
  HTAnalysisTextColorer analysis(characters, mappers);
  DrawPage(analysis);
  characters->items[1].hidden = true;
  const Rgb red = {255, 0, 0}, blue = {0, 0, 255};
  // A missing colour means that characters of that kind keep their own. The answers are cleared
  // first because the analysis drawing and earlier previews left theirs in the same vector.
  const auto preview = [&](std::optional<Rgb> hidden, std::optional<Rgb> visible) {
    colors.clear();
    HTPreviewTextColorer colorer(characters, mappers, hidden, visible);
    colorer.BeginContent(kPage);
    Show(colorer, 2);
    return colors;
  };
  // The components are written even for a character that keeps its colour, as 0, 1, 0; had they
  // been left alone, ColorOf would report 9 for each.
  const Answer own = {0, 1, 0, TextColorUse::kOwnColor};
  EXPECT_EQ(preview(red, blue),
            Vector<Answer>({{0, 0, 255, TextColorUse::kColor}, {255, 0, 0, TextColorUse::kColor}}));
  EXPECT_EQ(preview(red, std::nullopt), Vector<Answer>({own, {255, 0, 0, TextColorUse::kColor}}));
  EXPECT_EQ(preview(std::nullopt, blue), Vector<Answer>({{0, 0, 255, TextColorUse::kColor}, own}));
}

// Input beyond 16 units is dropped without an error, and the element at index 16 stays zero, so
// the arrays need room for 17.
TEST(CharRecord, CodeAndTextAreCutToSixteen) {
  InfoForEachChar record;
  const Vector<uint8_t> code(20, 'a');
  const std::u16string text(20, u'b');
  record.SetCode(code);
  record.SetText(text);
  EXPECT_EQ(record.code_length, 16);
  EXPECT_EQ(record.text_length, 16);
  EXPECT_EQ(record.code[16], 0);
  EXPECT_EQ(record.text[16], 0);
}

class TextColorerDrawing : public DocumentTest {};

TEST_F(TextColorerDrawing, APageThatPaintsAFormThriceRecordsItsCharactersOnce) {
  PDDoc doc = Open(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 5 0 R/Resources<</Font<</F"
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>/XObject<</X 4 0 R>>>>>>",
      StreamObject("/Subtype/Form/BBox[0 0 100 100]", "BT /F 10 Tf 3 Tr (cde) Tj ET"),
      StreamObject("", "BT /F 10 Tf 0 80 Td (ab) Tj ET /X Do /X Do /X Do"),
  }));
  {
    // The inner scope ends the page, the port and the records before the document is closed.
    const SmartPDPage page(doc, 0);
    ContentParams params = {.doc = doc, .content = page->dict, .mode = DrawMode::kRecoloredText};
    // Three bytes for each of 100 * 100 pixels, hence rows of 300 bytes. The port draws into this
    // memory, so the vector must outlive it.
    Vector<uint8_t> pixels(100 * 100 * 3, 255);
    const auto port = vexel::RasterPort::Make({.pixels = pixels.data(),
                                               .row_bytes = 100 * 3,
                                               .bounds = {0, 0, 100, 100},
                                               .color_space = vexel::ColorSpace::DeviceRgb()});
    Ref<CharRecords> characters = MakeRef<CharRecords>();
    Ref<CharMappers> mappers = MakeRef<CharMappers>();
    // The second round uses a new colorer on the same records and must still find five: two of the
    // page and three of the form. The form's text has render mode 3, which paints nothing, yet its
    // characters are recorded.
    for (int drawing = 0; drawing < 2; ++drawing) {
      HTAnalysisTextColorer colorer(characters, mappers);
      params.colorer = &colorer;
      ASSERT_EQ(Try([&] { DrawContent(params, *port); }), kNoError);
      ASSERT_EQ(characters->items.size(), 5u);
      const CosObj form = CosDocGetObjByID(PDDocGetCosDoc(doc), 4);
      for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(characters->items[i].content_stream, i < 2 ? page->dict.handle() : form);
        EXPECT_EQ(characters->items[i].local_index, i < 2 ? i : i - 2);
      }
      EXPECT_EQ(mappers->streams.size(), 2u);
    }
  }
  PDDocClose(doc);
}

}  // namespace
}  // namespace zolf::test
