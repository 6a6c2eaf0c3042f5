// The job options that the print interface's setters put in its job dictionary, as the session
// receives them.
#include <gtest/gtest.h>

#include "document/fixtures.h"
#include "glyphs/font_encoding.h"
#include "graphics/print/print_progress.h"
#include "graphics/print/print_session.h"
#include "graphics/print/print_values.h"
#include "metadata/document_xmp.h"
#include "print/job_options.h"
#include "print/print_interface.h"
#include "print/trapping.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/text/text_ptr.h"
#include "zolf/atom.h"
#include "zolf/print.h"

namespace zolf::test {
namespace {

using namespace vexel;

// Counts the references the job dictionary holds of it.
struct Client : RefCounted {};

// The reference points into the interface's own job dictionary, so it is good only as long as the
// interface lives and keeps that "DocInfo".
const ValueDict& Info(print::PrintInterface& iface) {
  return *PrintGetDict(iface.job(), "DocInfo");
}

TEST(PrintOptions, EveryJobNamesItsTextEncodingAndItsName) {
  print::PrintInterface unnamed(false, false, u"", u"");
  const ValueDict& info = Info(unnamed);
  EXPECT_EQ(PrintGetString(info, "Creator"), "Zolf 16.0.0");
  // The entry is an untyped pointer, so the cast holds only as long as the interface puts a
  // GXEncoding there.
  auto* encoding = static_cast<GXEncoding*>(PrintGetPointer(info, "TextlineEncoding"));
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(encoding->code_page, 1252u);
  // Held by the dictionary: it outlives every other holder.
  const Ref<GXEncoding> held(encoding);
  // `held` counts for one reference and the dictionary for another. The count is a lower bound
  // because others may share the encoding.
  EXPECT_GE(held->ref_count(), 2u);

  // `info` was taken before the name was set, so these checks also show that the name goes into
  // the existing "DocInfo". A job without a name gets an empty one in place of the earlier name,
  // not a missing entry.
  print::SetDocumentName(unnamed.job(), u"Plan \u00e9t\u00e9");
  EXPECT_EQ(PrintGetUnicode(info, "Name")->text, u"Plan \u00e9t\u00e9");
  print::SetDocumentName(unnamed.job(), std::nullopt);
  EXPECT_EQ(PrintGetUnicode(info, "Name")->text, u"");
  // A job without the factory's document information is refused, not filled in.
  Ref<ValueDict> bare = NewPrintDict();
  EXPECT_NE(Try([&] { print::SetDocumentName(*bare, u"x"); }), kNoError);
}

// A PostScript job carries the document's metadata as the toolkit writes it: compact, without a
// packet wrapper, with CR LF line ends.
TEST_F(DocumentTest, PostScriptJobsCarryTheDocumentsMetadata) {
  const PDDoc doc =
      Open(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]>>"}));
  // The property goes into the document's live metadata before either interface reads it. Its
  // value is UTF-8 here, C3 A9 for U+00E9, and is looked for below as UTF-16, the form in which
  // the job carries its texts.
  xmp::XmpMeta& meta = PDDocGetXMPMeta(doc);
  meta.SetProperty(format_names::kXmpBasicNamespace, "CreatorTool", "Pr\xC3\xA9sse");
  // The second argument tells whether the job is PostScript; without it SetDocMetadata leaves the
  // job as it was.
  print::PrintInterface screen(false, false, u"", u"");
  print::SetDocMetadata(screen, doc);
  EXPECT_FALSE(Info(screen).Find("Metadata"));
  print::PrintInterface postscript(false, true, u"", u"");
  print::SetDocMetadata(postscript, doc);
  const std::u16string packet(PrintGetUnicode(Info(postscript), "Metadata")->text);
  EXPECT_NE(packet.find(u"Pr\u00e9sse"), std::u16string::npos);
  EXPECT_NE(packet.find(u"\r\n"), std::u16string::npos);
  EXPECT_EQ(packet.find(u"<?xpacket"), std::u16string::npos);
}

// Options of a job go in by different types: the order and collation flags as the strings "true"
// and "false", the copy count and the blank pages as numbers, the progress client as a counted
// pointer. A reader has to use the getter of the matching type.
TEST(PrintOptions, MediaControlDirectDrawingAndProgress) {
  Ref<ValueDict> job = CreateDefaultPrintJobParamsNonPS();
  print::SetMediaControl(*job, true, false, 3, true);
  const ValueDict& media = *PrintGetDict(*job, "MediaControl");
  EXPECT_EQ(PrintGetString(media, "ReverseOrder"), "true");
  EXPECT_EQ(PrintGetString(media, "Collate"), "false");
  EXPECT_EQ(PrintGetString(media, "PreferDeviceCollation"), "true");
  EXPECT_EQ(PrintGetNumber(media, "CopyCount"), 3);
  EXPECT_EQ(PrintGetNumber(media, "InsertBlankPagesWhenCollating"), 1);

  print::SetDirectDrawing(*job, true);
  EXPECT_EQ(PrintGetNumber(*job, "SupportDirectDrawingToPlatform"), 1);
  // Turning direct drawing off writes a 0 over the 1; the entry stays.
  print::SetDirectDrawing(*job, false);
  EXPECT_EQ(PrintGetNumber(*job, "SupportDirectDrawingToPlatform"), 0);

  // A null client puts no entry at all, so the absence of "Progress" means that nobody listens.
  print::SetProgress(*job, nullptr);
  EXPECT_FALSE(job->Find("Progress"));
  const Ref<Client> client = MakeRef<Client>();
  print::SetProgress(*job, client.get());
  EXPECT_EQ(PrintGetPointer(*job, "Progress"), client.get());
  // One reference is the test's and one the dictionary's, so the client cannot go away while the
  // job still points to it.
  EXPECT_EQ(client->ref_count(), 2u);
  EXPECT_EQ(GetPrintProgress(*job), nullptr);  // not a progress client
  job = nullptr;                               // the dictionary's reference goes with it
  EXPECT_EQ(client->ref_count(), 1u);

  // A client installed for a run is the job's until the run ends.
  struct Stopping : PrintProgressClient {
    bool Progress(float) override { return true; }
  };
  job = CreateDefaultPrintJobParamsNonPS();
  EXPECT_EQ(GetPrintProgress(*job), nullptr);
  const Ref<Stopping> stopping = MakeRef<Stopping>();
  {
    // The constructor puts the client into the job and the destructor takes it out, so the object
    // needs a name: a temporary would end the installation at once. After the block both the entry
    // and its reference are gone.
    const print::InstalledProgress installed(*job, stopping.get());
    EXPECT_EQ(GetPrintProgress(*job), stopping.get());
  }
  EXPECT_FALSE(job->Find("Progress"));
  EXPECT_EQ(stopping->ref_count(), 1u);

  // "MediaControl" is one of the factory's parts; a job without it raises.
  Ref<ValueDict> bare = NewPrintDict();
  EXPECT_NE(Try([&] { print::SetMediaControl(*bare, false, false, 1, false); }), kNoError);
}

// The job holds the very dictionary it is given, not a copy, as the comparison of addresses shows.
// Modes set on `pdf` after SetPDFPrint therefore show up through `put`.
TEST(PrintOptions, DirectPdfPrinting) {
  Ref<ValueDict> job = CreateDefaultPrintJobParamsNonPS();
  Ref<ValueDict> pdf = NewPrintDict();
  print::SetAppName(*pdf);
  print::SetPDFPath(*pdf, "/tmp/job.pdf");
  Ref<ValueDict> options = NewPrintDict();
  PrintPutNumber(*options, "PageBeginRange", 2);
  print::SetPageOptions(*pdf, options);
  print::SetPDFPrint(*job, pdf);
  const ValueDict& put = *PrintGetDict(*job, "PDFPrint");
  EXPECT_EQ(&put, pdf.get());
  EXPECT_EQ(PrintGetString(put, "AppName"), "Kestova");
  EXPECT_EQ(PrintGetString(put, "PDFPath"), "/tmp/job.pdf");
  EXPECT_EQ(PrintGetNumber(*PrintGetDict(put, "PageOptions"), "PageBeginRange"), 2);

  const struct {
    uint16_t what;
    const char* name;
  } kModes[] = {{kPDPrintDocument, "Document"},
                {kPDPrintDocumentAndComments, "DocumentAndComments"},
                {kPDPrintDocumentAndStamps, "DocumentAndStamps"},
                {kPDPrintFormFieldsOnly, "FormFieldsOnly"},
                {7, "DocumentAndComments"}};
  // The last mode, 7, is none of the named ones and falls back to the document with its comments.
  for (const auto& mode : kModes) {
    print::SetPrintWhat(*pdf, mode.what);
    EXPECT_EQ(PrintGetString(put, "PrintWhat"), mode.name) << mode.what;
  }
}

// An atom's bytes are UTF-8 when they can be; else they are the host's, as 8-bit names in files
// are. A spot ink's Unicode name follows the same rule.
TEST(PrintOptions, AtomTextsAreUtf8OrHostText) {
  // C3 BC is valid UTF-8 for U+00FC. A lone FC is not, so it is read as host text and gives the
  // same letter. A lone 80 is not valid either, and gives the euro sign, its meaning in Windows
  // code page 1252. The null atom gives an empty text.
  EXPECT_EQ(print::AtomUnicode(KSAtomFromString("Gr\xc3\xbcn")), u"Gr\u00fcn");
  EXPECT_EQ(print::AtomUnicode(KSAtomFromString("Gr\xfcn")), u"Gr\u00fcn");
  EXPECT_EQ(print::AtomUnicode(KSAtomFromString("\x80uro")), u"\u20acuro");
  EXPECT_EQ(print::AtomUnicode(KSAtomNull), u"");
  const TextPtr text(KSTextNew());
  // The old text is there to show that SetTextFromAtom replaces the contents and does not append
  // to them.
  KSTextSetUnicode(text.get(), u"old", kKSUTF16HostEndian);
  print::SetTextFromAtom(text.get(), KSAtomFromString("Blau"));
  EXPECT_EQ(Utf16Of(text.get()), u"Blau");

  Ref<ValueDict> job = CreateDefaultPrintJobParams();
  PDPageInkRec ink{};
  ink.size = sizeof ink;
  ink.colorantName = KSAtomFromString("Gr\xfcn");
  ink.neutralDensity = 1;
  print::SetCompositeInks(*job, {&ink, 1}, false, false);
  const ValueArray& list = *PrintGetArray(*PrintGetDict(*job, "Color"), "InkList");
  // Checked with an assertion because the next line reads the last item. The spot ink keeps its
  // name twice: "Name" has the atom's bytes unchanged, "UName" the decoded text.
  ASSERT_EQ(list.items.size(), 5u);  // after the four process inks
  const ValueDict& spot = *std::get<Ref<const ValueDict>>(list.items.back());
  EXPECT_EQ(PrintGetUnicode(spot, "UName")->text, u"Gr\u00fcn");
  EXPECT_EQ(PrintGetString(spot, "Name"), "Gr\xfcn");
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

using namespace vexel;

// Each call of SetFontOptions describes the fonts afresh. The threshold of 9 is written only with
// save_vm, the Asian fonts mode gives "false" for 1 and "true" for 2, and options left out of the
// initializer take their defaults.
TEST(PrintOptions, FontDownloadsAndPostScriptEmission) {
  Ref<ValueDict> job = CreateDefaultPrintJobParams();
  print::SetFontOptions(*job, {.save_vm = false, .vm_threshold = 9, .asian_fonts_mode = 1});
  const ValueDict* font = PrintGetDict(*job, "Font");
  EXPECT_EQ(PrintGetString(*font, "DownloadAsianFonts"), "false");
  EXPECT_EQ(PrintGetString(*font, "SubstitutionPolicy"), "UseSubstitute");
  EXPECT_EQ(PrintGetNumber(*PrintGetDict(*font, "DownloadMode"), "VMThreshold", true),
            std::nullopt);
  print::SetFontOptions(*job, {.save_vm = true, .vm_threshold = 9, .asian_fonts_mode = 2});
  // Fetched again after each call, since the setter may put a new dictionary in place of the old
  // one.
  font = PrintGetDict(*job, "Font");
  EXPECT_EQ(PrintGetString(*font, "DownloadAsianFonts"), "true");
  EXPECT_EQ(PrintGetNumber(*PrintGetDict(*font, "DownloadMode"), "VMThreshold"), 9);
  print::SetFontOptions(*job, {.download_none = true, .include_printer_resident = true});
  font = PrintGetDict(*job, "Font");
  // With no downloads "DownloadMode" is a plain string, where the calls before made it a
  // dictionary. The "true" for Asian fonts from the second call is gone as well, so nothing
  // lingers from earlier options.
  EXPECT_EQ(PrintGetString(*font, "DownloadMode"), "None");
  EXPECT_EQ(PrintGetString(*font, "IncludePrinterResident"), "true");
  EXPECT_EQ(PrintGetString(*font, "DownloadAsianFonts", true), std::nullopt);

  // Turning compression off wins at either level. Otherwise level 3 names Flate, and level 2
  // writes no entry.
  const struct {
    int32_t level;
    bool no_compression;
    std::optional<std::string_view> compression;
  } kLevels[] = {{2, false, std::nullopt},
                 {3, false, "CompressionFlate"},
                 {2, true, "CompressionNone"},
                 {3, true, "CompressionNone"}};
  for (const auto& c : kLevels) {
    Ref<ValueDict> ps_job = CreateDefaultPrintJobParams();
    print::SetPostScriptOptions(*ps_job, {.level = c.level, .no_compression = c.no_compression});
    EXPECT_EQ(PrintGetString(*PrintGetDict(*ps_job, "PostScript"), "ImageCompression", true),
              c.compression)
        << c.level << c.no_compression;
  }
  // Each row is an array of one range, as CountRangePages takes a list of them. From 2 to 6 the
  // even indices are 2, 4 and 6, the odd ones 3 and 5; a range given backwards counts the same
  // five pages as forwards; and 3 alone has no even index, so the count is 0.
  const PDPrintPageRange kRanges[][1] = {{{2, 6, kPDPrintEvenIndices}},
                                         {{2, 6, kPDPrintOddIndices}},
                                         {{6, 2, kPDPrintAllPages}},
                                         {{3, 3, kPDPrintEvenIndices}}};
  const int32_t kCounts[] = {3, 2, 5, 0};
  for (size_t i = 0; i < std::size(kRanges); ++i) {
    EXPECT_EQ(print::CountRangePages(kRanges[i]), kCounts[i]) << i;
  }
  // A maximum of 0 means no choice and becomes 150; any other value used here, 600, is written as
  // given.
  print::SetPrintAsBitmap(*job, true, 0);
  EXPECT_EQ(PrintGetNumber(*job, "PrintAsBitmapMaxDPI"), 150);
  print::SetPrintAsBitmap(*job, true, 600);
  EXPECT_EQ(PrintGetNumber(*job, "PrintAsBitmapMaxDPI"), 600);
}

}  // namespace
}  // namespace zolf::test
