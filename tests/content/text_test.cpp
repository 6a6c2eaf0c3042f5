#include <string>
#include <vector>

#include "content/fixtures.h"
#include "content/fonts/element_font.h"
#include "content/model/text.h"
#include "content/model/text_exports.h"
#include "runtime/format_names.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_text.h"

namespace zolf::test {
namespace {

constexpr KSFixed F(double value) { return static_cast<KSFixed>(value * 65536); }
constexpr KSFixedMatrix kIdentity = {F(1), 0, 0, F(1), 0, 0};

// Released at the end of the test.
template <class T>
struct Owned {
  explicit Owned(T handle) : handle(handle) {}
  ~Owned() { PDERelease(reinterpret_cast<PDEObject>(handle)); }
  operator T() const { return handle; }
  T handle;
};

class TextTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    // A, B and C are 500, 600 and 700 thousandths wide; the space 250.
    doc_ =
        OpenObjects({"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 67"
                     "/Widths[250 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
                     " 0 0 500 600 700]>>"});
    font_ = PDEFontFromCosObj(Object(doc_, 4).handle());
  }

  PDEFont font() const { return reinterpret_cast<PDEFont>(font_.get()); }

  // Adds `bytes` as runs of size 10 at the index.
  void Add(PDEText text, uint32_t flags, int32_t index, const std::string& bytes,
           const KSFixedMatrix& matrix = kIdentity, double size = 10) {
    PDETextState state = {8, 0, 0, 0, F(size), F(100), 0};
    PDETextAdd(text, flags, index, reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<int32_t>(bytes.size()), font(), nullptr, 0, &state, sizeof state,
               &matrix, nullptr);
  }

