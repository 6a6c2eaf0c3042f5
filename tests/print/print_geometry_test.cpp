// The page-geometry operations of the print interface: tiling and orientation in the session's
// dictionaries, the choice of a printer medium, and the drawing matrix a "DrawPage" event gives.
#include <gtest/gtest.h>
#include <tuple>

#include "graphics/print/print_record.h"
#include "graphics/print/print_session.h"
#include "graphics/print/print_values.h"
#include "print/job_options.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/print_geometry.h"
#include "print/print_interface.h"
#include "print/records.h"
#include "runtime/error.h"

namespace zolf::test {
namespace {

using namespace vexel;

// Builds a printer's list of media as ChooseMedia reads it: one dictionary for each medium, in the
// order given, with its width and height in points and the selector that names it. No margins go
// in, so the whole of a medium made here counts as printable.
Ref<ValueArray> Media(std::initializer_list<std::tuple<double, double, const char*>> list) {
  Ref<ValueArray> media = NewPrintArray();
  for (const auto& [w, h, selector] : list) {
    Ref<ValueDict> medium = NewPrintDict();
    PrintPutNumber(*medium, "Width", w);
    PrintPutNumber(*medium, "Height", h);
    PrintPutString(*medium, "Selector", selector);
    // The items of a print array are variants, so the dictionary is turned into the const
    // reference that the array holds; moving it leaves the array as its only owner.
    media->items.push_back(Ref<const ValueDict>(std::move(medium)));
  }
  return media;
}

TEST(PrintGeometry, ChoosesTheMediumThatFitsBest) {
  // Left, bottom, right and top of the page: 612 by 792 points, upright before the case's rotation
  // applies.
  const float letter_page[4] = {0, 0, 612, 792};
  struct Case {
    Ref<ValueArray> media;
    int16_t rotation;
    const char* selector;  // null: no medium
    bool exact, landscape;
  };
  // The limit of 599.76 is 98% of the page's 612 points, so a medium of 611 passes while 595 and
  // 590 are too narrow. `landscape` tells whether the medium lies across the page as turned: the
  // 792 by 612 medium is landscape for the upright page, but not for the page turned by 90, which
  // then has the same shape.
  const Case cases[] = {
      // A4 is too narrow for a Letter page (595 < 599.76); Letter matches exactly.
      {Media({{595, 842, "A4"}, {612, 792, "Letter"}}), 0, "Letter", true, false},
      // Turned, the page is wider than tall, like the medium.
      {Media({{792, 612, "LetterSmall"}}), 90, "LetterSmall", true, false},
      // A point short each way still fits, but is no exact match.
      {Media({{611, 791, "Near"}}), 0, "Near", false, false},
      // A fitting medium beats a closer one that does not fit.
      {Media({{590, 792, "Narrow"}, {700, 900, "Big"}}), 0, "Big", false, false},
      {Media({{792, 612, "Wide"}}), 0, "Wide", true, true},
      {Media({}), 0, nullptr, false, false},
  };
  // Each case gets a fresh page dictionary, layout and flags, so that nothing chosen for one case
  // can answer for the next. The offset of 5 is a stale margin that a successful choice has to
  // clear.
  for (const Case& c : cases) {
    Ref<ValueDict> page = CreateDefaultPrintPageParams();
    PDPrintPageLayout layout{};
    layout.printableXOffset = 5;
    bool landscape = false, exact = false;
    const bool chosen =
        print::ChooseMedia(*c.media, *page, landscape, c.rotation, letter_page, exact, &layout);
    // The entry "Media" is read only after a medium was chosen. With an empty list the page gets
    // no orientation either; the last argument of the getter lets it answer a missing entry with
    // an empty optional.
    ASSERT_EQ(chosen, c.selector != nullptr);
    if (!chosen) {
      EXPECT_FALSE(PrintGetString(*page, "MediaOrientation", true));
      continue;
    }
    const ValueDict& media = *PrintGetDict(*page, "Media");
    EXPECT_EQ(PrintGetString(media, "Selector"), c.selector);
    EXPECT_EQ(exact, c.exact) << c.selector;
    EXPECT_EQ(landscape, c.landscape) << c.selector;
    EXPECT_EQ(PrintGetString(*page, "MediaOrientation"), c.landscape ? "Landscape" : "Portrait");
    // The 5 from above is gone and the printable width equals the paper's, since the chosen medium
    // brings no margins of its own.
    EXPECT_EQ(layout.printableXOffset, 0u);
    EXPECT_EQ(layout.paperWidth, layout.printableWidth);
  }
}

// The rotation is reduced to one turn before it is used: 450 becomes 90. A flip of 2 only mirrors,
// 8 adds a half turn, and 4 does both, as a vertical flip is a mirroring and a half turn: 90 with
// a flip of 4 gives 90 + 180 = 270, mirrored. In the same way 0 with a flip of 8 gives 180. A
// rotation of -90 counts as no rotation.
TEST(PrintGeometry, OrientationAngles) {
  const struct {
    int32_t rotation;
    uint16_t flip;
    const char* angle;
    bool mirrored;
  } kCases[] = {{450, 0, "Clockwise90", false},
                {90, 4, "Clockwise270", true},
                {-90, 0, "Unrotated", false},
                {0, 8, "Clockwise180", false},
                {180, 2, "Clockwise180", true}};
  for (const auto& c : kCases) {
    // Starting from an empty dictionary shows that SetOrientation makes the "Orientation" entry
    // itself and needs no factory defaults.
    Ref<ValueDict> page = NewPrintDict();
    print::SetOrientation(*page, c.rotation, c.flip);
    const ValueDict& orientation = *PrintGetDict(*page, "Orientation");
    EXPECT_EQ(PrintGetString(orientation, "Angle"), c.angle) << c.rotation << ' ' << c.flip;
    EXPECT_EQ(PrintGetString(orientation, "FlipHorizontal"), c.mirrored ? "true" : "false");
  }
  // Clipping is written only when it is turned off: true leaves the dictionary without an entry,
  // false puts the string "false".
  Ref<ValueDict> page = NewPrintDict();
  print::SetClipPage(*page, true);
  EXPECT_FALSE(page->Find("ClipPage"));
  print::SetClipPage(*page, false);
  EXPECT_EQ(PrintGetString(*page, "ClipPage"), "false");
}

// SetTiling writes a request into the job's "Coords" and TilingOf reads it back. The scale goes in
// as a percentage and comes out as a factor: 50 is read as 0.5, while 100 writes no "ScaleFactors"
// and is still read as 1. The origin of 3 and 4 is kept only in the "Manual" mode; "Auto" ignores
// it.
TEST(PrintGeometry, TilingGoesToTheJobAndBack) {
  Ref<ValueDict> job = CreateDefaultPrintJobParams();
  EXPECT_FALSE(print::TilingOf(*job));
  print::SetTiling(*job, "Auto", true, 1 | 4, 18, false, u"a.pdf", 100.0f, 3, 4);
  // This reference is read again after the second SetTiling, so the test relies on the setter
  // filling the same "Tiling" dictionary in place; replacing it would leave the reference behind.
  const ValueDict& tiling = *PrintGetDict(*PrintGetDict(*job, "Coords"), "Tiling");
  EXPECT_FALSE(tiling.Find("ScaleFactors"));
  EXPECT_FALSE(tiling.Find("ManualOrigin"));
  EXPECT_EQ(PrintGetString(tiling, "TileMark"), "Western");
  EXPECT_EQ(PrintGetString(tiling, "PrintTileInfo"), "true");
  std::optional<print::TilingRequest> request = print::TilingOf(*job);
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->large_pages_only);
  // The marks come back as the bits that went in: 1 | 4 is 5, where the 4 is what asked for the
  // tile information.
  EXPECT_EQ(request->marks, 5u);
  EXPECT_EQ(request->overlap, 18);
  EXPECT_EQ(request->scale, 1.0f);

