/*
 * Walks the contents of pages and glyphs and checks what the element, mark and XObject-use
 * procedures are handed, and in what order. A Journal travels through the walk as the untyped
 * client pointer: the procedures turn what they meet into text entries, and the value Add returns
 * decides whether the walk goes on. Other tests give monitors of their own to look at image
 * records and index tables. The rest cover finding the object at a point and comparing saved
 * graphics states.
 */
#include "render/objects/walks.h"

#include "render/objects/graphic.h"
#include "render/page/page_fixture.h"
#include "render/page/state_snapshot.h"

namespace zolf::test {
namespace {

// Writes down what a walk meets.
struct Journal {
  // The entry is written before the count is tested, so a limit of 2 yields two entries and then
  // stops. Starting from -1 the count moves away from 0 and the walk runs to its end.
  static KSBool Add(void* journal, const std::string& entry) {
    auto& self = *static_cast<Journal*>(journal);
    self.text += entry + "; ";
    return --self.entries_left != 0;
  }

  // The box is in page space: the form's rectangle 0 0 2 3, moved by 5 5, is written as "5 5 7 8".
  static KSBool Path(PDGraphic path, void* journal) {
    KSFixedRect box;
    PDGraphicGetBBox(path, &box);
    PDGraphicState state;
    PDGraphicGetState(path, &state, sizeof state);
    return Add(journal, Edges(box) + " " + KSAtomGetString(state.fillColorSpace));
  }

  static KSBool InlineImage(PDInlineImage image, void* journal) {
    uint8_t data[8];
    // The image holds two bytes, so a buffer of one is refused. An inline image is not an XObject
    // either, and asking for its subtype raises.
    EXPECT_RAISES(kErrBadParameter, PDInlineImageGetData(image, data, 1));
    EXPECT_RAISES(kErrInternal, PDXObjectGetSubtype(image));
    // The call fills the buffer and returns the length, which ends the range, so the string is
    // built only after the data is there.
    return Add(journal, std::string(data, data + PDInlineImageGetData(image, data, sizeof data)));
  }

  static KSBool Image(PDImage xobject, void* journal) {
    EXPECT_EQ(PDXObjectGetSubtype(xobject), atoms::Image);
    PDImageAttrs attrs;
    // The length is that of the unpacked samples: 9 pixels of 1 bit take 2 bytes a row, and 2 rows
    // make 4.
    const int32_t length = PDImageGetAttrs(xobject, &attrs, sizeof attrs);
    uint8_t table[2];
    // The base is gray, one byte for each entry, so the table takes hival + 1 = 2 bytes, which is
    // all the array holds.
    PDImageColorSpaceGetIndexLookup(xobject, table, attrs.hival + 1);
    return Add(journal, std::to_string(length) + " bytes in " + std::string(table, table + 2));
  }

  // Every element comes to the one procedure.
  static KSBool Element(PDGraphic element, void* journal) {
    // Text and paths share the default branch and are told apart by the shape's kind.
    switch (element->kind) {
      case GraphicKind::kInlineImage:
        return InlineImage(element, journal);
      case GraphicKind::kXObject:
        return Image(element, journal);
      default:
        EXPECT_RAISES(kErrInternal, PDXObjectGetSubtype(element));
        if (element->shape->kind() == vexel::ShapeKind::kText) return Add(journal, "text");
        return Path(element, journal);
    }
  }

  static constexpr PDGraphicEnumMonitor kMonitor = {
      .size = sizeof(PDGraphicEnumMonitor),
      .Element = Element,
      .Mark = [](PDMarkEvent event, KSAtom, CosObj,
                 void* journal) { return Add(journal, "mark " + std::to_string(event)); },
      .XObjectUse =
          [](KSAtom name, CosObj, const KSFixedMatrix*, void*, void* journal) {
            return Add(journal, std::string("use ") + KSAtomGetString(name));
          }};