  static std::string TextOf(PDEText text, uint32_t flags, int32_t index) {
    std::string bytes(PDETextGetText(text, flags, index, nullptr), '\0');
    PDETextGetText(text, flags, index, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  }

  static std::string Runs(PDEText text) {
    std::string all;
    for (int32_t i = 0; i < PDETextGetNumRuns(text); ++i) {
      all += (i ? "|" : "") + TextOf(text, kPDETextByRun, i);
    }
    return all;
  }

  PDDoc doc_ = nullptr;
  Ref<_t_PDEFont> font_;
};

TEST_F(TextTest, RunsAndCharacters) {
  const Owned<PDEText> text(PDETextCreate());
  EXPECT_EQ(PDETextGetNumChars(text), 0);
  EXPECT_EQ(PDETextGetNumRuns(text), 0);
  EXPECT_RAISES(kErrBadParameter, PDETextGetRunForChar(text, 0));
  EXPECT_RAISES(kErrBadParameter, PDETextGetNumBytes(text, kPDETextByChar, 0));

  Add(text, kPDETextByChar, 0, "BC");
  Add(text, kPDETextByChar, 0, "A");     // first
  Add(text, kPDETextByChar, 99, "CAB");  // last
  EXPECT_EQ(Runs(text), "A|BC|CAB");
  Add(text, kPDETextByChar, 2, "AA");  // splits BC
  EXPECT_EQ(Runs(text), "A|B|AA|C|CAB");
  Add(text, kPDETextByRun | kPDETextByChar, 1, "B");  // the run meaning wins
  EXPECT_EQ(Runs(text), "A|B|B|AA|C|CAB");
  EXPECT_EQ(PDETextGetNumChars(text), 9);
  EXPECT_EQ(PDETextRunGetCharOffset(text, 4), 5);
  EXPECT_EQ(PDETextRunGetNumChars(text, 5), 3);
  EXPECT_EQ(PDETextGetRunForChar(text, 5), 4);
  EXPECT_EQ(PDETextGetRunForChar(text, 8), 5);
  EXPECT_EQ(TextOf(text, kPDETextByChar, 7), "A");
  EXPECT_EQ(PDETextGetNumBytes(text, kPDETextByRun, 5), 3);
  EXPECT_RAISES(kErrBadParameter, PDETextGetRunForChar(text, 9));
  EXPECT_RAISES(kErrBadParameter, PDETextGetNumBytes(text, 0, 0));
  EXPECT_RAISES(kErrBadParameter, PDETextRunGetNumChars(text, 6));

  // By characters across runs: the outer runs lose their ends and stay, even when emptied, and
  // the runs between go.
  PDETextRemove(text, kPDETextByChar, 4, 4);  // "A" of AA, C, and "CA" of CAB
  EXPECT_EQ(Runs(text), "A|B|B|A|B");
  Add(text, kPDETextByRun, 4, "CC");
  PDETextRemove(text, kPDETextByChar, 3, 3);  // A, then C and C
  EXPECT_EQ(Runs(text), "A|B|B|||B");
  PDETextRemove(text, kPDETextByChar, 0, 1);  // a whole run
  EXPECT_EQ(Runs(text), "B|B|||B");
  EXPECT_EQ(PDETextGetRunForChar(text, 2), 4);  // past the empty runs
  PDETextRemove(text, kPDETextByRun, 1, 99);
  EXPECT_EQ(Runs(text), "B");
  EXPECT_RAISES(kErrBadParameter, PDETextRemove(text, kPDETextByRun, 2, 1));
  EXPECT_RAISES(kErrBadParameter, PDETextRemoveItems(text, -1, 1));
  // Removing runs up to an end before the index removes none; only a run count refuses it.
  PDETextRemoveItems(text, 0, -1);
  PDETextRemoveItems(text, 1, 0);
  EXPECT_EQ(Runs(text), "B");
  EXPECT_RAISES(kErrBadParameter, PDETextRemove(text, kPDETextByRun, 0, -1));
}

TEST_F(TextTest, CountsFollowEditsOfTheItems) {
  const Owned<PDEText> text(PDETextCreate());
  Add(text, kPDETextByRun, 0, "AB");
  Add(text, kPDETextByRun, 1, "C");
  EXPECT_EQ(PDETextGetRunForChar(text, 2), 1);
  // An item edited on its own, as a client may, moves the characters after it.
  PDETextItemReplaceText(PDETextGetItem(text, 0), reinterpret_cast<const uint8_t*>("ABCA"), 4);
  EXPECT_EQ(PDETextGetNumChars(text), 5);
  EXPECT_EQ(PDETextGetRunForChar(text, 2), 0);
  EXPECT_EQ(PDETextRunGetCharOffset(text, 1), 4);
  PDETextItemRemoveChars(PDETextGetItem(text, 0), 0, 3);
  EXPECT_EQ(PDETextRunGetCharOffset(text, 1), 1);
  PDETextReplaceChars(text, kPDETextByChar, 1, reinterpret_cast<const uint8_t*>("BB"), 2);
  EXPECT_EQ(Runs(text), "A|BB");
}

TEST_F(TextTest, MatricesStatesAndAdvances) {
  const Owned<PDEText> text(PDETextCreate());
  Add(text, kPDETextByRun, 0, "ABC", {F(1), 0, 0, F(1), F(100), F(200)}, 10);
  KSFixedMatrix m;
  PDETextGetMatrix(text, kPDETextByChar, 2, &m);  // past A and B: 5 + 6
  EXPECT_EQ(m.h, F(111));
  EXPECT_EQ(m.v, F(200));
  PDETextGetTextMatrix(text, kPDETextByRun, 0, &m);  // the size folded in
  EXPECT_EQ(m.a, F(10));
  EXPECT_EQ(m.d, F(10));
  EXPECT_EQ(m.h, F(100));
  PDETextGetStrokeMatrix(text, kPDETextByRun, 0, &m);
  EXPECT_EQ(m.a, F(1));
  EXPECT_EQ(m.h, 0);
  EXPECT_RAISES(kErrBadParameter, PDETextGetStrokeMatrix(text, kPDETextByRun, 0, nullptr));

  PDETextState state;
  PDETextGetState(text, kPDETextByRun, 0, &state, sizeof state);
  EXPECT_EQ(state.font_size, F(10));
  PDETextGetTextState(text, kPDETextByRun, 0, &state, sizeof state);
  EXPECT_EQ(state.font_size, F(1));
  EXPECT_EQ(state.h_scale, F(100));
  EXPECT_EQ(state.flags, 0u);  // bit 3 is no part of the normalised form
  const PDETextState spaced = {8, F(2), F(3), 1, F(10), F(100), F(4)};
  PDETextRunSetState(text, 0, &spaced, sizeof spaced);
  PDETextGetTextState(text, kPDETextByRun, 0, &state, sizeof state);
  EXPECT_EQ(state.char_spacing, F(0.2));  // divided by the size
  EXPECT_EQ(state.word_spacing, KSFixedDiv(F(3), F(10)));
  EXPECT_EQ(state.render_mode, 1);
  EXPECT_EQ(state.text_rise, 0);
  PDETextGetTextMatrix(text, kPDETextByRun, 0, &m);
  EXPECT_EQ(m.v, F(204));  // the rise folded in
  const PDETextState plain = {8, 0, 0, 0, F(10), F(100), 0};
  PDETextRunSetState(text, 0, &plain, sizeof plain);

  KSFixedPoint advance;
  PDETextGetAdvance(text, kPDETextByRun, 0, &advance);
  EXPECT_EQ(advance.h, F(18));
  PDETextGetAdvance(text, kPDETextByChar, 1, &advance);
  EXPECT_EQ(advance.h, F(6));
  PDETextGetAdvanceWidth(text, kPDETextByChar, 1, &advance);
  EXPECT_NEAR(KSFixedToDouble(advance.h), 0.6, 1e-4);

  // Setting the scaled matrix folds the size into the matrix and normalises the state.
  const KSFixedMatrix scaled = {F(12), 0, 0, F(12), F(5), F(6)};
  PDETextRunSetTextMatrix(text, 0, &scaled);
  PDETextGetState(text, kPDETextByRun, 0, &state, sizeof state);
  EXPECT_EQ(state.font_size, F(1));
  EXPECT_EQ(state.flags, 8u);
  PDETextGetTextMatrix(text, kPDETextByRun, 0, &m);
  EXPECT_EQ(m.a, F(12));
  EXPECT_EQ(m.h, F(5));

  // The box runs from the start through the advance, over the font's height.
  KSFixedRect box;
  PDETextGetBBox(text, kPDETextByRun, 0, &box);
  EXPECT_EQ(box.left, F(5));
  EXPECT_NEAR(KSFixedToDouble(box.right), 5 + 12 * 1.8, 1e-3);
  EXPECT_TRUE(PDETextIsAtPoint(text, kPDETextByRun, 0, {F(10), F(8)}));
  EXPECT_FALSE(PDETextIsAtPoint(text, kPDETextByRun, 0, {F(40), F(8)}));
  EXPECT_TRUE(PDETextIsAtRect(text, kPDETextByRun, 0, {F(20), F(100), F(30), F(0)}));

  // A stroked run reaches half the line width further on every side, rounded out.
  PDEGraphicState gs;
  PDEDefaultGState(&gs, sizeof gs);
  gs.line_width = 19661;  // 0.3, an odd number of units
  PDETextRunSetGState(text, 0, &gs, sizeof gs);
  PDERelease(reinterpret_cast<PDEObject>(gs.fill.space));
  PDERelease(reinterpret_cast<PDEObject>(gs.stroke.space));
  PDETextGetState(text, kPDETextByRun, 0, &state, sizeof state);
  state.render_mode = 1;
  PDETextRunSetState(text, 0, &state, sizeof state);
  KSFixedRect stroked;
  PDETextGetBBox(text, kPDETextByRun, 0, &stroked);
  EXPECT_EQ(stroked.left, box.left - 9831);
  EXPECT_EQ(stroked.right, box.right + 9831);
  EXPECT_EQ(stroked.top, box.top + 9831);
  EXPECT_EQ(stroked.bottom, box.bottom - 9831);
}

// A run keeps the boxes that it was asked for apart, and gives them up when it changes.
TEST_F(TextTest, KeptRunBoxesFollowTheRun) {
  const Owned<PDEText> text(PDETextCreate());
  Add(text, kPDETextByRun, 0, "ABC", {F(1), 0, 0, F(1), F(100), F(200)}, 10);
  const auto box = [&](uint32_t flags, bool adjust) {
    KSFixedRect r;
    PDETextGetBBoxAdjusted(text, kPDETextByRun | flags, 0, adjust, &r);
    return r;
  };
  const KSFixedRect advance = box(0, true);
  EXPECT_EQ(advance.left, F(100));
  EXPECT_NEAR(KSFixedToDouble(advance.right), 118, 1e-3);
  const KSFixedRect glyphs = box(kPDETextGlyphBounds, false);
  EXPECT_NE(glyphs.left, advance.left);  // the font's box reaches left of the origin
  EXPECT_EQ(box(0, true).left, advance.left);
  EXPECT_EQ(box(kPDETextGlyphBounds, false).left, glyphs.left);
  const PDETextState larger = {8, 0, 0, 0, F(20), F(100), 0};
  PDETextRunSetState(text, 0, &larger, sizeof larger);
  EXPECT_NEAR(KSFixedToDouble(box(0, true).right), 136, 1e-3);
}

TEST_F(TextTest, ItemsKeepTheirRules) {
  const uint8_t abc[] = {'A', 'B', 'C'};
  const Owned<PDETextItem> item(
      PDETextItemCreate(abc, 3, font(), nullptr, 0, nullptr, 0, &kIdentity));
  PDETextState state;
  PDETextItemGetTextState(item, &state, sizeof state);
  EXPECT_EQ(state.font_size, F(1));
  EXPECT_EQ(state.h_scale, F(100));
  EXPECT_RAISES(kErrBadParameter,
                PDETextItemCreate(abc, 0, font(), nullptr, 0, nullptr, 0, &kIdentity));
  EXPECT_RAISES(kErrBadParameter,
                PDETextItemCreate(abc, 3, font(), nullptr, 0, nullptr, 0, nullptr));

  const PDETextState odd = {0, 0, 0, 6, 0, 0, 0};
  PDETextItemSetTextState(item, &odd, sizeof odd);
  PDETextItemGetTextState(item, &state, sizeof state);
  EXPECT_EQ(state.render_mode, 2);
  EXPECT_EQ(state.font_size, F(1));
  EXPECT_EQ(state.h_scale, F(100));
  const PDETextState negative = {0, 0, 0, -5, F(2), F(50), 0};
  PDETextItemSetTextState(item, &negative, sizeof negative);
  PDETextItemGetTextState(item, &state, sizeof state);
  EXPECT_EQ(state.render_mode, -1);  // the remainder of a signed division

  // A short record reads the rest as zero, which the defaults fill.
  PDETextItemSetTextState(item, &negative, 8);
  PDETextItemGetTextState(item, &state, sizeof state);
  EXPECT_EQ(state.render_mode, 0);
  EXPECT_EQ(state.font_size, F(1));

  PDETextItemRemoveChars(item, 1, 0);
  EXPECT_EQ(PDETextItemGetTextLen(item), 3);
  EXPECT_RAISES(kErrBadParameter, PDETextItemRemoveChars(item, -1, 1));
  EXPECT_RAISES(kErrBadParameter, PDETextItemRemoveChars(item, 2, 2));
  const uint8_t more[] = {'X', 'Y', 'Z'};
  PDETextItemReplaceChars(item, 2, more, 3);  // grows to exactly offset + count
  uint8_t copied[8] = {};
  EXPECT_EQ(PDETextItemCopyText(item, copied, sizeof copied), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copied)), "ABXYZ");
  PDETextItemRemoveChars(item, 0, 5);
  EXPECT_EQ(PDETextItemGetTextLen(item), 0);

  // A copy without a graphics state has none to give.
  _t_PDETextItem& checked = *reinterpret_cast<_t_PDETextItem*>(item.handle);
  Ref<_t_PDETextItem> bare = checked.Copy(1);
  PDEGraphicState gstate;
  EXPECT_RAISES(kErrBadParameter, bare->GetGState(&gstate, sizeof gstate));
  checked.GetGState(&gstate, sizeof gstate);
}

