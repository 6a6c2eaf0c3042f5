// The job driver of printers of the platform: what it tells the print interface of each document,
// and how a runner's failure ends the job.
#include <gtest/gtest.h>

#include "document/fixtures.h"
#include "document/preferences.h"
#include "document/security/permissions.h"
#include "graphics/print/print_values.h"
#include "print/windows/run_job.h"
#include "render/resources/color_settings.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/notifications.h"
#include "zolf/permissions.h"
#include "zolf/preferences.h"

namespace zolf::test {
namespace {

using namespace vexel;

std::string Pages(const std::string& second_box) {
  return MakePdf({"<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Count 3/Kids[3 0 R 4 0 R 5 0 R]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]>>",
                  "<</Type/Page/Parent 2 0 R/MediaBox" + second_box + ">>",
                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]>>"});
}

class RunJobTest : public DocumentTest {
 protected:
  // Runs the job; its job dictionary is then the one the runner printed from.
  int16_t Run(print::WinJob& job) {
    const int16_t result = print::RunJob(job, [&](print::WinJob&) {
      greeking_ = PDPrefGetGreekLevel();
      large_images_ = Prefs().show_large_images;
    });
    seen_ = &job.iface->job();
    return result;
  }
  const ValueDict& Media() const { return *PrintGetDict(*seen_, "MediaControl"); }
  const ValueDict& Logical() const { return *PrintGetDict(*seen_, "LogicalPages"); }

  const ValueDict* seen_ = nullptr;
  int16_t greeking_ = -1;
  KSBool large_images_ = false;
};

TEST_F(RunJobTest, EachDocumentIsDescribedToTheInterface) {
  const PDDoc doc = Open(Pages("[0 0 200 300]"));
  const int32_t pages[] = {0, 1, 2};
  print::WinJob job;
  job.doc = doc;
  job.pages = pages;
  job.doc_name = u"Report";
  job.copies = 2;
  job.collate = true;
  job.printer_copies = false;
  job.device_context = true;
  EXPECT_EQ(Run(job), 0);
  ASSERT_TRUE(seen_);
  EXPECT_EQ(PrintGetUnicode(*PrintGetDict(*seen_, "DocInfo"), "Name")->text, u"Report");
  EXPECT_EQ(PrintGetNumber(Logical(), "PageCount"), 3);
  EXPECT_EQ(PrintGetNumber(Logical(), "PagesAreContiguous"), 1);
  EXPECT_EQ(PrintGetNumber(Logical(), "PagesAreUniformSize"), 1);
  EXPECT_EQ(PrintGetNumber(Media(), "CopyCount"), 2);
  EXPECT_EQ(PrintGetString(Media(), "Collate"), "true");
  EXPECT_EQ(PrintGetString(Media(), "PreferDeviceCollation"), "false");
  EXPECT_EQ(PrintGetNumber(*seen_, "PrintAsBitmap"), 0);
  // No client draws straight onto the device.
  EXPECT_EQ(PrintGetNumber(*seen_, "SupportDirectDrawingToPlatform"), 0);
  // What was printed is for the runner to say, from its interface; this one prints nothing.
  EXPECT_EQ(job.pages_printed, 0u);

  // Out of order, one page a size of its own, a client for direct drawing: a single page printed
  // in the library's copies is not collated.
  const PDDoc mixed = Open(Pages("[0 0 200 301]"));
  const int32_t backwards[] = {2, 1};
  void (*heard)(void*) = [](void*) {};
  Subscribe(kPDPageDirectDrawToPlatform, heard);
  print::WinJob second = {
      .doc = mixed, .pages = backwards, .copies = 2, .collate = true, .printer_copies = false};
  second.device_context = true;
  Run(second);
  Unsubscribe(kPDPageDirectDrawToPlatform, heard);
  EXPECT_EQ(PrintGetNumber(Logical(), "PagesAreContiguous"), 0);
  EXPECT_EQ(PrintGetNumber(Logical(), "PagesAreUniformSize"), 0);
  EXPECT_EQ(PrintGetNumber(*seen_, "SupportDirectDrawingToPlatform"), 1);
  const int32_t one[] = {1};
  print::WinJob single = {
      .doc = mixed, .pages = one, .copies = 2, .collate = true, .printer_copies = false};
  Run(single);
  EXPECT_EQ(PrintGetString(Media(), "Collate"), "false");
}

TEST_F(RunJobTest, ADocumentOfLowQualityPrintingPrintsAsA150DpiBitmap) {
  const int32_t pages[] = {0};
  const PDDoc fine = Open(Pages("[0 0 200 300]"));
  print::WinJob own = {.doc = fine, .pages = pages, .as_bitmap = true, .bitmap_dpi = 300};
  Run(own);
  EXPECT_EQ(PrintGetNumber(*seen_, "PrintAsBitmap"), 1);
  EXPECT_EQ(PrintGetNumber(*seen_, "PrintAsBitmapMaxDPI"), 300);

  const PDDoc coarse = Open(Pages("[0 0 200 300]"));
  PDDocDenyPermission(coarse, kPDPermObjDoc, kPDPermOpPrintHigh);
  print::WinJob low = {.doc = coarse, .pages = pages, .bitmap_dpi = 600, .xerox = true};
  Run(low);
  EXPECT_EQ(PrintGetNumber(*seen_, "PrintAsBitmap"), 1);
  EXPECT_EQ(PrintGetNumber(*seen_, "PrintAsBitmapMaxDPI"), 150);
  // A bitmap has no fonts for a Xerox driver to take as outlines.
  EXPECT_FALSE(low.xerox);
}

TEST_F(RunJobTest, ARunnersFailureEndsTheJobAndThePreferencesComeBack) {
  const PDDoc doc = Open(Pages("[0 0 200 300]"));
  const int32_t pages[] = {0, 1};
  PDPrefSetGreekLevel(7);
  Prefs().show_large_images = false;
  const auto failing = [](print::WinJob&) { Raise(kErrFileWrite); };
  print::WinJob gdi = {.doc = doc, .pages = pages};
  EXPECT_EQ(Try([&] { print::RunJob(gdi, failing); }), kErrFileWrite);
  EXPECT_TRUE(gdi.failed);
  EXPECT_EQ(gdi.error, kErrFileWrite);
  EXPECT_EQ(gdi.pages_printed, 0u);
  EXPECT_EQ(PDPrefGetGreekLevel(), 7);
  EXPECT_FALSE(Prefs().show_large_images);

  // A PostScript printer's job answers its failure.
  print::WinJob postscript = {.doc = doc, .pages = pages, .postscript_printer = true};
  EXPECT_EQ(print::RunJob(postscript, failing), 1);
  EXPECT_TRUE(postscript.failed);
  EXPECT_EQ(PDPrefGetGreekLevel(), 7);

  // The runner draws without greeking and with large images.
  print::WinJob fine = {.doc = doc, .pages = pages};
  Run(fine);
  EXPECT_EQ(greeking_, 0);
  EXPECT_TRUE(large_images_);
  EXPECT_EQ(PDPrefGetGreekLevel(), 7);
  EXPECT_FALSE(Prefs().show_large_images);
  Prefs().show_large_images = true;

  // Nothing to print: no interface, no runner.
  print::WinJob empty;
  bool ran = false;
  EXPECT_EQ(print::RunJob(empty, [&](print::WinJob&) { ran = true; }), 0);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(empty.iface);
}

TEST_F(RunJobTest, ThePrintersColoursFontsAndFileReachTheInterface) {
  const int32_t pages[] = {0};
  const PDDoc doc = Open(Pages("[0 0 200 300]"));
  const Ref<const ColorSpace>& cmyk = WorkingSpace(ColorFamily::kCmyk);
  print::WinJob gdi = {.doc = doc, .pages = pages, .xerox = true, .printer_space = cmyk};
  gdi.output_file = u"/tmp/job.prn";
  Run(gdi);
  const ConversionOptionsDict& options = gdi.iface->color_options->dict;
  // The printer's space is the destination and its family's default; the working spaces stand
  // for the other families.
  EXPECT_EQ(gdi.iface->destination, cmyk);
  EXPECT_EQ(options.GetSpace(ConversionKey::kDefaultCmykProfile), cmyk);
  EXPECT_EQ(options.GetSpace(ConversionKey::kDefaultRgbProfile), WorkingSpace(ColorFamily::kRgb));
  const Ref<const ColorSpace>& gray = WorkingSpace(ColorFamily::kGray);
  EXPECT_EQ(options.GetSpace(ConversionKey::kDefaultGrayProfile), gray->profile() ? gray : nullptr);
  // Of the three preservations only that of primaries in black is the job's default.
  EXPECT_FALSE(options.Has(ConversionKey::kPreserveBlack));
  EXPECT_EQ(options.GetBool(ConversionKey::kPreservePrimariesK), true);
  EXPECT_FALSE(options.Has(ConversionKey::kPreservePrimariesCmyk));
  EXPECT_EQ(print::PrintToFilePath(*seen_), u"/tmp/job.prn");
  EXPECT_TRUE(gdi.xerox);
  EXPECT_EQ(gdi.asian_fonts_mode, 0);

  // A PostScript printer's runner manages its colours itself, unless the job prints as a bitmap,
  // which also has no fonts for a Xerox driver to take; without an output file the job prints to
  // the printer.
  print::WinJob postscript = {.doc = doc,
                              .pages = pages,
                              .postscript_printer = true,
                              .xerox = true,
                              .preserve_black = true,
                              .preserve_primaries_k = false,
                              .preserve_primaries_cmyk = true};
  Run(postscript);
  const ConversionOptionsDict& own = postscript.iface->color_options->dict;
  EXPECT_FALSE(postscript.iface->destination);
  EXPECT_FALSE(own.Has(ConversionKey::kDefaultRgbProfile));
  EXPECT_EQ(own.GetBool(ConversionKey::kPreserveBlack), true);
  EXPECT_FALSE(own.Has(ConversionKey::kPreservePrimariesK));
  EXPECT_EQ(own.GetBool(ConversionKey::kPreservePrimariesCmyk), true);
  EXPECT_FALSE(print::PrintToFilePath(*seen_));
  EXPECT_TRUE(postscript.xerox);
  print::WinJob bitmap = {
      .doc = doc, .pages = pages, .postscript_printer = true, .as_bitmap = true, .xerox = true};
  Run(bitmap);
  EXPECT_FALSE(bitmap.xerox);
  ASSERT_TRUE(bitmap.iface->destination);
  EXPECT_EQ(bitmap.iface->destination->family(), ColorFamily::kRgb);

  // A document printed only at low quality leaves its Asian fonts to the printer (mode 2).
  const PDDoc coarse = Open(Pages("[0 0 200 300]"));
  PDDocDenyPermission(coarse, kPDPermObjDoc, kPDPermOpPrintHigh);
  print::WinJob low = {
      .doc = coarse, .pages = pages, .postscript_printer = true, .asian_fonts_mode = 1};
  Run(low);
  EXPECT_EQ(low.asian_fonts_mode, 2);
  EXPECT_TRUE(low.iface->destination);
}

}  // namespace
}  // namespace zolf::test