  std::string text;
  int entries_left = -1;
};

class PageObjects : public PageTest {
 protected:
  void SetUp() override {
    // The first cm moves everything after it by 5 5 and the second scales by 9, so the image
    // XObject and the inline image both cover 5 5 to 14 14.
    MakePage(
        "/P <</MCID 0>> BDC BT /F 9 Tf (a) Tj ET EMC /M MP 1 0 0 1 5 5 cm /X Do "
        "9 0 0 9 0 0 cm /I Do BI /W 2/H 1/BPC 8/CS/G ID az EI",
        "/Resources<</Font<</F 3 0 R>>/XObject<</X 1 0 R/I 2 0 R>>>>",
        {Form("1 0 0 rg 0 0 2 3 re f"),
         Stream("/Subtype/Image/Width 9/Height 2/BitsPerComponent 1"
                "/ColorSpace[/Indexed/DeviceGray 1(xy)]",
                "0000"),
         "<</Type/Font/Subtype/Type3/FontMatrix[1 0 0 1 0 0]/FontBBox[0 0 1 1]/FirstChar 97"
         "/LastChar 97/Widths[1]/Encoding<</Differences[97/a]>>/CharProcs<</a 4 0 R>>>>",
         Stream("", "1 0 d0 0 0 1 1 re f")});
  }