TEST_F(TextTest, ReadRunsStartAtTheirLineAndPoint) {
  // As the reader hands a run over: the text object's matrix, the line origin, the point on the
  // line and the adjustment before the string.
  const KSDoubleMatrix base = {2, 0, 0, 2, 10, 20};
  const KSDoublePoint origin = {100, 50}, point = {7, 0}, adjust = {-1, 0};
  const uint8_t ab[] = {'A', 'B'};
  TextItemParts parts;
  parts.bytes = ab;
  parts.font = font_.get();
  parts.matrix = &base;
  parts.delta = &origin;
  parts.advance = &point;
  parts.adjust = &adjust;
  _t_PDEText text;
  text.AddRun(kPDETextByRun, 0, parts);
  const KSDoubleMatrix at = text.Run(0).GetMatrixAt(1);  // past A, 0.5 wide at size 1
  EXPECT_DOUBLE_EQ(at.h, 10 + 2 * (100 + 7 - 1 + 0.5));
  EXPECT_DOUBLE_EQ(at.v, 20 + 2 * 50);
  EXPECT_TRUE(text.Run(0).has_placement());
}

TEST_F(TextTest, SplitsMoveTheTail) {
  const Owned<PDEText> text(PDETextCreate());
  Add(text, kPDETextByRun, 0, "ABCA", {F(1), 0, 0, F(1), F(10), F(20)});
  KSFixedMatrix before;
  PDETextGetMatrix(text, kPDETextByChar, 2, &before);
  PDETextSplitRunAt(text, 0);  // no item at the start
  EXPECT_EQ(Runs(text), "ABCA");
  PDETextSplitRunAt(text, 2);
  EXPECT_EQ(Runs(text), "AB|CA");
  KSFixedMatrix after;
  PDETextGetMatrix(text, kPDETextByRun, 1, &after);
  EXPECT_EQ(after.h, before.h);
  EXPECT_EQ(after.v, before.v);
  EXPECT_EQ(PDETextGetFont(text, kPDETextByRun, 1), font());
}