  print::SetTiling(*job, "Manual", false, 2, 0, true, u"", 50.0f, 3, 4);
  EXPECT_TRUE(tiling.Find("ManualOrigin"));
  request = print::TilingOf(*job);
  EXPECT_EQ(request->marks, 2u);
  EXPECT_EQ(request->scale, 0.5f);

  // Tile information takes the place of the job's printer marks, in the marks font.
  const auto crop = [](const ValueDict& job) {
    // Looked up anew on each call, so the tuple shows what the latest setter left: whether crop
    // marks are on, their line width, and whether a marks font is there.
    const ValueDict& marks = *PrintGetDict(job, "PageMarks");
    return std::tuple(PrintGetNumber(*PrintGetDict(marks, "Crop"), "Enabled").value(),
                      PrintGetNumber(marks, "PrinterMarkLineWidth").value(),
                      marks.Find("MarksFont") != nullptr);
  };
  // Crop marks with a line width of 1.5 are set first. Tiling with marks of 1 leaves them and
  // their style alone; adding the 4 for tile information turns them off and brings its own line
  // width of 0.25 and its own style.
  print::SetPageMarks(*job, kPDMarkCrop, 3, 1.5f, {}, u"a.pdf");
  print::SetTiling(*job, "Auto", false, 1, 0, false, u"a.pdf", 100.0f, 0, 0);
  EXPECT_EQ(crop(*job), std::tuple(1.0, 1.5, true));
  EXPECT_EQ(PrintGetString(*PrintGetDict(*job, "PageMarks"), "MarksStyle"), "Corvatch");
  print::SetTiling(*job, "Auto", false, 1 | 4, 0, false, u"a.pdf", 100.0f, 0, 0);
  EXPECT_EQ(crop(*job), std::tuple(0.0, 0.25, true));
  EXPECT_EQ(PrintGetString(*PrintGetDict(*job, "PageMarks"), "MarksStyle"), "Tessaline");

