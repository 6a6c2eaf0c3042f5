// The print session and its PostScript: the events a caller sees, the document structure and the
// insertion points, what Ghostscript makes of the output, and the dictionaries and streams.
#include <gtest/gtest.h>

#include "color/profile.h"
#include "fontkit/cff_builder.h"
#include "glyphs/face.h"
#include "glyphs/font_set.h"
#include "glyphs/program_font.h"
#include "graphics/print/marks_label.h"
#include "graphics/print/ppd_file.h"
#include "graphics/print/print_color.h"
#include "graphics/print/print_session.h"
#include "graphics/print/ps_cff.h"
#include "graphics/print/ps_color_rendering.h"
#include "graphics/print/ps_writer.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "support/files.h"
#include "support/standard_names.h"
#include "zolf/exception.h"
#include "zolf/stream.h"

namespace zolf::vexel::test {
namespace {

using zolf::test::WithStandardNames;

// Numbers are written as the exact decimal expansion of the double rounds, however they are
// computed: halves, values just off them, negative zeros, large and tiny values.
TEST(PsWriterTest, NumbersRoundAsTheirExactExpansion) {
  // The reference result: to_chars prints the value with a fixed number of decimals, then trailing
  // zeros, a bare point and the sign of a zero are dropped. For example -0.0004 at three decimals
  // goes from "-0.000" through "-0" to "0".
  const auto expected = [](double value, int decimals) {
    char buffer[64];
    char* end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals)
            .ptr;
    std::string text(buffer, end);
    // Zeros may be stripped only behind a decimal point; without this test 1e9 at no decimals
    // would shrink to "1".
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? std::string("0") : text;
  };
  std::vector<double> values = {0,      -0.0,     0.5,       1.5,       2.5,      0.0005,
                                0.0115, 0.0125,   -0.0004,   -0.0006,   123.4565, 1e9,
                                -1e9,   99999.99, 0.1 + 0.2, 2147.4836, 1e-7,     -3.0000004};
  // The generator starts from a fixed state, so a failing value comes up again on the next run.
  uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The upper 53 bits divided by 2^53 give a number from 0 up to but not including 1, with no
    // rounding in the conversion to double. The exponent below runs from -6 to 7, so the
    // magnitudes stay under 5e6.
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    const int exponent = static_cast<int>((state >> 3) % 14) - 6;
    values.push_back((unit - 0.5) * std::pow(10.0, exponent));
    // Values that a product puts next to a half.
    values.push_back(std::round(unit * 1e6) / 1e3 + 0.0005);
  }
  for (const double value : values) {
    for (int decimals = 0; decimals <= 5; ++decimals) {
      // A new writer for each number keeps its text down to that number and the space that Number
      // puts behind it.
      PsWriter w;
      w.Number(value, decimals);
      ASSERT_EQ(std::string(w.text()), expected(value, decimals) + " ") << value << " " << decimals;
    }
  }
}

// A square glyph, so that text has an outline to download.
class SquareGlyphs final : public GlyphSource {
 public:
  // The glyph number is ignored: the outline is one unit square from the origin, and the run's
  // matrix gives it its size in points.
  void AppendOutline(uint32_t, Path& path) const override { path.AddRectangle(0, 0, 1, 1); }
};

// Type 3 glyphs: 7 a stencil square that the text's paint fills, 8 a square that paints itself
// blue, in a glyph space of a thousand units.
class ProcedureGlyphs final : public GlyphSource {
 public:
  // These glyphs have no outline to offer. HasProcedures tells the print code to ask Procedure for
  // drawn content instead.
  void AppendOutline(uint32_t, Path&) const override {}
  bool HasProcedures() const override { return true; }
  // Returns the glyph's content with a flag that is true for the stencil. Glyph 7 leaves its paint
  // unset and glyph 8 sets blue, so the two show whether the text's paint is applied where it
  // belongs and kept out where it does not.
  GlyphProcedure Procedure(uint32_t glyph) const override {
    auto content = MakeRef<Group>();
    Leaf square;
    square.shape = Shape::Rectangle({0, 0, 1000, 1000});
    if (glyph == 8) square.paint = Paint::Rgb(0, 0, 1);
    content->Append(std::move(square));
    content->Finalize();
    return {content, glyph == 7};
  }
};

// The last page of PostScript as Ghostscript draws it at 72 dpi on a sheet of width x height
// points; pixels count from the top left.
class GhostscriptSheet {
 public:
  // At 72 dpi a point is one pixel, and the fixed media size holds the picture to width x height
  // whatever page size the document asks for. Error output is joined to the normal output, so that
  // a failure prints Ghostscript's own message. A constructor cannot use ASSERT, so callers check
  // ok() before they read pixels.
  GhostscriptSheet(const std::string& text, int width, int height)
      : width_(width), height_(height) {
    zolf::test::WriteFile(folder_ / "out.ps", text);
    const auto drawn = zolf::test::RunCommand(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
        std::to_string(width) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(height) + " -o " +
        folder_ / "p.ppm " + folder_ / "out.ps 2>&1");
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    picture_ = zolf::test::ReadFile(folder_ / "p.ppm");
  }
  // The comparison is strict because a header stands before the pixels. If it fails, the offset in
  // Pixel would start from a negative number wrapped to a huge one.
  bool ok() const { return picture_.size() > size_t(width_) * size_t(height_) * 3; }
  // Counts back from the end of the file, so the length of the header does not matter. On a 200 x
  // 100 sheet the pixels are the last 60000 bytes, and (100, 50) starts 30300 bytes into them. The
  // caller keeps x and y inside the sheet.
  std::tuple<int, int, int> Pixel(int x, int y) const {
    const size_t at = picture_.size() - size_t(width_) * size_t(height_) * 3 +
                      (size_t(y) * size_t(width_) + size_t(x)) * 3;
    return {uint8_t(picture_[at]), uint8_t(picture_[at + 1]), uint8_t(picture_[at + 2])};
  }
  // The text that Ghostscript reads from the PostScript.
  std::string Words() const {
    // This is a second run of Ghostscript over the same out.ps, with a device that writes the text
    // to standard output.
    return zolf::test::RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -o - " +
                                  folder_ / "out.ps")
        .output;
  }

 private:
  // The folder is a member because Words still needs out.ps after the constructor has finished.
  zolf::test::TempFolder folder_;
  int width_;
  int height_;
  std::string picture_;
};

// The glyphs of a font program, as drawing gives them.
class ProgramGlyphs final : public GlyphSource {
 public:
  explicit ProgramGlyphs(Ref<GXFontDict> font) : font_(std::move(font)) {}
  void AppendOutline(uint32_t glyph, Path& path) const override {
    AppendGlyphOutline(*font_, glyph, path);
  }
  // Hands over the font itself beside its outlines, which the two other glyph sources here do not
  // do. The tests of downloaded programs depend on it.
  const GXFontDict* font() const override { return font_.get(); }

 private:
  Ref<GXFontDict> font_;
};

// A gray JPEG 2000 image that gives its rows at the grid it is asked for, and notes that grid.
class JpxImage final : public ImageProducer {
 public:
  class Rows final : public ImageRows {
   public:
    Rows(int width, int height) : ImageRows(width, height), row_(size_t(width)) {}
    // One buffer of zeros serves as any row, which is black in DeviceGray. The test looks at the
    // size of the grid and not at the pixels.
    const uint8_t* Row(int) override { return row_.data(); }

   private:
    std::vector<uint8_t> row_;
  };
  // Notes the requested grid before giving rows of just that size. Open is const, which is why the
  // field that takes the note is mutable.
  Ref<ImageRows> Open(const ImageRequest& request) const override {
    asked = {request.width, request.height};
    return MakeRef<Rows>(request.width, request.height);
  }
  // Claims JPEG 2000 data through the filter's name but supplies no bytes. That is enough here,
  // since the test expects the print code to take rows from Open and not to pass the data on.
  std::optional<EncodedImage> Encoded() const override {
    Ref<ValueDict> parameters = MakeRef<ValueDict>();
    Ref<ValueArray> filters = MakeRef<ValueArray>();
    filters->items.push_back(Name{"JPXDecode"});
    parameters->Set("Filter", Ref<const ValueArray>(filters));
    return EncodedImage{parameters, Bytes(), false};
  }
  // Width and height of the latest request; a further Open overwrites them.
  mutable std::pair<int, int> asked;
};