TEST_F(TextTest, GlyphRunsAreChecked) {
  const Owned<PDEText> text(PDETextCreate());
  int16_t indexes[] = {0, 1};
  uint32_t unicode[] = {'A', 'B', 0x200000};
  PDEGlyphDescription glyphs[2] = {};
  glyphs[0].glyph_id = 'A';
  glyphs[0].text_indexes = indexes;
  glyphs[0].text_index_count = 1;
  glyphs[1].glyph_id = 'B';
  glyphs[1].text_indexes = indexes + 1;
  glyphs[1].text_index_count = 1;
  glyphs[1].x_position = 20;
  PDEGlyphRun run = {glyphs, 2, unicode, 2};
  PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0, nullptr, 0, &kIdentity,
                   nullptr);
  EXPECT_EQ(Runs(text), "A|B");
  KSFixedMatrix m;
  PDETextGetMatrix(text, kPDETextByRun, 1, &m);
  EXPECT_EQ(m.h, F(0.5));  // after A; B's position is its own glyph data

  glyphs[1].glyph_id = 0x1FF;  // wider than a single-byte code
  EXPECT_RAISES(kErrBadParameter, PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0,
                                                   nullptr, 0, &kIdentity, nullptr));
  glyphs[1].glyph_id = 'B';
  run.num_unicode = 3;
  EXPECT_RAISES(kErrBadParameter, PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0,
                                                   nullptr, 0, &kIdentity, nullptr));
  run.num_glyphs = 0;  // no glyphs to add, but values that no glyph may stand for
  EXPECT_RAISES(kErrBadParameter, PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0,
                                                   nullptr, 0, &kIdentity, nullptr));
  run.num_unicode = 2;
  PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0, nullptr, 0, &kIdentity,
                   nullptr);
  EXPECT_EQ(PDETextGetNumRuns(text), 2);
  run = {nullptr, 2, nullptr, 0};
  EXPECT_RAISES(kErrBadParameter, PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0,
                                                   nullptr, 0, &kIdentity, nullptr));
  // Indexes are signed: a negative one is refused even where the text is long enough to hold
  // its unsigned reading.
  std::vector<uint32_t> long_text(70000, 'a');
  for (const int16_t negative : {int16_t{-1}, int16_t{INT16_MIN}}) {
    indexes[0] = negative;
    run = {glyphs, 1, long_text.data(), 70000};
    EXPECT_RAISES(kErrBadParameter, PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr,
                                                     0, nullptr, 0, &kIdentity, nullptr));
  }
  EXPECT_EQ(PDETextGetNumRuns(text), 2);
}

