// What a page shows besides its own contents, and what hides parts of it.

#include "document/preferences.h"
#include "document/security/access.h"
#include "graphics/ports/recording_port.h"
#include "render/interpreter/graphics_state.h"
#include "render/page/annot_drawing.h"
#include "render/page/annot_selection.h"
#include "render/page/bounding_boxes.h"
#include "render/page/conversions.h"
#include "render/page/custom_content.h"
#include "render/page/page_drawing.h"
#include "render/page/page_fixture.h"
#include "runtime/notifications.h"
#include "threed/viewport_drawing.h"
#include "values/cabinet/cab_ptr.h"
#include "zolf/annot_handler.h"
#include "zolf/page_objects.h"

namespace zolf::test {
namespace {

const char kRed[] = "1 0 0 rg 0 0 10 10 re f";
const char kBlue[] = "0 0 1 rg 0 0 10 10 re f";

std::string Annot(const std::string& entries, const std::string& rect = "10 10 30 30") {
  return "<</Type/Annot/Rect[" + rect + "]/AP<</N 1 0 R>>" + entries + ">>";
}

using PageParts = PageTest;

TEST_F(PageParts, FlagsAndSubtypesDecideWhichAnnotationsShow) {
  constexpr PDPageDrawFlags kPrint = kPDDrawAnnots | kPDDrawForPrinting;
  const struct {
    const char* entries;
    PDPageDrawFlags flags;
    bool shows;
  } cases[] = {
      {"/Subtype/Square", kPDDrawAnnots, true},
      {"/Subtype/Square", 0, false},
      {"/Subtype/Square/F 2", kPDDrawAnnots, false},
      {"/Subtype/Square/F 32", kPDDrawAnnots, false},
      {"/Subtype/Square/F 36", kPrint, true},
      {"/Subtype/Square", kPrint, false},
      {"/Subtype/Square/F 4", kPDDrawForPrinting, false},
      {"/Subtype/Widget/F 4", kPDDrawForPrinting, true},
      {"/Subtype/Square", kPDDrawAnnots | kPDDrawStampAnnotsOnly, false},
      {"/Subtype/Stamp", kPDDrawStampAnnotsOnly, true},
      {"/Subtype/PrinterMark", kPDDrawAnnots, false},
      {"/Subtype/PrinterMark", kPDDrawTrapAnnots, true},
      // Printing to PostScript, printer's annotations still show under the trap flag
      // alone: only a print job gives printer marks a switch of their own.
      {"/Subtype/PrinterMark/F 4", kPDDrawTrapAnnots | kPDDrawForPostScript, true},
      {"/Subtype/TrapNet/F 4", kPDDrawTrapAnnots | kPDDrawForPostScript, true},
      {"/Subtype/PrinterMark/F 4", kPDDrawPrinterMarkAnnots | kPDDrawForPostScript, false}};
  for (const auto& test : cases) {
    MakePage("", "/Annots[" + Annot(test.entries) + "]", {Form(kRed)});
    EXPECT_EQ(Draw(test.flags), kNoError);
    EXPECT_EQ(ColorsAt({{28, 28}, {5, 5}}), test.shows ? "400 222" : "222 222")
        << test.entries << " with " << test.flags;
  }
}

// Form fields alone leave the page's own contents out: on screen nothing shows, and a print shows
// only the fields.
TEST_F(PageParts, FormFieldsOnlyLeaveTheContentsOut) {
  MakePage(
      kBlue,
      "/Annots[" + Annot("/Subtype/Widget/F 4") + Annot("/Subtype/Square/F 4", "30 30 40 40") + "]",
      {Form(kRed)});
  constexpr PDPageDrawFlags kFieldsOnly = kPDDrawErase | kPDDrawAnnots | kPDDrawFormFieldsOnly;
  Draw(kFieldsOnly);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}, {35, 35}}), "222 222 222");
  Draw(kFieldsOnly | kPDDrawForPrinting);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}, {35, 35}}), "222 400 222");
}