// One call of the insertion procedure: the code of the place in the document, and 0 at the start
// of that place or 1 at its end.
struct Insertion {
  int32_t point, end;
};

// The procedure is a plain function, so what it sees is kept here and reached through its client
// data pointer.
struct Recorder {
  std::vector<Insertion> seen;
};

// The insertion procedure that Job registers. It travels through a void pointer, so the compiler
// does not check that its parameters are those the session calls it with; a change on either side
// must be made on both.
bool RecordAndWrite(int32_t point, void*, int32_t end, PrintStream* text, PrintStream*,
                    void* client) {
  static_cast<Recorder*>(client)->seen.push_back({point, end});
  // Writes at one place only, the start of the page setup, and reports true just there. Elsewhere
  // it leaves the stream alone and returns false.
  if (point != kPrintInsertPageSetup || end != 0) return false;
  const std::string_view line = "% from a client\n";
  text->Write(AsBytes(line));
  return true;
}

// A job dictionary with everything it points to: the stream in memory that takes the PostScript,
// and the recorder for insertion calls. The dictionary holds the address of recorder, so a Job has
// to stay where it was built until its session is done.
struct Job {
  Ref<MemoryPrintStream> output = MakeRef<MemoryPrintStream>();
  Ref<ValueDict> dict = CreateDefaultPrintJobParams();
  Recorder recorder;

  // Starts from the factory defaults and adds the language level, the page count, the insertion
  // procedure and the export stream. The PostScript and LogicalPages dictionaries are dereferenced
  // unchecked, so the defaults must contain them.
  Job(int pages, bool eps = false, int level = 3) {
    ValueDict& postscript = *PrintGetDict(*dict, "PostScript");
    PrintPutNumber(postscript, "PSLevel", level);
    PrintPutNumber(*PrintGetDict(*dict, "LogicalPages"), "PageCount", pages);
    Ref<ValueDict> entry = NewPrintDict();
    PrintPutPointer(*entry, "Proc", reinterpret_cast<void*>(&RecordAndWrite), nullptr);
    PrintPutPointer(*entry, "ClientData", &recorder, nullptr);
    PrintGetArray(postscript, "InsertProcs")->items.push_back(Ref<const ValueDict>(entry));
    SetPrintExport(*dict, eps, true, output);
  }
  // A copy of what has been written so far; it is complete once RunJob has returned.
  std::string text() const { return std::string(AsChars(output->bytes())); }
};

// Runs a job to its end, drawing `draw` on each sheet of 200 x 100 points.
std::vector<std::string> RunJob(Job& job, const std::function<void(PrintPort&)>& draw,
                                const std::function<void(ValueDict&)>& describe_page = {}) {
  // The session is driven by pulling events until it returns none. BeginPage is answered with the
  // page's parameters before the next event is asked for, and DrawPage carries the port to draw
  // on. The identifiers come back in order, so a test can check the sequence as well as the
  // output.
  std::vector<std::string> events;
  Ref<PrintSession> session = PrintSession::New();
  session->BeginPrint(job.dict, std::nullopt);
  while (Ref<const ValueDict> event = session->GetNextPrintEvent()) {
    events.emplace_back(*PrintGetString(*event, "eventID"));
    if (events.back() == "BeginPage") {
      Ref<ValueDict> page = CreateDefaultPrintPageParams();
      ValueDict& media = PrintEnsureDict(*page, "Media");
      PrintPutNumber(media, "Width", 200);
      PrintPutNumber(media, "Height", 100);
      // Runs after the media size is set and before the session sees the page, so a test can add
      // to the description or override it.
      if (describe_page) describe_page(*page);
      session->SetPrintPageParams(page);
    } else if (events.back() == "DrawPage") {
      draw(*static_cast<PrintPort*>(PrintGetPointer(*event, "targetPort")));
    }
  }
  return events;
}

// 100 x 50 points in the middle of the 200 x 100 sheet. It looks the same with y up or down, so
// pixel (100, 50) is red in either case.
Leaf RedRectangle() {
  Leaf leaf;
  leaf.shape = Shape::Rectangle({50, 25, 150, 75});
  leaf.paint = Paint::Rgb(1, 0, 0);
  return leaf;
}

// Two black squares of 20 points, at x from 10 to 30 and from 40 to 60, both standing 10 points
// above the bottom edge. In the picture that is rows 70 to 90, where the tests probe (20, 80).
Leaf SquareText() {
  TextRun run;
  // One source for each font, as drawing keeps it.
  static const Ref<const GlyphSource> source = MakeRef<SquareGlyphs>();
  run.source = source;
  run.matrix = Matrix::Scale(20, 20);
  run.glyphs = {{7, 10, 10}, {8, 40, 10}};
  // Both squares look alike, so the words "AB" in the output can come only from these characters.
  // The counts say how many of them belong to each glyph.
  run.unicode = {u'A', u'B'};
  run.unicode_counts = {1, 1};
  Leaf leaf;
  leaf.shape = Shape::Text(run);
  leaf.paint = Paint::Gray(0);
  return leaf;
}

// The search goes on one character after each match, so overlapping matches count separately.
size_t Count(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(PrintSession, SendsTheEventsOfEachSheetAndWritesTheDocumentStructure) {
  Job job(2);
  const std::vector<std::string> events =
      RunJob(job, [](PrintPort& port) { port.Draw(RedRectangle()); });
  const std::vector<std::string> sheet = {"BeginPage", "DrawPage", "EndPhysicalPage", "EndPage"};
  std::vector<std::string> wanted = sheet;
  // Both sheets must bring the same four events in the same order, and EndPrinting comes once
  // after them.
  wanted.insert(wanted.end(), sheet.begin(), sheet.end());
  wanted.push_back("EndPrinting");
  EXPECT_EQ(events, wanted);

  const std::string text = job.text();
  // Searching backwards from position 0 can match at the very start only, so this tests that the
  // text begins with the line.
  EXPECT_EQ(text.rfind(WithStandardNames("{dsc}\n"), 0), 0u);
  std::string_view order[] = {
      "%%LanguageLevel: 3", "%%EndComments",   "%%BeginProlog",  "%%EndProlog",
      "%%BeginSetup",       "%%EndSetup",      "%%Page: 1 1",    "%%PageBoundingBox: 0 0 200 100",
      "%%BeginPageSetup",   "% from a client", "%%EndPageSetup", "showpage",
      "%%PageTrailer",      "%%Page: 2 2",     "%%Trailer",      "%%EOF"};
  // Each search starts where the previous line was found, so a line that exists but stands too
  // early fails as well as a missing one.
  size_t at = 0;
  for (std::string_view line : order) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  // Every point is announced at its start and end, as the procedures' codes say.
  const auto& seen = job.recorder.seen;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().point, kPrintInsertEndComments);
  EXPECT_EQ(seen.back().point, kPrintInsertTrailer);
  EXPECT_EQ(seen.back().end, 1);
  // Four calls are two sheets times a start and an end.
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](Insertion i) { return i.point == kPrintInsertPageSetup; }),
            4);
}

TEST(PrintSession, GhostscriptDrawsWhatItWrites) {
  for (const int level : {2, 3}) {
    Job job(2, false, level);
    // The same drawing goes on both pages, so a font sent again for the second page would raise
    // the count below to 2.
    RunJob(job, [](PrintPort& port) {
      port.Draw(RedRectangle());
      port.Draw(SquareText());
    });
    const std::string text = job.text();
    // The font goes out once for the document, before the first page that shows it.
    EXPECT_EQ(Count(text, "%%BeginResource: font"), 1u);
    // Position decides here: a font defined after the first page has begun to need it, or inside
    // the second page, would not serve both.
    EXPECT_LT(text.find("%%BeginResource: font"), text.find("%%Page: 2 2"));

    const GhostscriptSheet sheet(text, 200, 100);
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(sheet.Pixel(100, 50), std::tuple(255, 0, 0)) << "level " << level;
    EXPECT_EQ(sheet.Pixel(20, 80), std::tuple(0, 0, 0)) << "the glyph, level " << level;
    EXPECT_EQ(sheet.Pixel(5, 5), std::tuple(255, 255, 255));
    // The glyphs are numbers 7 and 8 of a source without names, so the letters can be read back
    // only if the job's text travels with the font.
    EXPECT_NE(sheet.Words().find("AB"), std::string::npos) << sheet.Words();
  }
}