// Glyphs that draw a character together are one run that carries it once: a reader of the text
// would otherwise see it once for each glyph.
TEST_F(TextTest, GlyphsThatShareACharacterCarryItOnce) {
  const auto unicode_of = [](PDEText text, int32_t run) {
    std::u32string values;
    const uint32_t* value = reinterpret_cast<_t_PDEText*>(text)->Run(run).unicode();
    for (; value && *value; ++value) values += static_cast<char32_t>(*value);
    return values;
  };
  int16_t zero = 0, one = 1;
  uint32_t unicode[] = {'f', 'i'};
  struct Case {
    std::vector<int16_t*> indexes;  // for glyphs A, B, C, ...
    std::string runs;
    std::vector<std::u32string> texts;
  };
  const Case cases[] = {
      {{&zero, &zero, &one}, "AB|C", {U"f", U"i"}},    // f drawn in two pieces
      {{&zero, &one, &zero}, "ABC", {U"fi"}},          // a base met again after another glyph
      {{&zero, nullptr, &one}, "AB|C", {U"f", U"i"}},  // a glyph without text joins the one before
      {{&one, &zero}, "A|B", {U"i", U"f"}},            // right to left, nothing shared
  };
  for (const Case& c : cases) {
    const Owned<PDEText> text(PDETextCreate());
    std::vector<PDEGlyphDescription> glyphs(c.indexes.size());
    for (size_t g = 0; g < glyphs.size(); ++g) {
      glyphs[g].glyph_id = 'A' + static_cast<uint32_t>(g);
      glyphs[g].text_indexes = c.indexes[g];
      glyphs[g].text_index_count = c.indexes[g] ? 1 : 0;
    }
    const PDEGlyphRun run = {glyphs.data(), static_cast<uint32_t>(glyphs.size()), unicode, 2};
    PDETextAddGlyphs(text, kPDETextByRun, 0, &run, font(), nullptr, 0, nullptr, 0, &kIdentity,
                     nullptr);
    EXPECT_EQ(Runs(text), c.runs);
    ASSERT_EQ(PDETextGetNumRuns(text), static_cast<int32_t>(c.texts.size())) << c.runs;
    for (size_t r = 0; r < c.texts.size(); ++r) {
      EXPECT_EQ(unicode_of(text, static_cast<int32_t>(r)), c.texts[r]) << c.runs << " run " << r;
    }
  }
}