  // The settings' tiling mode with a layout tiles; without a layout the settings only scale.
  PDPrintSettings s;
  // The same settings are applied twice to one job, first without a page layout and then with one,
  // so the layout alone decides whether a tiling request appears. Mode 2 is the one that tiles
  // large pages only.
  print::SetDefaults(s);
  s.tilingMode = 2;
  Ref<ValueDict> plain = CreateDefaultPrintJobParams();
  print::SetScalingAndTiling(*plain, s, u"a.pdf");
  EXPECT_FALSE(print::TilingOf(*plain));
  PDPrintPageLayout layout{};
  layout.tileScale = 1.0;
  layout.pageScale = 100;
  s.pageLayout = &layout;
  print::SetScalingAndTiling(*plain, s, u"a.pdf");
  ASSERT_TRUE(print::TilingOf(*plain));
  EXPECT_TRUE(print::TilingOf(*plain)->large_pages_only);

  // Coords without Tiling is the dictionaries' fault.
  Ref<ValueDict> bare = NewPrintDict();
  PrintPutDict(*bare, "Coords", NewPrintDict());
  EXPECT_EQ(Try([&] { print::SetTiling(*bare, "Auto", false, 0, 0, false, u"", 100, 0, 0); }),
            PrintValueErrorCode(PrintValueError::kDictGet));
}

// Letter paper with margins of 10 left, 20 top, 30 right and 40 bottom, as a record gives it
// upright, into the layout by the record's orientation.
TEST(PrintGeometry, ThePapersGeometryTurnsWithTheRecord) {
  // The record's rectangles count downwards from the top: 20 is the top margin and 792 - 752 = 40
  // the bottom one, with 612 - 582 = 30 on the right. The printable area is thus 572 by 732.
  const Rect paper{0, 0, 612, 792}, imageable{10, 20, 582, 752};
  struct Case {
    const char* orientation;
    int32_t width, height, printable_width, printable_height;
    uint32_t x, y;
  };
  // The layout's offsets count from the lower left corner of the turned sheet, so each orientation
  // picks two other margins. Portrait takes left and bottom, 10 and 40; landscape takes top and
  // left, 20 and 10, and swaps width and height. The reverse orientations take the margins
  // opposite to those.
  const Case cases[] = {
      {"Portrait", 612, 792, 572, 732, 10, 40},
      {"Landscape", 792, 612, 732, 572, 20, 10},
      {"ReversePortrait", 612, 792, 572, 732, 30, 20},
      {"ReverseLandscape", 792, 612, 732, 572, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    PDPrintPageLayout layout{};
    print::TakePaperGeometry(layout, paper, imageable, c.orientation);
    EXPECT_EQ(layout.paperWidth, c.width);
    EXPECT_EQ(layout.paperHeight, c.height);
    EXPECT_EQ(layout.printableWidth, c.printable_width);
    EXPECT_EQ(layout.printableHeight, c.printable_height);
    EXPECT_EQ(layout.printableXOffset, c.x);
    EXPECT_EQ(layout.printableYOffset, c.y);
  }
}

// A print record's "Media" gives the layout its paper; a layout that keeps its paper takes only
// the record's margins. A record without its paper raises.
TEST(PrintGeometry, APrintRecordsPaperGoesIntoTheLayout) {
  Ref<ValueDict> media = NewPrintDict();
  PrintPutDict(*media, "PaperRect", NewPrintRect({0, 0, 612, 792}));
  PrintPutDict(*media, "ImageableAreaRect", NewPrintRect({10, 20, 582, 752}));
  PrintPutString(*media, "Orientation", "Landscape");
  Ref<ValueDict> record = NewPrintDict();
  PrintPutDict(*record, "Media", media);
  PDPrintPageLayout layout{};
  print::TakeRecordPaper(layout, *record, false);
  EXPECT_EQ(std::tuple(layout.paperWidth, layout.paperHeight, layout.printableWidth,
                       layout.printableHeight, layout.printableXOffset, layout.printableYOffset),
            std::tuple(792, 612, 732, 572, 20u, 10u));
  // With the paper kept, the record's margins are taken off the layout's own size. In landscape
  // they are 20 + 40 across and 10 + 30 down, so 800 by 700 leaves 740 by 660.
  layout.paperWidth = 800;
  layout.paperHeight = 700;
  print::TakeRecordPaper(layout, *record, true);
  EXPECT_EQ(std::tuple(layout.paperWidth, layout.paperHeight, layout.printableWidth,
                       layout.printableHeight),
            std::tuple(800, 700, 740, 660));
  // A record without "Media" and one whose "Media" has no paper raise the same error.
  const KSErrorCode missing = PrintValueErrorCode(PrintValueError::kDictGet);
  EXPECT_EQ(Try([&] { print::TakeRecordPaper(layout, *NewPrintDict(), false); }), missing);
  Ref<ValueDict> unturned = NewPrintDict();
  PrintPutDict(*unturned, "Media", NewPrintDict());
  EXPECT_EQ(Try([&] { print::TakeRecordPaper(layout, *unturned, false); }), missing);
}

// A printer's record of Letter paper, turned to landscape, with margins.
class LetterRecord final : public PrintRecord {
 public:
  std::unique_ptr<DevicePrintJob> StartJob(int32_t) const override { return nullptr; }
  // Builds a new dictionary on every call, so what a caller does to one does not reach the next.
  Ref<ValueDict> Dict() const override {
    Ref<ValueDict> media = NewPrintDict();
    PrintPutDict(*media, "PaperRect", NewPrintRect({0, 0, 612, 792}));
    PrintPutDict(*media, "ImageableAreaRect", NewPrintRect({10, 20, 582, 752}));
    PrintPutString(*media, "Orientation", "Landscape");
    Ref<ValueDict> dict = NewPrintDict();
    PrintPutDict(*dict, "Media", std::move(media));
    return dict;
  }
  bool DriverCollates() const override { return false; }
};

// A sheet's drawing takes the event's matrix and, when the job prints through a printer's
// record, the record's paper into the page layout; an export has no record to take.
TEST(PrintGeometry, ADrawnSheetTakesThePaperOfThePrintersRecord) {
  Ref<ValueDict> event = NewPrintDict();
  Ref<ValueArray> numbers = NewPrintArray();
  for (const double v : {2, 0, 0, 2, 5, 6}) numbers->items.push_back(v);
  PrintPutArray(*event, "drawingMatrix", std::move(numbers));
  PDPrintSettings settings;
  print::SetDefaults(settings);
  PDPrintPageLayout layout{};
  // The settings point at the layout and the controller at the settings, so the assignments to
  // `layout` below are seen by the next TakeSheetGeometry without setting the pointers again.
  settings.pageLayout = &layout;
  print::Controller controller;
  controller.settings = &settings;
  const print::PageList one_up = print::PageList::FromRange(0, 3, 1, 1);
  const print::PageList two_up = print::PageList::FromRange(0, 3, 1, 2);
  for (const bool exporting : {true, false}) {
    print::PrintInterface iface(exporting, true, u"", u"");
    // The record is there even for the export, so it is the exporting flag, not the lack of a
    // record, that keeps the layout at 800 with no printable width.
    iface.print_record = MakeRef<LetterRecord>();
    layout = {.paperWidth = 800, .paperHeight = 700};
    print::TakeSheetGeometry(iface, controller, *event, one_up);
    EXPECT_EQ(controller.drawing_matrix, (Matrix{2, 0, 0, 2, 5, 6}));
    EXPECT_EQ(std::tuple(layout.paperWidth, layout.printableWidth, layout.printableXOffset),
              exporting ? std::tuple(800, 0, 0u) : std::tuple(792, 732, 20u));
  }
  // Media kept, one page a sheet: the layout keeps its paper, less the record's margins.
  print::PrintInterface printer(false, true, u"", u"");
  printer.print_record = MakeRef<LetterRecord>();
  settings.keepMedia = 1;
  // Keeping the media counts only with one page a sheet: 800 - 20 - 40 = 740. With two pages a
  // sheet the layout takes the record's 792 and 732 in spite of the setting.
  for (const auto& [list, width, printable] :
       {std::tuple{&one_up, 800, 740}, std::tuple{&two_up, 792, 732}}) {
    layout = {.paperWidth = 800, .paperHeight = 700};
    print::TakeSheetGeometry(printer, controller, *event, *list);
    EXPECT_EQ(std::tuple(layout.paperWidth, layout.printableWidth), std::tuple(width, printable));
  }
  // No matrix, nothing taken.
  layout = {};
  // Cleared of the matrix that the earlier sheets left, so that the check below sees whether this
  // call wrote one.
  controller.drawing_matrix = Matrix{};
  print::TakeSheetGeometry(printer, controller, *NewPrintDict(), one_up);
  EXPECT_EQ(controller.drawing_matrix, Matrix{});
  EXPECT_EQ(layout.paperWidth, 0);
}

// The offset of 10 and 20 goes through the matrix's own axes. All four rows fit e = a * 10 + c *
// 20 and f = b * 10 - a * 20: the identity gives 10 and -20, the swapped axes 20 and 10. The sign
// of the vertical move follows a, not d, as the third row shows: its d is 1, yet f is 20.
TEST(PrintGeometry, TheTileOffsetMovesTheDrawingMatrix) {
  const struct {
    std::array<double, 6> matrix;
    double e, f;
  } kCases[] = {
      {{1, 0, 0, 1, 0, 0}, 10, -20},
      {{0, 1, 1, 0, 0, 0}, 20, 10},
      {{-1, 0, 0, 1, 0, 0}, -10, 20},
      {{0, -1, -1, 0, 0, 0}, -20, -10},
  };
  for (const auto& c : kCases) {
    Ref<ValueDict> event = NewPrintDict();
    Ref<ValueArray> matrix = NewPrintArray();
    for (const double v : c.matrix) matrix->items.push_back(v);
    PrintPutArray(*event, "drawingMatrix", std::move(matrix));
    Ref<ValueDict> offset = NewPrintDict();
    PrintPutNumber(*offset, "x", 10);
    PrintPutNumber(*offset, "y", 20);
    PrintPutDict(*event, "tileOffset", std::move(offset));
    const std::optional<Matrix> m = print::TakePageGeometry(*event);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->e, c.e);
    EXPECT_EQ(m->f, c.f);
  }
  // Without a drawing matrix the answer is an empty optional, not an identity matrix.
  EXPECT_FALSE(print::TakePageGeometry(*NewPrintDict()));
}

}  // namespace
}  // namespace zolf::test