TEST(PrintSession, DownloadsType3GlyphsAsAFontThatKeepsTheirColoursAndText) {
  Job job(1);
  RunJob(job, [](PrintPort& port) {
    TextRun run;
    run.source = MakeRef<ProcedureGlyphs>();
    // The glyph space has 1000 units, so 0.02 makes squares of 20 points, at x from 10, 40 and 70.
    // The stencil is shown twice to see that its procedure is not written twice.
    run.matrix = Matrix::Scale(0.02, 0.02);
    run.glyphs = {{7, 10, 10}, {8, 40, 10}, {7, 70, 10}};
    run.unicode = {u'X', u'Y', u'X'};
    run.unicode_counts = {1, 1, 1};
    Leaf leaf;
    leaf.shape = Shape::Text(run);
    leaf.paint = Paint::Rgb(1, 0, 0);
    port.Draw(leaf);
  });
  const std::string text = job.text();
  EXPECT_EQ(Count(text, "/FontType 3"), 1u);
  // Each glyph's procedure once, however often it is shown.
  EXPECT_EQ(Count(text, "setcharwidth\n"), 2u);

  const GhostscriptSheet sheet(text, 200, 100);
  ASSERT_TRUE(sheet.ok());
  const auto pixel = [&](int x, int y) { return sheet.Pixel(x, y); };
  EXPECT_EQ(pixel(20, 80), std::tuple(255, 0, 0)) << "the stencil takes the text's colour";
  EXPECT_EQ(pixel(50, 80), std::tuple(0, 0, 255)) << "the coloured glyph keeps its own";
  EXPECT_EQ(pixel(80, 80), std::tuple(255, 0, 0));
  // Column 35 lies in the gap between the first square, which ends at 30, and the second, which
  // starts at 40.
  EXPECT_EQ(pixel(35, 80), std::tuple(255, 255, 255));

  EXPECT_NE(sheet.Words().find("XYX"), std::string::npos) << sheet.Words();
}

// Prints "HI" from a font program at language levels 2 and 3 and checks both the PostScript and
// the drawn result. The face is used to find glyph numbers by name, so it must hold the same
// program as the source; cff tells which form of download to expect.
void DrawsProgramAtBothLevels(const Ref<const GlyphSource>& source, const Face& face, bool cff) {
  for (const int level : {2, 3}) {
    Job job(1, false, level);
    RunJob(job, [&](PrintPort& port) {
      TextRun run;
      run.source = source;
      run.matrix = Matrix::Scale(40, -40);  // outlines have y down
      // The baseline is 60 points up on a sheet 100 points high, which is row 40 of the picture.
      // The letters are 40 points to the em and stand above that row.
      run.glyphs = {{face.GlyphOfName("H"), 10, 60}, {face.GlyphOfName("I"), 50, 60}};
      run.unicode = {u'H', u'I'};
      run.unicode_counts = {1, 1};
      Leaf leaf;
      leaf.shape = Shape::Text(run);
      leaf.paint = Paint::Gray(0);
      port.Draw(leaf);
    });
    const std::string text = job.text();
    // A CFF program is renamed, so that the printer's font of that name stays as it is; the
    // glyphs are found under names of their text.
    EXPECT_EQ(Count(text, "%%BeginResource: FontSet"), cff && level == 3 ? 1u : 0u) << level;
    // The leading slash makes this a search for the name as PostScript would define or look it up.
    // The program's own name must not appear in that form at either level.
    if (cff) {
      EXPECT_EQ(text.find("/NimbusSans-Regular"), std::string::npos);
    }
    // A CFF program at level 2 goes out without a FontSet, so no name alias is asked for there.
    // The drawing and the extracted words below are still checked.
    if (!cff || level == 3) {
      EXPECT_NE(text.find("/uni0048 1 index /H "), std::string::npos) << level;
    }

    const GhostscriptSheet sheet(text, 200, 100);
    ASSERT_TRUE(sheet.ok());
    // The mean of the three channels. The limits of 64 and 192 leave room for a glyph edge that
    // falls a little differently.
    const auto gray = [&](int x, int y) {
      const auto [r, g, b] = sheet.Pixel(x, y);
      return (r + g + b) / 3;
    };
    // The stems of H and I, the counter of H.
    EXPECT_LT(gray(14, 27), 64) << level;
    EXPECT_LT(gray(55, 27), 64) << level;
    // Row 20 is half an em above the baseline, higher than the crossbar of the H, so a point
    // between its stems must be white.
    EXPECT_GT(gray(24, 20), 192) << level;
    EXPECT_NE(sheet.Words().find("HI"), std::string::npos) << sheet.Words();
  }
}

TEST(PrintSession, DownloadsType1AndCffProgramsAsTheyAre) {
  struct Case {
    const char* path;
    ProgramFormat format;
  };
  for (const Case& given :
       {Case{"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", ProgramFormat::kCFF},
        Case{"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", ProgramFormat::kType1}}) {
    const std::string program = zolf::test::ReadFile(given.path);
    Ref<Face> face = Face::FromBytes(Bytes(AsBytes(program)));
    ASSERT_TRUE(face) << given.path;
    // Makes sure that the file really is in the format this case stands for; otherwise the
    // expectations passed on below would belong to another kind of program.
    ASSERT_EQ(face->info().format, given.format);
    const Ref<const GlyphSource> source =
        MakeRef<ProgramGlyphs>(NewFont(face, "NimbusSans-Regular"));
    const bool cff = given.format == ProgramFormat::kCFF;
    DrawsProgramAtBothLevels(source, *face, cff);
  }
}

// A CID-keyed CFF program of blocks: CID 500 fills the lower half of the em, CID 7 the upper.
std::string CidKeyedBlocks() {
  // Builds a three-glyph program: an empty glyph 0 and two bars 1000 units wide and 500 high. The
  // CIDs differ from the glyph numbers and run against their order, 500 for glyph 1 and 7 for
  // glyph 2, so confusing the two shows up.
  zolf::test::TestCff cff;
  cff.name = "CidSquares";
  cff.strings = {format_names::kRegistry, "Identity"};
  // In CFF the numbers 0 to 390 name standard strings, so 391 and 392 are the first and second
  // entry of the string list just above.
  cff.top = "391 392 0 ROS 600 CIDCount";
  cff.charstrings = {"endchar", "0 0 rmoveto 1000 0 rlineto 0 500 rlineto -1000 0 rlineto endchar",
                     "0 500 rmoveto 1000 0 rlineto 0 500 rlineto -1000 0 rlineto endchar"};
  // A charset of format 0: the format byte, then two bytes for each glyph after glyph 0, 0x01F4 =
  // 500 and 7. The length is given because the literal contains zero bytes.
  cff.charset = std::string("\0\x01\xf4\0\x07", 5);
  cff.fd_dicts = {""};
  // Format 0 again, followed by one dictionary index for each of the three glyphs; they all use
  // dictionary 0.
  cff.fdselect = std::string(4, '\0');
  return cff.Build();
}