// Under a CMap whose codes are all two bytes, codes below 0x100 take two bytes too.
TEST_F(TextTest, GlyphsOfATwoByteEncodingTakeTwoBytesEach) {
  const std::string registry(format_names::kRegistry);
  PDDoc doc = OpenObjects(
      {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/UniGB-UCS2-H/DescendantFonts[5 0 R]>>",
       "<</Type/Font/Subtype/CIDFontType2/BaseFont/X/CIDSystemInfo<</Registry(" + registry +
           ")/Ordering(GB1)/Supplement 4>>/DW 1000/FontDescriptor<</Type/FontDescriptor"
           "/FontName/X/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 800/Descent -200"
           "/CapHeight 700/StemV 80>>>>"});
  const Ref<_t_PDEFont> font = PDEFontFromCosObj(Object(doc, 4).handle());
  for (const uint32_t flags : {kPDETextByRun, kPDETextByChar}) {
    const Owned<PDEText> text(PDETextCreate());
    PDEGlyphDescription glyphs[2] = {};
    glyphs[0].glyph_id = 0x41;
    glyphs[1].glyph_id = 0x4E2D;
    const PDEGlyphRun run = {glyphs, 2, nullptr, 0};
    PDETextAddGlyphs(text, flags, 0, &run, reinterpret_cast<PDEFont>(font.get()), nullptr, 0,
                     nullptr, 0, &kIdentity, nullptr);
    EXPECT_EQ(Runs(text), std::string("\0A\x4E\x2D", 4));
    EXPECT_EQ(PDETextGetNumChars(text), 2);
  }
}

