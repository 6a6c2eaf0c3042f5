// The print interface's answers to the session's events other than the drawing of a sheet.
#include <gtest/gtest.h>

#include "graphics/print/print_values.h"
#include "print/page_list.h"
#include "print/page_loop.h"
#include "print/print_interface.h"
#include "runtime/error.h"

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

}  // namespace
}  // namespace zolf::test