TEST(PrintSession, DownloadsCidKeyedProgramsAsCompositeFonts) {
  struct Case {
    const char* what;
    std::string program;
    uint32_t lower, upper;  // glyphs in the lower and upper half of the em
  };
  const std::string truetype =
      zolf::test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  Ref<Face> dejavu = Face::FromBytes(Bytes(AsBytes(truetype)));
  ASSERT_TRUE(dejavu);
  // The lower and the upper half block.
  const uint32_t lower = dejavu->GlyphOfCode(CharMap::kUnicode, 0x2584);
  const uint32_t upper = dejavu->GlyphOfCode(CharMap::kUnicode, 0x2580);
  // A bare CID-keyed program knows its glyphs by CID.
  for (const Case& given :
       {Case{"CFF", CidKeyedBlocks(), 500, 7}, Case{"TrueType", truetype, lower, upper}}) {
    Ref<Face> face = Face::FromBytes(Bytes(AsBytes(given.program)));
    ASSERT_TRUE(face) << given.what;
    Ref<GXFontDict> font = NewFont(face, "Squares");
    // Marks the font as CID-keyed whatever its program is, so that the TrueType file too is
    // printed as a composite font.
    font->SetValue(kFontValueCIDKeyed, 1);
    const Ref<const GlyphSource> source = MakeRef<ProgramGlyphs>(font);
    for (const int level : {2, 3}) {
      Job job(2, false, level);
      // Lives outside the drawing function and is captured by reference, so it counts the sheets
      // across calls.
      int page = 0;
      RunJob(job, [&](PrintPort& port) {
        TextRun run;
        run.source = source;
        run.matrix = Matrix::Scale(40, -40);
        // The second page shows a glyph that the first did not, and gives its text then.
        run.glyphs = {{given.lower, 10, 60}};
        // The character has nothing to do with the shape of the glyph, so finding it in the output
        // proves that the text given here was used. The second page adds a glyph and its "Z",
        // which the font has to take up after the first page has already used it.
        run.unicode = {u'\u4E00'};
        if (++page == 2) {
          run.glyphs.push_back({given.upper, 100, 60});
          run.unicode.push_back(u'Z');
        }
        run.unicode_counts.assign(run.glyphs.size(), 1);
        Leaf leaf;
        leaf.shape = Shape::Text(run);
        leaf.paint = Paint::Gray(0);
        port.Draw(leaf);
      });
      const std::string text = job.text();
      const std::string where = std::string(given.what) + " level " + std::to_string(level);
      // Composite fonts built this way are expected at level 3. At level 2 the job must do without
      // them, yet give the same picture and the same words.
      EXPECT_EQ(Count(text, "composefont"), level == 3 ? 1u : 0u) << where;
      if (level == 3) {
        EXPECT_EQ(Count(text, "%%BeginResource: CMap"), 1u) << where;
        // The trailer lists what the document supplies, each under its own type.
        EXPECT_EQ(Count(text, "\n%%+ CMap ZolfIdentity-H\n"), 1u) << where;
        EXPECT_EQ(Count(text, "\n%%+ font ZF0_0\n"), 1u) << where;
        // CIDFontType 2 is the kind with TrueType outlines, so it belongs to one of the two
        // programs and not to the CFF one.
        EXPECT_EQ(Count(text, "/CIDFontType 2"), given.program == truetype ? 1u : 0u) << where;
      }

      // Ghostscript keeps the last page, which shows both glyphs.
      const GhostscriptSheet sheet(text, 200, 100);
      ASSERT_TRUE(sheet.ok()) << where;
      const auto gray = [&](int x, int y) {
        const auto [r, g, b] = sheet.Pixel(x, y);
        return (r + g + b) / 3;
      };
      // The baseline is at row 40: the lower glyph inks below row 30, the upper one above it.
      EXPECT_LT(gray(30, 36), 64) << where;
      EXPECT_LT(gray(120, 15), 64) << where;
      EXPECT_GT(gray(120, 36), 192) << where;
      const std::string words = sheet.Words();
      // The three bytes are U+4E00 in UTF-8.
      EXPECT_NE(words.find("\xE4\xB8\x80"), std::string::npos) << where << ": " << words;
      EXPECT_NE(words.find("Z"), std::string::npos) << where << ": " << words;
    }
  }
}

TEST(PsCff, GivesTheCidOfEachGlyphOfACidKeyedProgram) {
  const std::string blocks = CidKeyedBlocks();
  const auto program = AsBytes(std::string_view(blocks));
  // The last argument says whether the caller expects a CID-keyed program. Here it is false while
  // the program is CID-keyed, so nothing may come back.
  EXPECT_FALSE(MakeCffProgram(program, 1, false)) << "not a font of named glyphs";
  std::optional<CffProgram> made = MakeCffProgram(program, 1, true);
  ASSERT_TRUE(made);
  // The list is indexed by glyph number: glyph 0 has CID 0, glyph 1 has 500 and glyph 2 has 7.
  EXPECT_EQ(made->cids, (Vector<uint16_t>{0, 500, 7}));
  // The new name has ten characters, as many as "CidSquares". It can therefore be written over the
  // old one without moving any data, and the size stays the same.
  EXPECT_EQ(made->name, "ZC1xxxxxxx");
  EXPECT_EQ(made->data.size(), blocks.size());
  // Ranges of CIDs (charset formats 1 and 2), and a charset that the program does not hold.
  std::string ranged = blocks;
  const size_t at = blocks.find(std::string("\0\x01\xf4\0\x07", 5));
  // Format 1 gives ranges: first CID 9 with one more after it, so 9 and 10. That takes four bytes,
  // and the fifth is filler that keeps the length, so offsets elsewhere in the program stay right.
  ranged.replace(at, 5, std::string("\x01\0\x09\x01", 4) + '\x07');
  made = MakeCffProgram(AsBytes(std::string_view(ranged)), 1, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->cids, (Vector<uint16_t>{0, 9, 10}));
  // Format 2 differs in a two-byte count, so the same range fills the five bytes exactly.
  ranged.replace(at, 5, std::string("\x02\0\x09\0\x01", 5));
  made = MakeCffProgram(AsBytes(std::string_view(ranged)), 1, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->cids, (Vector<uint16_t>{0, 9, 10}));
  // CFF defines the charset formats 0, 1 and 2, so a table that starts with 5 cannot be read and
  // the whole program has to be refused.
  ranged.replace(at, 5, std::string("\x05\0\x09\0\x01", 5));
  EXPECT_FALSE(MakeCffProgram(AsBytes(std::string_view(ranged)), 1, true));
}

TEST(PrintSession, KeepsSpotColoursUnlessTheJobSendsThemToProcess) {
  // With exponent 1 the tint runs straight from white to (1, 0.8, 0). Full tint gives 255, 204, 0;
  // half tint gives (1, 0.9, 0.5), which is about 229 and 128 in bytes.
  const Ref<const ColorSpace> gold = ColorSpace::Separation(
      "Gold", ColorSpace::DeviceRgb(),
      Function::Make({{0, 1}}, {}, ExponentialDefinition{{1, 1, 1}, {1, 0.8f, 0}, 1}));
  ASSERT_TRUE(gold);
  for (const bool to_process : {false, true}) {
    Job job(1);
    if (to_process) PrintPutNumber(*PrintGetDict(*job.dict, "Color"), "SpotsToProcess", 1);
    RunJob(job, [&](PrintPort& port) {
      for (const float tint : {1.0f, 0.5f}) {
        Leaf leaf;
        // Full tint fills the left part of the sheet, x from 20 to 80, and half tint the right
        // part, from 120 to 180.
        leaf.shape = Shape::Rectangle({tint == 1 ? 20.0 : 120.0, 20, tint == 1 ? 80.0 : 180.0, 80});
        const float color[] = {tint};
        leaf.paint = Paint::Constant(gold, color);
        port.Draw(leaf);
      }
    });
    const std::string text = job.text();
    // The space is defined once on the page, and each tint is set in it.
    EXPECT_EQ(Count(text, "[/Separation (Gold) cvn /DeviceRGB"), to_process ? 0u : 1u);
    // The number must reach the printer as a tint. When spots are sent to process colours neither
    // the space nor the tint may appear.
    EXPECT_EQ(Count(text, "setcolorspace 0.5 setcolor"), to_process ? 0u : 1u);

    // Both settings have to look the same here, because Ghostscript shows the spot colour through
    // its RGB alternate.
    const GhostscriptSheet sheet(text, 200, 100);
    ASSERT_TRUE(sheet.ok());
    const auto pixel = [&](int x, int y) { return sheet.Pixel(x, y); };
    EXPECT_EQ(pixel(50, 50), std::tuple(255, 204, 0)) << to_process;
    const auto [r, g, b] = pixel(150, 50);
    EXPECT_EQ(r, 255);
    EXPECT_NEAR(g, 229, 2);
    EXPECT_NEAR(b, 128, 2);
  }
}