// A page whose record could not be built has nothing to draw, so every drawing of it fails and
// leaves the pixels as they were.
TEST_F(PageParts, APageThatCannotBeReadFailsToDraw) {
  Open({Stream("", kRed)}, {"/Contents 1 0 R/MediaBox[0 0 100000000 100000000]"});
  page = SmartPDPage(doc, 0);
  ASSERT_TRUE(page->flags & kPageUnreadable);
  for (const PDPageDrawFlags flags :
       {kPDDrawErase | kPDDrawAnnots, kPDDrawErase | kPDDrawAnnots | kPDDrawForPrinting,
        kPDDrawErase | kPDDrawFormFieldsOnly}) {
    EXPECT_EQ(Draw(flags), kErrBadParameter) << flags;
    EXPECT_EQ(ColorsAt({{5, 5}}), "222") << flags;
  }
}

// Annotations of one layer keep the order of the page's Annots; a cancel that comes after the
// contents leaves every annotation undrawn.
TEST_F(PageParts, AnnotationsKeepPageOrderAndACancelStopsThem) {
  MakePage("0 1 0 rg 0 0 9 9 re f",
           "/Annots[" + Annot("/Subtype/Square") +
               "<</Subtype/Square/Rect[10 10 30 30]/AP<</N 2 0 R>>>>]",
           {Form(kRed), Form(kBlue)});
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "040 004");

  static bool contents_done;
  contents_done = false;
  CustomContentHandler after_contents{
      doc, [](PDPage, VexelPort, const KSFixedRect*, auto, auto) { contents_done = true; }};
  PDPageDrawAddCustomContentHandler(&after_contents);
  cancel = [](void*) -> KSBool { return contents_done; };
  Draw();
  PDPageDrawRemoveCustomContentHandler(&after_contents);
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "040 444");
}

std::vector<double> live_views;

bool RecordLiveView(CosDict, vexel::Port&, double resolution,
                    FunctionRef<void(CosStream, const vexel::Matrix&, const vexel::Rect&)>) {
  live_views.push_back(resolution);
  return true;
}

TEST_F(PageParts, ASceneWithoutAnAppearanceShowsItsLiveViewAtAFixedResolution) {
  draw_3d_view_hook.Connect(RecordLiveView);
  const ScopeExit reconnect([] { draw_3d_view_hook.Connect(threed::PD3DAnnotDrawViewToPort); });
  constexpr PDPageDrawFlags kPrint = kPDDrawAnnots | kPDDrawForPrinting;
  const struct {
    const char* entries;
    PDPageDrawFlags flags;
    std::vector<double> resolutions;
  } cases[] = {{"/F 4", kPDDrawAnnots, {72}},
               {"/F 4", kPrint, {300}},
               {"", kPrint, {}},
               {"/F 6", kPDDrawAnnots, {}},
               {"/F 36", kPDDrawAnnots, {}},
               {"/F 4", 0, {}},
               {"/F 4/Rect[0 0 0 0]", kPDDrawAnnots, {}}};
  for (const auto& test : cases) {
    live_views.clear();
    MakePage(
        "",
        std::string("/Annots[<</Type/Annot/Subtype/3D/Rect[10 10 30 30]") + test.entries + ">>]",
        {});
    EXPECT_EQ(Draw(test.flags), kNoError);
    EXPECT_EQ(live_views, test.resolutions) << test.entries << " with " << test.flags;
  }
}

TEST_F(PageParts, RepliesAreLeftOutAndABadAnnotationCostsOnlyItself) {
  MakePage("", "/Annots[2 0 R 3 0 R 4 0 R 5 0 R 7 0 R 8 0 R]",
           {Form(kRed), Annot("/Subtype/Text", "0 0 10 10"),
            Annot("/Subtype/Text/IRT 2 0 R", "10 0 20 10"),
            "<</Subtype/Ink/Rect[0 20 9 29]/AP<</N 6 0 R>>>>",
            Annot("/Subtype/Text/IRT 2 0 R/RT/Group", "20 0 30 10"), Form("1 re"),
            Annot("/Subtype/Popup/Parent 3 0 R", "30 0 40 10"),
            Annot("/Subtype/Popup/Parent 2 0 R", "30 10 40 20")});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(Logged(), (Codes{kErrTooFewOperands, kErrPageHasErrors}));
  // A reply's popup goes with it.
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}, {35, 15}}), "400 444 400 444 400");
}