  Journal journal;
};

TEST_F(PageObjects, ComeInDrawingOrder) {
  PDPageEnumContents(page, &Journal::kMonitor, &journal);
  // BDC comes as mark 1, EMC as 2 and MP as 3. The use of an XObject is reported before what it
  // draws, and the inline image has no use entry.
  EXPECT_EQ(journal.text,
            "mark 1; text; mark 2; mark 3; use X; 5 5 7 8 DeviceRGB; use I; 4 bytes in xy; az; ");
}

TEST_F(PageObjects, AProcedureStopsTheWalk) {
  journal.entries_left = 2;
  PDPageEnumContents(page, &Journal::kMonitor, &journal);
  EXPECT_EQ(journal.text, "mark 1; text; ");
}

TEST_F(PageObjects, GlyphProceduresAreWalkedOnRequest) {
  PDFontEnumCharProcs(
      Font(3),
      [](const char* name, PDCharProc glyph, void* data) {
        // The glyph is walked before its name is written, so its path comes first in the journal.
        // The box is in the glyph's own space, without the font size, and the colour space is the
        // default, as the glyph sets none.
        PDCharProcEnum(glyph, &Journal::kMonitor, data);
        return Journal::Add(data, name);
      },
      &journal);
  EXPECT_EQ(journal.text, "0 0 1 1 DeviceGray; a; ");
}

TEST_F(PageObjects, AnImageIsHitWithinTheTolerance) {
  const KSFixedPoint point = {Fixed(15), Fixed(10)};
  KSFixedRect box;
  // The point is 1 to the right of the image's edge at x 14, so it misses with no tolerance and
  // hits with 2. The inline image is drawn later over the same square, yet the answer is the
  // XObject.
  EXPECT_EQ(PDPageHitTestObject(page, &point, 0, &box, nullptr), kCosNullObj);
  EXPECT_EQ(PDPageHitTestObject(page, &point, Fixed(2), &box, nullptr), Object(2));
  EXPECT_EQ(Edges(box), "5 5 14 14");
}

// A group whose box misses the point hides what it holds, however large that is.
TEST_F(PageTest, AGroupThatMissesThePointHidesItsContents) {
  const std::string image = Stream(
      "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"
      "/ColorSpace/DeviceGray",
      "0");
  const struct {
    std::string content;
    std::vector<std::string> objects;
  } cases[] = {
      {"/F Do", {Form("30 0 0 30 0 0 cm /I Do"), image}},
      {"q 0 0 10 10 re W n 30 0 0 30 0 0 cm /I Do Q", {"null", image}},
  };
  for (const auto& [content, objects] : cases) {
    SCOPED_TRACE(content);
    MakePage(content, "/Resources<</XObject<</F 1 0 R/I 2 0 R>>>>", objects);
    KSFixedRect box;
    const KSFixedPoint outside = {Fixed(25), Fixed(20)};
    // The image reaches 30 30 and would contain this point, but the group ends at 10 10, farther
    // off than the tolerance of 2.
    EXPECT_EQ(PDPageHitTestObject(page, &outside, Fixed(2), &box, nullptr), kCosNullObj);
    const KSFixedPoint inside = {Fixed(5), Fixed(5)};
    EXPECT_EQ(PDPageHitTestObject(page, &inside, Fixed(2), &box, nullptr), Object(2));
    // The box given back is that of the whole image and is not cut to the group.
    EXPECT_EQ(Edges(box), "0 0 30 30");
  }
  // Once the group has ended, what follows is hit again.
  MakePage("q 0 0 10 10 re W n Q 30 0 0 30 0 0 cm /I Do", "/Resources<</XObject<</I 1 0 R>>>>",
           {image});
  const KSFixedPoint point = {Fixed(25), Fixed(20)};
  // The box may be left null when only the object is wanted.
  EXPECT_EQ(PDPageHitTestObject(page, &point, 0, nullptr, nullptr), Object(1));
}

// What the walk reports of each image: its data length, its components and its filters.
TEST_F(PageTest, ImageRecordsCountTheirData) {
  MakePage("/A Do /B Do", "/Resources<</XObject<</A 1 0 R/B 2 0 R>>>>",
           {Stream("/Subtype/Image/Width 10/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB"
                   "/Filter[/AHx/RL]",
                   "00>"),
            Stream("/Subtype/Image/Width 10/Height 2/BitsPerComponent 12/ColorSpace/DeviceRGB"
                   "/Filter/AHx/DecodeParms<</K 1>>",
                   "00>")});
  std::string text;
  const PDGraphicEnumMonitor monitor = {
      .size = sizeof(PDGraphicEnumMonitor), .Element = [](PDGraphic image, void* data) {
        auto& text = *static_cast<std::string*>(data);
        PDImageAttrs attrs = {};
        attrs.components = -1;
        // A record of 75 bytes is refused and one of 76 is accepted, but that size leaves
        // components at the -1 set above. Only the full record fills it in.
        EXPECT_RAISES(kErrBadParameter, PDImageGetAttrs(image, &attrs, 75));
        const int32_t length = PDImageGetAttrs(image, &attrs, 76);
        text += std::to_string(length) + " " + std::to_string(attrs.components) + " ";
        PDImageGetAttrs(image, &attrs, sizeof attrs);
        text += std::to_string(attrs.components);
        PDXObjectEnumFilters(
            image,
            [](const char* filter, CosObj params, void* data) -> KSBool {
              *static_cast<std::string*>(data) +=
                  std::string(" ") + filter + (params == kCosNullObj ? "" : "+");
              return true;
            },
            data);
        text += "; ";
        // The lambda's return type is deduced from this value and has to be KSBool to fit the
        // procedure type.
        return KSBool{true};
      }};
  PDPageEnumContents(page, &monitor, &text);
  // For A, 10 pixels of 3 bytes in 2 rows make 60, whatever the stream really holds. B has 12 bits
  // for each component and reports 0. The "+" marks a filter with parameters.
  EXPECT_EQ(text, "60 -1 3 AHx RL; 0 -1 3 AHx+; ");
}

// Only the bases of one, three or four components that the lookup knows give their table; Lab and
// CalCMYK are refused.
TEST_F(PageTest, IndexLookupsNeedABaseOfKnownComponents) {
  const auto image = [](const std::string& base) {
    return Stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace[/Indexed " + base +
                      " 0(wxyz)]",
                  "0");
  };
  MakePage("/A Do /B Do /C Do", "/Resources<</XObject<</A 1 0 R/B 2 0 R/C 3 0 R>>>>",
           {image("/DeviceCMYK"), image("[/Lab<</WhitePoint[1 1 1]>>]"),
            image("[/CalCMYK<</WhitePoint[1 1 1]>>]")});
  std::string text;
  const PDGraphicEnumMonitor monitor = {
      .size = sizeof(PDGraphicEnumMonitor), .Element = [](PDGraphic image, void* data) {
        auto& text = *static_cast<std::string*>(data);
        uint8_t table[4] = {};
        // The raise is caught within the procedure, so a refused image does not end the walk
        // before the next one.
        const KSErrorCode code =
            Try([&] { PDImageColorSpaceGetIndexLookup(image, table, sizeof table); });
        if (code == 0) text += std::string(table, table + sizeof table) + "; ";
        if (code != 0) text += code == kErrBadParameter ? "refused; " : "other; ";
        return KSBool{true};
      }};
  PDPageEnumContents(page, &monitor, &text);
  // All three share the same four table bytes and one entry, so only the base decides: four
  // components of DeviceCMYK use them all.
  EXPECT_EQ(text, "wxyz; refused; refused; ");
}

TEST(StateSnapshot, IgnoresThePlaceButNoDash) {
  IEGStateRec state = IEGStateRec::Initial({});
  // Twelve dashes with the change in the last one show that the whole pattern is compared and not
  // just its beginning.
  state.line.dashes.assign(12, 1);
  const GStateSnapshot snapshot(state);
  state.ctm.e = 5;
  EXPECT_TRUE(snapshot.Matches(state));
  state.line.dashes.back() = 2;
  EXPECT_FALSE(snapshot.Matches(state));
}

}  // namespace
}  // namespace zolf::test