TEST(PrintSession, KeepsDeviceNColoursFromLevel3) {
  // (a, b) is (1 - a, 1 - b, 0) in RGB.
  const std::optional<CalculatorProgram> program =
      CalculatorProgram::Parse("{exch 1 exch sub exch 1 exch sub 0}");
  ASSERT_TRUE(program);
  const Ref<const ColorSpace> inks =
      ColorSpace::DeviceN({"Gold", "Silver"}, ColorSpace::DeviceRgb(),
                          Function::Make({{0, 1}, {0, 1}}, {{0, 1}, {0, 1}, {0, 1}}, *program));
  ASSERT_TRUE(inks);
  struct Case {
    int level;
    bool to_process;
    // How often the DeviceN space is expected in the text. Two different colours are used, so the
    // answer is 2 where the space is kept and 0 where the inks are turned into process colours.
    size_t spaces;
  };
  // Either reason alone is enough to lose the space: a language level below 3, or a job that sends
  // its spots to process.
  for (const Case& given : {Case{3, false, 2}, Case{2, false, 0}, Case{3, true, 0}}) {
    Job job(1, false, given.level);
    if (given.to_process) PrintPutNumber(*PrintGetDict(*job.dict, "Color"), "SpotsToProcess", 1);
    RunJob(job, [&](PrintPort& port) {
      // The third colour repeats the first, which shows that an earlier space is used again
      // instead of being written a third time.
      const float colors[][2] = {{1, 0}, {0.2f, 0.6f}, {1, 0}};
      for (int i = 0; i < 3; ++i) {
        Leaf leaf;
        leaf.shape = Shape::Rectangle({20.0 + 60 * i, 20, 60.0 + 60 * i, 80});
        leaf.paint = Paint::Constant(inks, colors[i]);
        port.Draw(leaf);
      }
    });
    const std::string text = job.text();
    const std::string where = "level " + std::to_string(given.level);
    // A space for each colour, however often it is set.
    EXPECT_EQ(Count(text, "[/DeviceN [(Gold) cvn (Silver) cvn ] /DeviceRGB"), given.spaces)
        << where;
    // The middle colour is set once where the spaces are kept, which is half of 2, and not at all
    // otherwise.
    EXPECT_EQ(Count(text, "0.2 0.6 setcolor"), given.spaces / 2) << where;

    const GhostscriptSheet sheet(text, 200, 100);
    ASSERT_TRUE(sheet.ok());
    // (1, 0) becomes (0, 1, 0), pure green, and (0.2, 0.6) becomes (0.8, 0.4, 0), or 204, 102, 0.
    // This must hold however the colours were sent.
    EXPECT_EQ(sheet.Pixel(40, 50), std::tuple(0, 255, 0)) << where;
    EXPECT_EQ(sheet.Pixel(100, 50), std::tuple(204, 102, 0)) << where;
    EXPECT_EQ(sheet.Pixel(160, 50), std::tuple(0, 255, 0)) << where;
  }
}

TEST(PrintSession, DecodesJpeg2000ImagesWithinTheirResolutionBound) {
  // 1000 x 500 pixels over 100 x 50 points: 720 pixels per inch.
  for (const double bound : {0.0, 144.0, 1440.0}) {
    Job job(1);
    // A bound of 0 leaves the job's default in place, so that case tests printing without a bound
    // set here.
    if (bound) PrintPutNumber(*PrintGetDict(*job.dict, "PostScript"), "JPEG2000MaxDPI", bound);
    // A producer for each bound, so that the grid noted by an earlier case cannot satisfy this
    // one.
    const Ref<JpxImage> producer = MakeRef<JpxImage>();
    RunJob(job, [&](PrintPort& port) {
      ImageInfo info;
      info.width = 1000;
      info.height = 500;
      info.color_space = ColorSpace::DeviceGray();
      // The matrix lays the image over 100 x 50 points with its corner at (10, 10).
      port.Draw(Leaf::ForImage(Image::FromProducer(info, producer), {100, 0, 0, 50, 10, 10}));
    });
    // 144 per inch is 2 pixels per point, so 100 x 50 points need 200 x 100. The bound of 1440 is
    // above the image's 720 and must not enlarge it.
    const std::pair<int, int> wanted = bound == 144 ? std::pair(200, 100) : std::pair(1000, 500);
    EXPECT_EQ(producer->asked, wanted) << bound;
    EXPECT_NE(job.text().find("/Width " + std::to_string(wanted.first) + " "), std::string::npos);
  }
}

TEST(PrintSession, DrawsPrinterMarksInAMarginAroundThePage) {
  Job job(1);
  ValueDict& marks = *PrintGetDict(*job.dict, "PageMarks");
  for (const char* mark : {"Crop", "Registration"}) {
    // The entry for a mark is created if the defaults lack it, while the PageMarks dictionary
    // itself must already exist.
    PrintPutNumber(PrintEnsureDict(marks, mark), "Enabled", 1);
  }
  PrintPutNumber(marks, "PrinterMarkLineWidth", 1);
  RunJob(
      job, [](PrintPort& port) { port.Draw(RedRectangle()); },
      [](ValueDict& page) {
        // Trimmed 20 points in from the sides, 10 from the top and bottom.
        PrintPutDict(page, "PageRect", NewPrintRect({20, 10, 180, 90}));
      });
  const std::string text = job.text();
  // A margin of 36 points on every side.
  EXPECT_NE(text.find("%%PageBoundingBox: 0 0 272 172\n"), std::string::npos);

  // 200 x 100 points with 36 added on each side are 272 x 172. The sheet has to be read at that
  // size for the pixel positions to be right.
  const GhostscriptSheet sheet(text, 272, 172);
  ASSERT_TRUE(sheet.ok());
  // Gray of a point of the sheet, y up.
  const auto gray = [&](int x, int y) {
    // The picture counts rows from the top, so y = 0 is row 171, the last of 172.
    const auto [r, g, b] = sheet.Pixel(x, 171 - y);
    return (r + g + b) / 3;
  };
  // The page's middle moves from (100, 50) to (136, 86), and pure red averages to 85.
  EXPECT_EQ(gray(136, 86), (255 + 0 + 0) / 3) << "the page, moved into the margin";
  EXPECT_EQ(gray(20, 86), 255) << "nothing of the page outside it";
  // The trim's lower left corner is at (56, 46): its crop marks keep 9 points from it.
  EXPECT_LT(gray(56, 30), 100) << "the vertical crop mark below the corner";
  EXPECT_LT(gray(40, 46), 100) << "the horizontal crop mark left of the corner";
  EXPECT_EQ(gray(56, 40), 255) << "the gap between the corner and its mark";
  // A registration target on the middle of the left side.
  EXPECT_LT(gray(35, 86), 100);
}

// The page information goes out in the job's marks font, downloaded as any other, and in the
// printer's Helvetica when the job gives none.
TEST(PrintSession, WritesThePageInformationInTheMarksFont) {
  const Ref<GXFontDict> font = MakeRef<GXFontSet>()->FindStandardFont(StandardFont::kHelvetica);
  ASSERT_TRUE(font);
  for (const bool given : {true, false}) {
    Job job(1);
    ValueDict& marks = *PrintGetDict(*job.dict, "PageMarks");
    PrintPutNumber(PrintEnsureDict(marks, "PageInfo"), "Enabled", 1);
    // The dictionary gets a bare pointer with no release function, so the reference in font is
    // what the test relies on to keep the font alive through the job.
    if (given) PrintPutPointer(marks, "MarksFont", font.get(), nullptr);
    RunJob(
        job, [](PrintPort& port) { port.Draw(RedRectangle()); },
        [](ValueDict& page) { PrintPutString(page, "PageLabel", "7"); });
    const std::string text = job.text();
    // The two checks go together: a given font is downloaded and Helvetica is not looked up, and
    // without one it is the other way round.
    EXPECT_EQ(text.find("/Helvetica findfont") == std::string::npos, given);
    EXPECT_EQ(text.find("%%BeginResource: font") != std::string::npos, given);
    const GhostscriptSheet sheet(text, 272, 172);
    ASSERT_TRUE(sheet.ok());
    // "Page 7" stands below the page, from 20 points right of its left edge.
    int dark = 0;
    for (int y = 0; y < 14; ++y) {
      for (int x = 56; x < 100; ++x) {
        const auto [r, g, b] = sheet.Pixel(x, 171 - y);
        // A pixel counts as dark when its channels sum to less than 300 of 765. More than ten of
        // them show that text was drawn without fixing the exact shape of the letters, which
        // differs between the two fonts.
        dark += r + g + b < 300;
      }
    }
    EXPECT_GT(dark, 10) << given;
  }
}