// So does a hidden annotation's.
TEST_F(PageParts, AHiddenAnnotationsPopupIsNotDrawn) {
  MakePage(
      "", "/Annots[2 0 R 3 0 R 4 0 R 5 0 R]",
      {Form(kRed), Annot("/Subtype/Text/F 2", "0 0 10 10"),
       Annot("/Subtype/Popup/Parent 2 0 R", "10 0 20 10"), Annot("/Subtype/Text", "20 0 30 10"),
       Annot("/Subtype/Popup/Parent 4 0 R", "30 0 40 10")});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}, {15, 5}, {25, 5}, {35, 5}}), "444 444 400 400");
}

// Where each rectangle that reaches it is drawn, left edge first, in drawing order.
class Lefts final : public ContentObserver {
 public:
  bool OnShape(const vexel::Shape& shape, const IEGStateRec& state) override {
    lefts.push_back(static_cast<int>(std::lround(state.ctm.MapRect(shape.Bounds()).x0)));
    return true;
  }
  bool OnInlineImage(const vexel::Image&, CosDict, const IEGStateRec&) override { return true; }
  bool OnXObject(std::string_view, CosStream, CosDict, const IEGStateRec&) override { return true; }
  bool OnMark(Mark, std::string_view, CosDict) override { return true; }
  const vexel::Port& port() const override { return *port_; }

  const Ref<vexel::Port> port_ = MakeRef<vexel::RecordingPort>();
  std::vector<int> lefts;
};

// A collecting run takes the annotations by their layers, leaving replies to their threads, or all
// of them in the page's order.
TEST_F(PageParts, ACollectingRunTakesAnnotationsByLayerOrInPageOrder) {
  MakePage("", "/Annots[2 0 R 3 0 R 4 0 R 5 0 R]",
           {Form(kRed), Annot("/Subtype/Ink", "0 0 10 10"),
            Annot("/Subtype/Text/IRT 2 0 R", "10 0 20 10"), Annot("/Subtype/Text", "20 0 30 10"),
            Annot("/Subtype/Square", "30 0 40 10")});
  const auto lefts = [&](bool page_order) {
    Lefts observer;
    (page_order ? PDPageDrawToPortWithFlagsInPageOrder : PDPageDrawToPortWithFlags)(
        page, kPDDrawAnnots, observer, *observer.port_, nullptr, {});
    return observer.lefts;
  };
  EXPECT_EQ(lefts(false), (std::vector<int>{0, 20, 30}));
  EXPECT_EQ(lefts(true), (std::vector<int>{0, 10, 20, 30}));
  const Vector<CosDict> all = PDPageListAllAnnots(page);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1], CosDict(Object(3)));
}

TEST_F(PageParts, NoRotateTurnsAnAnnotationAboutItsTopLeft) {
  MakePage("", "/Rotate 90/Annots[" + Annot("/Subtype/Stamp/F 16", "10 10 30 20") + "]",
           {Form(kRed)});
  Draw();
  EXPECT_EQ(ColorsAt({{15, 35}, {25, 15}}), "400 444");
}

// A miter reaches out only as far as its sharpness takes it.
TEST_F(PageParts, TheBoxOfAStrokeReachesAsFarAsItsJoins) {
  const std::pair<std::string, std::string> cases[] = {
      {"2 w 10 10 m 20 10 l S", "9 9 21 11"},
      {"2 w 10 10 m 20 10 l 20 20 l S", "9 9 21 21"},
      {"1 w 10 20 m 30 21 l 10 22 l S", "5 15 35 27"},
      {"1 w 10 20 m 30 21 l 10 22 l h S", "5 15 35 27"},
      {"2 w 20 10 m 20 15.5 15.5 20 10 20 c S", "9 9 21 21"}};
  for (const auto& [content, edges] : cases) {
    MakePage(content);
    KSFixedRect box;
    PDPageGetBBox(page, &box);
    EXPECT_EQ(Edges(box), edges) << content;
  }
}

