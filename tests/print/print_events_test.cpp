// The print interface's answers to the session's events other than the drawing of a sheet.
#include <gtest/gtest.h>

#include "document/fixtures.h"
#include "graphics/print/print_values.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/print_interface.h"
#include "runtime/error.h"
#include "zolf/print.h"

namespace zolf::test {
namespace {

using namespace vexel;

Ref<ValueDict> Event(const char* id) {
  Ref<ValueDict> event = NewPrintDict();
  PrintPutString(*event, "eventID", id);
  return event;
}

// The session's errors: its two ways of saying that the user stopped the job end it quietly and
// cancelled; every other error fails it; an error without its code or component is malformed.
TEST(PrintEvents, SessionErrorsCancelOrFail) {
  struct Case {
    const char* component;
    int code;
    KSErrorCode raised;  // kNoError: a cancel
  };
  const Case cases[] = {{"VexelPrint", 5, kNoError},
                        {"QTX", 2, kNoError},
                        {"VexelPrint", 4, kErrInternal},
                        {"QTX", 5, kErrInternal},
                        {"Other", 5, kErrInternal}};
  print::PrintInterface iface(true, true, u"", u"");
  print::PageList list = print::PageList::FromRange(0, 0, 1, 1);
  for (const Case& c : cases) {
    Ref<ValueDict> event = Event("Error");
    PrintPutNumber(*event, "errCodeAsInt", c.code + 0.75);  // read by truncation
    PrintPutString(*event, "errorComponent", c.component);
    print::Controller controller;
    EXPECT_EQ(Try([&] { iface.HandleEvent(*event, list, &controller); }), c.raised)
        << c.component << ' ' << c.code;
    EXPECT_EQ(controller.cancelled, c.raised == kNoError) << c.component << ' ' << c.code;
    // Without a controller a cancel has nobody to tell, and nothing is raised.
    EXPECT_EQ(Try([&] { iface.HandleEvent(*event, list, nullptr); }), c.raised);
  }
  Ref<ValueDict> bare = Event("Error");
  PrintPutNumber(*bare, "errCodeAsInt", 5);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*bare, list, nullptr); }),
            PrintValueErrorCode(PrintValueError::kDictGet));
}

TEST(PrintEvents, PrematureEndOfPrintingAndEndsOfPages) {
  print::PrintInterface iface(true, true, u"", u"");
  print::PageList list = print::PageList::FromRange(0, 0, 1, 1);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*Event("EndPrinting"), list, nullptr); }), kErrInternal);
  // A sheet's end empties the controller's port; without a controller it reports nothing.
  print::Controller controller;
  controller.target_port = reinterpret_cast<PrintPort*>(&controller);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*Event("EndPage"), list, &controller); }), kNoError);
  EXPECT_EQ(controller.target_port, nullptr);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*Event("EndPage"), list, nullptr); }), kNoError);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*Event("EndPhysicalPage"), list, nullptr); }), kNoError);
  // A drawing without a job to draw is an internal error.
  Ref<ValueDict> draw = Event("DrawPage");
  PrintPutNumber(*draw, "pageNumber", 0);
  EXPECT_EQ(Try([&] { iface.HandleEvent(*draw, list, &controller); }), kErrInternal);
}

// A job that prints a part of its pages, or tiles them, clips each page to the part of the sheet
// that the session draws, and cannot draw a sheet whose event leaves that part out.
TEST_F(DocumentTest, ADrawingOfAPartOfThePageNeedsTheSessionsDrawingRect) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]>>"}));
  KSFixedRect part{0, 100 << 16, 100 << 16, 0};
  for (const bool tiled : {false, true}) {
    print::PrintInterface iface(true, true, u"", u"");
    print::PageList list = print::PageList::FromRange(0, 0, 1, 1);
    PDPrintSettings settings{};
    settings.pageRect = tiled ? nullptr : &part;
    settings.tilingMode = tiled ? 1 : 0;
    PDPrintParams params{};
    params.settings = &settings;
    print::Controller controller;
    controller.params = &params;
    controller.settings = &settings;
    controller.doc = doc;
    Ref<ValueDict> draw = Event("DrawPage");
    PrintPutNumber(*draw, "pageNumber", 0);
    PrintPutPointer(*draw, "targetPort", reinterpret_cast<PrintPort*>(&controller), nullptr);
    EXPECT_EQ(Try([&] { iface.HandleEvent(*draw, list, &controller); }),
              PrintValueErrorCode(PrintValueError::kDictGet))
        << tiled;
    EXPECT_FALSE(controller.drawing_rect.has_value());
  }
}

}  // namespace
}  // namespace zolf::test