// A printer that wants the job's colour renderings gets one for the sheets' destination, defined
// once and set on every sheet; it renders the CIE-based colours into that destination's inks.
TEST(PrintSession, RendersCieBasedColoursByTheDestinationsDictionary) {
  const Ref<const ColorSpace> press = ColorSpace::Calibrated(kce::Profile::Press());
  const Ref<const ColorSpace> srgb = ColorSpace::Calibrated(kce::Profile::Srgb());
  for (const bool wanted : {true, false}) {
    Job job(2);
    ValueDict& postscript = *PrintGetDict(*job.dict, "PostScript");
    // The first switch stays on in both rounds, so a difference in the text comes from EmitCRDs.
    PrintPutSwitch(postscript, "UseDIC", true);
    PrintPutSwitch(postscript, "EmitCRDs", wanted);
    RunJob(
        job,
        [&](PrintPort& port) {
          // Two sRGB squares side by side, red from x = 50 and mid gray from x = 100. They are
          // probed at their centres, (75, 50) and (125, 50).
          Leaf leaf;
          leaf.shape = Shape::Rectangle({50, 25, 100, 75});
          const float red[] = {1, 0, 0};
          leaf.paint = Paint::Constant(srgb, red);
          port.Draw(leaf);
          leaf.shape = Shape::Rectangle({100, 25, 150, 75});
          const float gray[] = {0.5, 0.5, 0.5};
          leaf.paint = Paint::Constant(srgb, gray);
          port.Draw(leaf);
        },
        [&](ValueDict& page) {
          // The destination is named anew for each page. That the dictionary is still defined once
          // shows that the session recognises it from one sheet to the next.
          PrintPutObject(PrintEnsureDict(page, "Color"), "DestinationColorSpace", press);
        });
    const std::string text = job.text();
    const auto count = [&](const std::string& what) {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("/ColorRendering defineresource"), wanted ? 1u : 0u);
    // Two sheets set the rendering once each. The zero in the other case shows that nothing refers
    // to a dictionary that was not defined.
    EXPECT_EQ(count("/ZolfCRD0 /ColorRendering findresource setcolorrendering"), wanted ? 2u : 0u);
    const GhostscriptSheet sheet(text, 200, 100);
    ASSERT_TRUE(sheet.ok());
    // The press's red and gray, near sRGB's.
    const auto [r, g, b] = sheet.Pixel(75, 50);
    // The limits are wide because the colour passes through the press's space and need not return
    // as exact sRGB.
    EXPECT_GT(r, 180) << wanted;
    EXPECT_LT(g, 110) << wanted;
    EXPECT_LT(b, 110) << wanted;
    const auto [r2, g2, b2] = sheet.Pixel(125, 50);
    EXPECT_NEAR(r2, 128, 30) << wanted;
    EXPECT_NEAR(g2, 128, 30) << wanted;
    EXPECT_NEAR(b2, 128, 30) << wanted;
  }
}