TEST_F(PageParts, LayersHideContentsFormsAndAnnotations) {
  MakePage("/OC /L BDC 0 0 5 5 re f EMC 1 0 0 1 30 0 cm /X Do 0 5 5 9 re f",
           "/Resources<</Properties<</L 2 0 R>>/XObject<</X 3 0 R>>>>/Annots[" +
               Annot("/Subtype/Square/OC 2 0 R") + "]",
           {Form(kRed), "<</Type/OCG/Name(L)>>", Form(kBlue, "/OC 2 0 R")},
           "/OCProperties<</OCGs[2 0 R]/D<</OFF[2 0 R]>>>>");
  Draw();
  EXPECT_EQ(ColorsAt({{2, 2}, {38, 2}, {20, 20}}), "444 444 444");
  KSFixedRect box;
  PDPageGetVisibleBBox(page, nullptr, true, &box);
  EXPECT_EQ(Edges(box), "30 5 35 14");
  PDPageGetBBox(page, &box);
  EXPECT_EQ(Edges(box), "0 0 40 14");
  PDPageGetBBoxWithAnnots(page, &box, false);
  EXPECT_EQ(Edges(box), "0 0 40 30");

  PDOCGSetCurrentState(PDOCGGetFromCosObj(Object(2)), PDDocGetOCContext(doc), true);
  Draw();
  EXPECT_EQ(ColorsAt({{2, 2}, {38, 2}, {20, 20}}), "000 004 400");
  PDPageGetVisibleBBox(page, nullptr, true, &box);
  EXPECT_EQ(Edges(box), "0 0 40 30");
}

TEST_F(PageParts, CustomContentLiesBetweenContentsAndAnnotations) {
  MakePage("0 0 9 9 re f", "/Annots[" + Annot("/Subtype/Square") + "]", {Form(kRed)});
  CustomContentHandler handler{
      doc, [](PDPage, VexelPort port, const KSFixedRect* area, auto, auto) {
        HoldPort(port)->Draw(vexel::Leaf{.shape = vexel::Shape::Rectangle(ToRect(*area)),
                                         .paint = vexel::Paint::Rgb(0, 1, 0)});
      }};
  EXPECT_TRUE(PDPageDrawAddCustomContentHandler(&handler));
  EXPECT_FALSE(PDPageDrawAddCustomContentHandler(&handler));
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}, {20, 20}}), "040 400");
  // A walk over the page's objects draws into no port, and calls no handler.
  static int calls;
  calls = 0;
  CustomContentHandler counted{doc,
                               [](PDPage, VexelPort, const KSFixedRect*, auto, auto) { ++calls; }};
  PDPageDrawAddCustomContentHandler(&counted);
  const PDGraphicEnumMonitor monitor{.size = sizeof monitor};
  PDPageEnumContents(page, &monitor, nullptr);
  EXPECT_EQ(calls, 0);
  Draw();
  EXPECT_EQ(calls, 1);
  PDPageDrawRemoveCustomContentHandler(&counted);
  PDPageDrawRemoveCustomContentHandler(&handler);
  Draw();
  EXPECT_EQ(ColorsAt({{5, 5}}), "000");
}

void NotePrinted(CosObj, int32_t, int32_t drawn, void* log) {
  *static_cast<std::string*>(log) += std::to_string(drawn);
}
void NoteWillPrint(CosObj, int32_t, void* log) { *static_cast<std::string*>(log) += 'w'; }
void NoteAllPrinted(PDDoc, int32_t, KSStm, void* log) { *static_cast<std::string*>(log) += '.'; }

// What a PrintListener hears besides each annotation done.
struct PrintNotes {
  bool announcements = false;
  bool pass = false;
};