TEST_F(TextTest, CopiesDumpsAndChecks) {
  const Owned<PDEText> text(PDETextCreate());
  Add(text, kPDETextByRun, 0, "AB");
  const Owned<PDEElement> copy(PDEElementCopy(reinterpret_cast<PDEElement>(text.handle), 0));
  EXPECT_EQ(Runs(reinterpret_cast<PDEText>(copy.handle)), "AB");
  EXPECT_NE(PDETextGetItem(reinterpret_cast<PDEText>(copy.handle), 0), PDETextGetItem(text, 0));

  std::vector<std::string> lines;
  PDEObjectDump(
      reinterpret_cast<PDEObject>(text.handle), 0,
      [](PDEObject, const char* line, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(line);
      },
      &lines);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[1], "Num mElems: 1 {");
  EXPECT_EQ(lines[4], "matrix: 1.000000 0.000000 0.000000 1.000000 0.000000 0.000000\t");
  EXPECT_EQ(lines[5], "Fill Color: \t");  // the run's graphics state
  EXPECT_EQ(lines[lines.size() - 3], "END ... Graphic Satate\n");
  EXPECT_EQ(lines[lines.size() - 2], "AB");
  EXPECT_EQ(lines.back(), "}");

  const Owned<PDEContent> content(PDEContentCreate());
  EXPECT_RAISES(kErrPDEWrongType, PDETextGetNumRuns(reinterpret_cast<PDEText>(content.handle)));
  EXPECT_RAISES(kErrPDEWrongType,
                PDETextAddItem(text, 0, reinterpret_cast<PDETextItem>(content.handle)));
  EXPECT_RAISES(kErrPDEWrongType, PDETextItemSetFont(PDETextGetItem(text, 0),
                                                     reinterpret_cast<PDEFont>(text.handle)));

  // A run's stroke matrix is not kept, and the matrix is not read; the element and the run are
  // checked.
  const KSFixedMatrix stroke = {F(2), 0, 0, F(2), F(7), F(7)};
  PDETextRunSetStrokeMatrix(text, 0, &stroke);
  KSFixedMatrix m;
  PDETextGetMatrix(text, kPDETextByRun, 0, &m);
  EXPECT_EQ(m.a, F(1));
  EXPECT_EQ(m.h, 0);
  EXPECT_FALSE(Try([&] { PDETextRunSetStrokeMatrix(text, 0, nullptr); }));
  EXPECT_RAISES(kErrBadParameter, PDETextRunSetStrokeMatrix(text, 1, &stroke));
  EXPECT_RAISES(kErrPDEWrongType,
                PDETextRunSetStrokeMatrix(reinterpret_cast<PDEText>(content.handle), 0, &stroke));
}

}  // namespace
}  // namespace zolf::test