// A rendering's PQR stage adapts nothing: each procedure leaves its component, taking the four
// white and black points from below it.
TEST(PrintSession, ColourRenderingsKeepTheirPqrComponents) {
  const std::optional<String> crd =
      ColorRenderingDictionary(*ColorSpace::Calibrated(kce::Profile::Press()));
  ASSERT_TRUE(crd);
  zolf::test::TempFolder folder;
  zolf::test::WriteFile(folder / "crd.ps",
                        std::string(crd->data(), crd->size()) +
                            " /TransformPQR get { /p exch def (mark) [0.9505 1 1.089] [0 0 0]"
                            " [0.9505 1 1.089] [0 0 0] 0.25 p exec == == } forall\n");
  // Needs no page device, since the program only prints to standard output.
  const auto run = zolf::test::RunCommand("gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER " +
                                          folder / "crd.ps 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // Each of the three procedures runs with the string "mark" at the bottom, four arrays and 0.25.
  // The first == prints the component; the second prints "(mark)" only if the four arrays were
  // consumed.
  EXPECT_EQ(run.output, "0.25\n(mark)\n0.25\n(mark)\n0.25\n(mark)\n");
}

// The mapping that the session's information gives is the one that it draws the page with.
TEST(PrintSession, InformationMapsThePageAsItIsDrawn) {
  // Takes an array of numbers out of its value. A missing matrix or an element of another type
  // makes it fail instead of comparing as equal.
  const auto numbers = [](const Value* value) {
    std::vector<double> out;
    for (const Value& item : std::get<Ref<const ValueArray>>(*value)->items) {
      out.push_back(std::get<double>(item));
    }
    return out;
  };
  // Marks matter because they add a margin that moves the page, and they are tried with and
  // without the EPS format.
  for (const auto& [marks, eps] : {std::pair(false, false), {true, false}, {true, true}}) {
    Job job(1, eps);
    if (marks) {
      PrintPutNumber(PrintEnsureDict(*PrintGetDict(*job.dict, "PageMarks"), "Crop"), "Enabled", 1);
    }
    // The events are taken by hand instead of through RunJob, because the test needs the page's
    // parameters and the DrawPage event itself.
    Ref<PrintSession> session = PrintSession::New();
    session->BeginPrint(job.dict, std::nullopt);
    ASSERT_EQ(PrintGetString(*session->GetNextPrintEvent(), "eventID"), "BeginPage");
    Ref<ValueDict> page = CreateDefaultPrintPageParams();
    ValueDict& media = PrintEnsureDict(*page, "Media");
    PrintPutNumber(media, "Width", 200);
    PrintPutNumber(media, "Height", 100);
    session->SetPrintPageParams(page);
    const Ref<const ValueDict> draw = session->GetNextPrintEvent();
    ASSERT_EQ(PrintGetString(*draw, "eventID"), "DrawPage");
    // Built from the same job and page dictionaries as the session but apart from it, so the two
    // matrices are worked out on different paths and must still agree.
    const Ref<ValueDict> info = PrintInfo::New(job.dict, page)->Info({0, 0, 200, 100}, {});
    EXPECT_EQ(numbers(PrintGet(*PrintGetDict(*info, "PageMapping"), "PSMappingMatrix")),
              numbers(PrintGet(*draw, "drawingMatrix")))
        << marks << eps;
  }
}

// The job asks for three pages, and one DrawPage event shows that the rest are left out.
TEST(PrintSession, WritesEncapsulatedPostScriptOfOnePage) {
  Job job(3, true);
  const std::vector<std::string> events =
      RunJob(job, [](PrintPort& port) { port.Draw(RedRectangle()); });
  EXPECT_EQ(std::count(events.begin(), events.end(), "DrawPage"), 1);
  const std::string text = job.text();
  EXPECT_EQ(text.rfind(WithStandardNames("{eps}\n"), 0), 0u);
  // The box is the page, not the drawn rectangle, which would be 50 25 150 75.
  EXPECT_NE(text.find("%%BoundingBox: 0 0 200 100\n%%HiResBoundingBox: 0 0 200 100"),
            std::string::npos);
}

TEST(PrintSession, KeepsTheCallersTextInsideItsComments) {
  Job job(1);
  // The name contains a newline and a carriage return. Written as they are, they would end the
  // %%Title comment and leave "erasepage" on a line of its own, where the printer would run it as
  // an operator.
  PrintPutUnicode(*PrintGetDict(*job.dict, "DocInfo"), "Name", u"Plan\nerasepage\r%%EOF");
  RunJob(job, [](PrintPort&) {});
  const std::string text = job.text();
  // Each line break becomes one question mark. The %%EOF stays as it is, since in the middle of a
  // line it is not a structure comment.
  EXPECT_NE(text.find("%%Title: Plan?erasepage?%%EOF\n"), std::string::npos);
  EXPECT_EQ(text.find("\nerasepage"), std::string::npos);
}

// A small printer description with one tray and two paper sizes. The tray's code runs over two
// lines, so the test also covers a quoted value that does not end on its first line.
const std::string kPpd = WithStandardNames(
    "{ppd}: \"4.3\"\n*% a comment\n"
    "*InputSlot Upper/Upper Tray: \"<< /MediaPosition 0 >>\n setpagedevice\"\n*End\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n");

TEST(PrintSession, ChoosesFeaturesFromThePrinterDescription) {
  const zolf::test::TempFolder folder;
  zolf::test::WriteFile(folder / "printer.ppd", kPpd);
  Job job(1);
  Ref<ValueArray> features = NewPrintArray();
  // The description has the option Upper and does not have Lower.
  for (const char* option : {"Upper", "Lower"}) {
    Ref<ValueDict> feature = NewPrintDict();
    PrintPutString(*feature, "MainKeyword", "InputSlot");
    PrintPutString(*feature, "OptionKeyword", option);
    features->items.push_back(Ref<const ValueDict>(feature));
  }
  ValueDict& postscript = *PrintGetDict(*job.dict, "PostScript");
  PrintPutArray(*PrintGetDict(postscript, "Export"), "PPDFeatures", features);
  Ref<PrintSession> session = PrintSession::New();
  session->BeginPrint(job.dict, folder / "printer.ppd");
  // No page is described here; pulling the events to the end is enough to get the setup written.
  while (session->GetNextPrintEvent()) {
  }
  const std::string text = job.text();
  // The code from the description is wrapped in a procedure under stopped, with a mark below it,
  // so an error in it does not end the job and whatever it leaves on the stack is cleared.
  EXPECT_NE(text.find("[{\n%%BeginFeature: *InputSlot Upper\n<< /MediaPosition 0 >>\n "
                      "setpagedevice\n%%EndFeature\n} stopped cleartomark\n"),
            std::string::npos);
  // For an option that the description lacks, the feature's comments are still written but with no
  // code between them.
  EXPECT_NE(text.find("%%BeginFeature: *InputSlot Lower\n%%EndFeature"), std::string::npos);

  Ref<ValueDict> available = session->GetExportFeatureAvailDict(folder / "printer.ppd");
  // The media come in the order of the description, so A4 is the second, with its height taken
  // from "595 842".
  const ValueArray& media = *PrintGetArray(*available, "MediaList");
  ASSERT_EQ(media.items.size(), 2u);
  const auto& a4 = *std::get<Ref<const ValueDict>>(media.items[1]);
  EXPECT_EQ(*PrintGetString(a4, "Selector"), "A4");
  EXPECT_EQ(*PrintGetNumber(a4, "Height"), 842);
}

TEST(PrintSession, ReportsACancelAsTheUsersError) {
  Job job(2);
  Ref<PrintSession> session = PrintSession::New();
  session->BeginPrint(job.dict, std::nullopt);
  ASSERT_EQ(*PrintGetString(*session->GetNextPrintEvent(), "eventID"), "BeginPage");
  // The cancel takes effect on the next event: an Error that carries the component and the cancel
  // code, and after it the session has no more events.
  session->Cancel();
  Ref<const ValueDict> event = session->GetNextPrintEvent();
  EXPECT_EQ(*PrintGetString(*event, "eventID"), "Error");
  EXPECT_EQ(*PrintGetString(*event, "errorComponent"), kPrintComponent);
  EXPECT_EQ(*PrintGetNumber(*event, "errCodeAsInt"), kPrintErrorCancelled);
  EXPECT_EQ(session->GetNextPrintEvent(), nullptr);
}

TEST(PrintSession, NeedsAnExportStream) {
  Ref<ValueDict> job = CreateDefaultPrintJobParams();
  // The defaults name no stream to write to, so BeginPrint must refuse them at once.
  EXPECT_EQ(Try([&] { PrintSession::New()->BeginPrint(job, std::nullopt); }), kErrBadParameter);
  Ref<ValueDict> bare = NewPrintDict();
  // An empty dictionary fails earlier, on a strict read of a missing key, and so with another
  // error; its message text is what is compared.
  const KSErrorCode missing = Try([&] { PrintSession::New()->BeginPrint(bare, std::nullopt); });
  char message[64] = {};
  KSGetErrorString(missing, message, sizeof message);
  EXPECT_STREQ(message, "CPOSDict::Get failed");
}

// A printer's record whose device reports what it is asked to do.
class RecordingRecord final : public PrintRecord {
 public:
  // Plays the device's side of a job. It writes its calls into the record's log, so the record has
  // to outlive it.
  class Device final : public DevicePrintJob {
   public:
    Device(const RecordingRecord& record, int32_t sheets) : record_(record), sheets_(sheets) {}
    // Hands out sheets numbered from 0 until the count is reached or the job is cancelled. From
    // then on it answers EndPrinting on each call and never null, so ending the sequence is left
    // to the session.
    Ref<const ValueDict> NextPrintEvent() override {
      Ref<ValueDict> event = NewPrintDict();
      const bool done = cancelled_ || sent_ == sheets_;
      PrintPutString(*event, "eventID", done ? "EndPrinting" : "BeginPage");
      if (!done) PrintPutNumber(*event, "pageNumber", sent_++);
      return event;
    }
    // Logs the page's name, or "?" if it has none, followed by "+" when the sheet comes with this
    // same record, "*" for a different one and nothing for null.
    void SetPrintPageParams(const ValueDict& page, const PrintRecord* sheet) override {
      record_.log += std::string(PrintGetString(page, "Name", true).value_or("?")) +
                     (sheet == &record_ ? "+"
                      : sheet           ? "*"
                                        : "") +
                     " ";
    }
    // Sets a flag that the next NextPrintEvent looks at; sheets already handed out are not
    // affected.
    void Cancel() override { cancelled_ = true; }

   private:
    const RecordingRecord& record_;
    const int32_t sheets_;
    int32_t sent_ = 0;
    bool cancelled_ = false;
  };

  // Logs the number of sheets, which shows how the session split copies between itself and the
  // device.
  std::unique_ptr<DevicePrintJob> StartJob(int32_t sheets) const override {
    log += "start " + std::to_string(sheets) + " ";
    return std::make_unique<Device>(*this, sheets);
  }
  Ref<ValueDict> Dict() const override {
    Ref<ValueDict> media = NewPrintDict();
    PrintPutDict(*media, "PaperRect", NewPrintRect({0, 0, 612, 792}));
    Ref<ValueDict> dict = NewPrintDict();
    PrintPutDict(*dict, "Media", media);
    return dict;
  }
  bool DriverCollates() const override { return true; }

  // Mutable because StartJob is const and Device holds the record by a const reference.
  mutable std::string log;
};

TEST(PrintSession, PrintsThroughAPrintersRecord) {
  struct Case {
    int copies;
    bool device_collates;
    const char* log;
  };
  // Three pages in two copies are 6 sheets when the session repeats the pages itself. If the
  // device is to collate, it gets 3 sheets.
  for (const Case& c : {Case{2, false, "start 6 "}, Case{2, true, "start 3 "}}) {
    Ref<ValueDict> job = CreateDefaultPrintJobParamsNonPS();
    PrintPutNumber(PrintEnsureDict(*job, "LogicalPages"), "PageCount", 3);
    ValueDict& media = PrintEnsureDict(*job, "MediaControl");
    PrintPutNumber(media, "CopyCount", c.copies);
    PrintPutSwitch(media, "PreferDeviceCollation", c.device_collates);
    const auto record = MakeRef<RecordingRecord>();
    Ref<PrintSession> session = PrintSession::New();
    session->BeginPrintPrintRec(job, record, std::nullopt);
    EXPECT_EQ(record->log, c.log);
    // A session that has begun one job must refuse to begin another.
    EXPECT_EQ(Try([&] { session->BeginPrint(job, std::nullopt); }), kErrBadParameter);
  }

  const auto record = MakeRef<RecordingRecord>();
  Ref<ValueDict> job = CreateDefaultPrintJobParamsNonPS();
  PrintPutNumber(PrintEnsureDict(*job, "LogicalPages"), "PageCount", 3);
  Ref<PrintSession> session = PrintSession::New();
  session->BeginPrintPrintRec(job, record, std::nullopt);
  std::string events;
  for (int sheet = 0;; ++sheet) {
    const Ref<const ValueDict> event = session->GetNextPrintEvent();
    const std::string_view id = *PrintGetString(*event, "eventID");
    events += std::string(id) + " ";
    if (id == "EndPrinting") break;
    Ref<ValueDict> page = NewPrintDict();
    PrintPutString(*page, "Name", std::to_string(sheet));
    // The second sheet brings its own record, which should reach the device as the same object;
    // the log shows that as "1+".
    session->SetPrintPageParams(page, sheet == 1 ? record.get() : nullptr);
    // Cancelled after the second of three sheets, so the next event is EndPrinting and the log has
    // no sheet 2.
    if (sheet == 1) session->Cancel();
  }
  EXPECT_EQ(events, "BeginPage BeginPage EndPrinting ");
  EXPECT_EQ(record->log, "start 3 0 1+ ");
  // The device would answer EndPrinting again if asked, so this null is the session's own doing.
  EXPECT_EQ(session->GetNextPrintEvent(), nullptr);
  EXPECT_EQ(Try([&] { PrintSession::New()->BeginPrintPrintRec(job, nullptr, std::nullopt); }),
            kErrBadParameter);
}

TEST(PrintSession, TellsWhatAPrintersRecordOffers) {
  const auto record = MakeRef<RecordingRecord>();
  Ref<PrintSession> session = PrintSession::New();
  const Ref<ValueDict> features = session->GetDirectFeatureAvailDict(record.get(), std::nullopt);
  EXPECT_EQ(*PrintGetNumber(*features, "DeviceSupportsNormalizedPostScript"), 0);
  // Comes from DriverCollates, which returns true.
  EXPECT_EQ(*PrintGetNumber(*features, "DriverSupportsCollation"), 1);
  const ValueArray& media = *PrintGetArray(*features, "MediaList");
  // The record describes one paper, so the list has one entry, and its size is that of the
  // PaperRect from 0, 0 to 612, 792.
  ASSERT_EQ(media.items.size(), 1u);
  const auto& paper = *std::get<Ref<const ValueDict>>(media.items[0]);
  EXPECT_EQ(*PrintGetNumber(paper, "Width"), 612);
  EXPECT_EQ(*PrintGetNumber(paper, "Height"), 792);
  EXPECT_EQ(*PrintGetNumber(*PrintGetDict(*features, "PostScript"), "SupportsCustomMediaSizes"), 0);
  EXPECT_EQ(Try([&] { session->GetDirectFeatureAvailDict(nullptr, std::nullopt); }),
            kErrBadParameter);
}

TEST(PrintValues, ReadStrictlyOrQuietly) {
  Ref<ValueDict> dict = NewPrintDict();
  PrintPutNumber(*dict, "Number", 2.9);
  PrintPutString(*dict, "On", "true");
  PrintPutNumber(*dict, "One", 1);
  PrintPutString(*dict, "Off", "false");
  // The last argument makes the read quiet, so a missing key gives null. Without it the same kind
  // of read raises an error, as the lines below show.
  EXPECT_EQ(PrintGetDict(*dict, "Missing", true), nullptr);
  EXPECT_EQ(*PrintGetNumber(*dict, "Number"), 2.9);
  const KSErrorCode wrong = Try([&] { PrintGetDict(*dict, "Number"); });
  char message[80] = {};
  KSGetErrorString(wrong, message, sizeof message);
  // The stored value is a number, so a strict read as a dictionary must name the failed cast. The
  // code is compared as well, because callers may see either.
  EXPECT_STREQ(message, "downcast from CPOSObject to CPOSDict failed");
  EXPECT_EQ(wrong, PrintValueErrorCode(PrintValueError::kNotDict));
  // A switch may be stored as the string "true" or "false" or as a number, and reads the same way.
  EXPECT_TRUE(PrintGetSwitch(*dict, "On"));
  EXPECT_TRUE(PrintGetSwitch(*dict, "One"));
  EXPECT_FALSE(PrintGetSwitch(*dict, "Off"));
  EXPECT_EQ(Try([&] { PrintGetAt(ValueArray(), 0); }),
            PrintValueErrorCode(PrintValueError::kArrayGetAt));
  // The factory defaults hold what print code reads strictly.
  Ref<ValueDict> job = CreateDefaultPrintJobParams();
  // These keys are read without a check, here in Job and RunJob as well, so dropping one from the
  // defaults would break code far from where they are made.
  for (const char* key : {"DocInfo", "PageMarks", "ContentInfo", "Coords", "Color", "PostScript"}) {
    EXPECT_NE(PrintGetDict(*job, key), nullptr) << key;
  }
  EXPECT_NE(PrintGetDict(*PrintGetDict(*job, "Coords"), "Scaling"), nullptr);
  EXPECT_NE(PrintGetArray(*PrintGetDict(*job, "Color"), "InkList"), nullptr);
  Ref<ValueDict> page = CreateDefaultPrintPageParams();
  EXPECT_NE(PrintGetDict(*page, "BleedOffsetRect"), nullptr);
  EXPECT_NE(PrintGetDict(*page, "Color"), nullptr);
}

TEST(PrintStreams, OverAByteStream) {
  const char data[] = "0123456789";
  KSStm stm = KSMemStmRdOpen(data, 10);
  Ref<PrintStream> stream = NewKSStmPrintStream(stm);
  uint8_t buffer[4];
  // Starts at 7 so that the 0 checked below must have been written by Read. The call succeeds but
  // delivers no bytes, although the stream holds ten.
  size_t count = 7;
  EXPECT_TRUE(stream->Read(buffer, count).ok());
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(stream->Seek(4, 0).ok());
  // 3 is not a known origin. The position read afterwards is still 4, so the failed Seek has moved
  // nothing.
  EXPECT_EQ(stream->Seek(1, 3).error, String("VexelPKSStreamAdaptor::Seek - invalid origin"));
  int64_t position = -1;
  EXPECT_TRUE(stream->Mark(position).ok());
  EXPECT_EQ(position, 4);
  EXPECT_TRUE(stream->Rewind().ok());
  EXPECT_TRUE(stream->Mark(position).ok());
  EXPECT_EQ(position, 0);
  // The adaptor goes first and the byte stream is closed after it by the test, which opened it. In
  // the other order the adaptor would hold a closed stream.
  stream.reset();
  KSStmClose(stm);

  Job job(0);
  ValueDict& postscript = *PrintGetDict(*job.dict, "PostScript");
  // Replaces the export settings that Job's constructor made. With false as the third argument,
  // where Job passes true, the format's name becomes PPDDependentPS.
  SetPrintExport(*job.dict, true, false, job.output);
  EXPECT_EQ(*PrintGetString(*PrintGetDict(postscript, "Export"), "ExportFormat"), "PPDDependentPS");
}

TEST(PrintPort, DrawingCallsNestAndRestore) {
  Job job(1);
  RunJob(job, [](PrintPort& port) {
    port.GSave();
    port.Rect(0, 0, 100, 100);
    port.Clip();
    port.NewPath();
    port.ConcatCTM(Matrix::Translation(10, 0));
    port.Draw(RedRectangle());
    // Two groups are open before GRestore, and that one call must close both, back to the state at
    // GSave.
    EXPECT_EQ(port.open_groups(), 2);
    port.GRestore();
    EXPECT_EQ(port.open_groups(), 0);
    // With nothing saved any more, a further GRestore must raise an error rather than take the
    // count below zero.
    EXPECT_EQ(Try([&] { port.GRestore(); }), kErrBadParameter);
  });
  const std::string text = job.text();
  const size_t clip = text.find("0 0 m 100 0 l 100 100 l 0 100 l h \nW n");
  ASSERT_NE(clip, std::string::npos);
  // The translation by 10 moves the rectangle's left edge from 50 to 60. The clip was set before
  // it and keeps its corner at 0, 0.
  EXPECT_LT(clip, text.find("60 25 m 160 25 l"));
}

}  // namespace
}  // namespace zolf::vexel::test