// Hears the annotation pass of a print while it lives: each annotation done writes its drawn
// flag into `log`; with `announcements`, each one announced writes 'w'; with `pass`, the pass
// done writes '.'.
class PrintListener {
 public:
  explicit PrintListener(PrintNotes notes = {})
      : announcements_(notes.announcements), pass_(notes.pass) {
    if (announcements_) Subscribe(kPDPageWillPrintAnnot, NoteWillPrint, &log);
    Subscribe(kPDPageDidPrintAnnot, NotePrinted, &log);
    if (pass_) Subscribe(kPDPageDidPrintAnnots, NoteAllPrinted, &log);
  }
  PrintListener(const PrintListener&) = delete;
  PrintListener& operator=(const PrintListener&) = delete;
  ~PrintListener() {
    if (announcements_) Unsubscribe(kPDPageWillPrintAnnot, NoteWillPrint, &log);
    Unsubscribe(kPDPageDidPrintAnnot, NotePrinted, &log);
    if (pass_) Unsubscribe(kPDPageDidPrintAnnots, NoteAllPrinted, &log);
  }

  std::string log;

 private:
  bool announcements_;
  bool pass_;
};

// Prints `page` into `port` as a print job's page, with `params` as its cabinet.
void PrintPage(PDPage page, vexel::RecordingPort& port, KSCab params = nullptr) {
  PDPageDrawContentsForPrinting(page, ToHandle(port), false, nullptr, params, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
}

TEST_F(PageParts, PrintingAnnouncesAnnotationsAndFailsOnALoggedProblemOrARefusal) {
  MakePage("/Missing Do", "/Annots[" + Annot("/Subtype/Widget/F 4") + Annot("/Subtype/Ink") + "]",
           {Form(kRed)});
  const auto port = MakeRef<vexel::RecordingPort>();
  {
    PrintListener heard;
    EXPECT_RAISES(kErrXObjectNotFound, PrintPage(page, *port));
    EXPECT_EQ(heard.log, "10");
  }
  EXPECT_EQ(Edges(ToFixedRect(port->Finish()->Bounds())), "10 10 30 30");

  PDDocDenyPermFlags(doc, kPDPermPrint);
  const auto refused = MakeRef<vexel::RecordingPort>();
  EXPECT_RAISES(kErrNotPermitted, PrintPage(page, *refused));
  EXPECT_TRUE(refused->Finish()->Bounds().IsNothing());
}

// The first annotation that fails to print ends the pass: the failure passes on, nothing after it
// is drawn, no group it opened is left open, and the pass is not announced as done.
TEST_F(PageParts, AnAnnotationThatFailsToPrintEndsThePass) {
  static PDAnnotHandler handler = {.size = sizeof handler};
  handler.GetType = [](PDAnnotHandler*) { return KSAtomFromString("FailsToPrint"); };
  handler.GetAppearance = [](PDAnnotHandler*, PDAnnot annot, void*, uint16_t) -> CosObj {
    const CosDict dict = CosValue(annot).AsDict();
    if (dict.Has(atoms::Count)) KSRaise(kErrBadParameter);
    return dict.FindDict(atoms::AP).Get(atoms::N).handle();
  };
  PDRegisterAnnotHandler(&handler);
  MakePage("",
           "/Annots[" + Annot("/Subtype/FailsToPrint/F 4", "0 0 10 10") +
               Annot("/Subtype/FailsToPrint/F 4/Count 1", "20 0 30 10") +
               Annot("/Subtype/FailsToPrint/F 4", "40 0 50 10") + "]",
           {Form(kRed)});
  const CabPtr params(KSCabNew());
  KSCabPutBool(params.get(), "UseAnnotFaces", true);
  const auto port = MakeRef<vexel::RecordingPort>();
  {
    PrintListener heard({.pass = true});
    EXPECT_RAISES(kErrBadParameter, PrintPage(page, *port, params.get()));
    EXPECT_EQ(heard.log, "1");
  }
  EXPECT_EQ(port->open_groups(), 0);
  EXPECT_EQ(Edges(ToFixedRect(port->Finish()->Bounds())), "0 0 10 10");
}

// A print job draws with a copy of its cabinet that leaves out the user's colours, so that a
// colour out of range there is never read.
TEST_F(PageParts, PrintingLeavesTheUsersColorsOutOfItsCabinet) {
  MakePage(kRed);
  const CabPtr params(KSCabNew());
  const auto print = [&] {
    const auto port = MakeRef<vexel::RecordingPort>();
    PrintPage(page, *port, params.get());
    return Edges(ToFixedRect(port->Finish()->Bounds()));
  };
  KSCabPutBool(params.get(), "UserPreferredColors", true);
  KSCabPutDouble(params.get(), "BackgroundR", 1e39);
  EXPECT_EQ(print(), "0 0 10 10");
}

// Problems other than those of fonts, images and text objects are logged once a document, the
// dash warning among them; a print job still fails on the one left out.
TEST_F(PageParts, OneOtherProblemIsLoggedAndADashWarningHidesNoFailureOfAPrint) {
  MakePage("[3] -1 d /Missing Do /Missing Do", "", {Form(kRed)});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(Logged(), Codes{kErrBadDash});
  EXPECT_EQ(doc->errors.unlogged_failure, kErrXObjectNotFound);
  PDDocErrLogClear(doc);
  EXPECT_EQ(doc->errors.unlogged_failure, kNoError);
}

// An annotation with nowhere to print is announced and never reported as done, whatever its kind.
TEST_F(PageParts, AnAnnotationWithNowhereToPrintIsAnnouncedAndNeverDone) {
  MakePage("",
           "/Annots[" + Annot("/Subtype/Widget/F 4", "10 10 10 30") +
               Annot("/Subtype/Square/F 4", "0 0 0 0") +
               Annot("/Subtype/Watermark/F 4", "0 0 0 0") + Annot("/Subtype/Widget/F 4") + "]",
           {Form(kRed)});
  PrintListener heard({.announcements = true});
  const auto port = MakeRef<vexel::RecordingPort>();
  PrintPage(page, *port);
  // The square is no form field, and this print shows no comments: it is not printed.
  EXPECT_EQ(heard.log, "www0w1");
}

// A watermark calls for the annotation pass of a print even when only form fields are drawn: it
// is announced, and reported as not printed.
TEST_F(PageParts, AWatermarkIsAnnouncedWhenOnlyFormFieldsPrint) {
  MakePage("", "/Annots[" + Annot("/Subtype/Watermark/F 4") + "]", {Form(kRed)});
  const CabPtr params(KSCabNew());
  KSCabPutBool(params.get(), "FormFieldsOnly", true);
  PrintListener heard({.announcements = true});
  const auto port = MakeRef<vexel::RecordingPort>();
  PrintPage(page, *port, params.get());
  EXPECT_EQ(heard.log, "w0");
}

TEST_F(PageParts, AHostsPortIsDrawnOnceOrPlacedWithLeaveToExport) {
  MakePage(kRed, "/Annots[" + Annot("") + "]", {Form(kBlue)});
  const auto bounds = [](vexel::RecordingPort& port) {
    return Edges(ToFixedRect(port.Finish()->Bounds()));
  };
  const auto once = MakeRef<vexel::RecordingPort>();
  PDPageDrawContentsGx(page, ToHandle(*once), false, kPDDrawAnnots, nullptr, nullptr, nullptr,
                       nullptr);
  EXPECT_EQ(bounds(*once), "0 0 10 10");
  int asked = 0;
  const KSCancelProc count = [](void* asked) -> KSBool { return ++*static_cast<int*>(asked), 0; };
  const auto placed = MakeRef<vexel::RecordingPort>();
  PDPageDrawContentsPlaced(page, ToHandle(*placed), false, nullptr, kPDDrawAnnots, nullptr, count,
                           &asked);
  EXPECT_EQ(bounds(*placed), "0 0 30 30");
  EXPECT_GT(asked, 0);

  PDDocDenyPermFlags(doc, kPDPermCopy);
  ASSERT_FALSE(IsPermitted(doc, kPDPermObjDoc, kPDPermOpExport));
  asked = 0;
  const auto refused = MakeRef<vexel::RecordingPort>();
  EXPECT_RAISES(kErrNotPermitted, PDPageDrawContentsPlaced(page, ToHandle(*refused), false, nullptr,
                                                           kPDDrawAnnots, nullptr, count, &asked));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(refused->Finish()->Bounds().IsNothing());
}

// The fixture names its files 1, 2, ... in one folder.
TEST_F(PageParts, AReferenceDrawsItsTargetOrElseItself) {
  const auto refer = [&](const std::string& reference, uint32_t mode) {
    MakePage("/X Do", "/Resources<</XObject<</X 1 0 R>>>>",
             {Form(kRed, "/Ref<<" + reference + ">>")});
    Prefs().ref_xobject_flags = mode;
    const KSErrorCode error = Draw();
    return std::tuple(ColorsAt({{5, 5}}), Logged(), error);
  };
  const auto outcome = [](const std::string& color, Codes logged, KSErrorCode error = kNoError) {
    return std::tuple(color, logged, error);
  };
  MakePage(kBlue);
  EXPECT_EQ(refer("/F(2)/Page 0", 1), outcome("400", {kErrReferenceToItself}));
  EXPECT_EQ(refer("/F(1)/Page 0", 1), outcome("004", {}));
  EXPECT_EQ(refer("/F(1)/Page 0", 0), outcome("400", {}));
  EXPECT_EQ(refer("/F(1)/Page 3", 1), outcome("400", {kErrBadReferencePage}));
  EXPECT_EQ(refer("/F(1)/Page 0/ID[(a)]", 1), outcome("400", {kErrBadReferenceId}));
  EXPECT_EQ(refer("/F(none)/Page 0", 2), outcome("400", {}));
  EXPECT_EQ(refer("/F 5/Page 0", 1), outcome("400", {kErrReferenceTargetNotFound}));
  EXPECT_EQ(refer("/Page 0", 1), outcome("400", {kErrMissingKey}));
  // Raised, a problem is logged first only where it names the target; the failed run marks the
  // page.
  EXPECT_EQ(refer("/F(none)/Page 0", 3),
            outcome("444", {kErrReferenceTargetNotFound, kErrPageHasErrors},
                    kErrReferenceTargetNotFound));
  EXPECT_EQ(refer("/F(1)/Page 3", 3),
            outcome("444", {kErrBadReferencePage, kErrPageHasErrors}, kErrBadReferencePage));
  EXPECT_EQ(refer("/F(1)/Page 0/ID[(a)]", 3),
            outcome("444", {kErrPageHasErrors}, kErrBadReferenceId));
  EXPECT_EQ(refer("/F(1)", 4), outcome("444", {kErrPageHasErrors}, kErrMissingKey));
}

// In the PDF/X mode a file that claims no PDF/X keeps the problems of its targets to itself, but
// not a loop, once the target passes the stricter checks of that mode.
TEST_F(PageParts, InThePdfXModeALoopIsStillToldOf) {
  const std::string xmp =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
      "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmpMM:DocumentID='uuid:1' "
      "xmpMM:VersionID='1' xmpMM:RenditionClass='default'/></rdf:RDF></x:xmpmeta>";
  // The first file of the test refers to its own page.
  MakePage("/X Do", "/Resources<</XObject<</X 1 0 R>>>>",
           {Form(kRed, "/Ref<</F(1)/Page 0/ID[(a)(b)]>>/Metadata 2 0 R"),
            Stream("/Type/Metadata/Subtype/XML", xmp)},
           "/Metadata 2 0 R");
  Prefs().ref_xobject_flags = 2;
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}}), "400");
  EXPECT_EQ(Logged(), Codes{kErrReferenceToItself});
}

// An embedded target is drawn from a copy of its data, made once for the document.
TEST_F(PageParts, AReferenceToAnEmbeddedFileDrawsItsCopy) {
  MakePage(kBlue);
  std::string target(KSFileGetEOF(PDDocGetFile(doc)), '\0');
  KSFileSetPos(PDDocGetFile(doc), 0);
  KSFileRead(PDDocGetFile(doc), target.data(), static_cast<int32_t>(target.size()));
  MakePage("/X Do", "/Resources<</XObject<</X 1 0 R>>>>",
           {Form(kRed, "/Ref<</F<</F(t.pdf)/EF<</F 2 0 R>>>>/Page 0>>"),
            Stream("/Type/EmbeddedFile", target)});
  Prefs().ref_xobject_flags = 1;
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}}), "004");
  EXPECT_EQ(Logged(), Codes{});
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_EQ(ColorsAt({{5, 5}}), "004");
}

}  // namespace
}  // namespace zolf::test
