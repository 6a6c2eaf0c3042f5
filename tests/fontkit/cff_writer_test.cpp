/*
 * Sends glyphs into the CFF writer through its glyph callbacks and checks what comes out, by
 * reading it back with the CFF reader or by looking for bytes in it. The glyphs come from
 * installed fonts or from small drawing functions, whose charstrings are compared byte for byte.
 * The calls keep one order: begin the set, begin the font, send the glyphs, end the font with its
 * top DICT, end the set. The program is taken from the output stream after that. Other cases cover
 * DICT entries, widths, refused input and a CID-keyed font.
 */
#include "fontkit/cff_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cff_builder.h"
#include "fixtures.h"
#include "fontkit/cff_reader.h"
#include "fontkit/sfnt_reader.h"
#include "recorder.h"

namespace zolf {
namespace {

// A writer whose streams are memory: 11 the program, 12 the charstrings, 13 the messages.
class Writer {
 public:
  // Leaves the writer inside an open set, so a test goes on with FkCffWriteBeginFont. The
  // callbacks are a copy of the shared table with direct pointing at this writer, which is how a
  // plain callback such as move finds its target; two Writers can therefore be used side by side.
  explicit Writer(uint32_t flags = 0) {
    writer_ = FkCffWriteNew(&memory_, streams_.callbacks(), kFkCffWriteVersion, kFkFigures);
    EXPECT_NE(writer_, nullptr);
    EXPECT_EQ(FkCffWriteBeginSet(writer_, flags), 0);
    callbacks_ = FkCffWriteGlyphCallbacks;
    callbacks_.direct = writer_;
  }
  ~Writer() { FkCffWriteFree(writer_); }
  FkCffWriter* get() { return writer_; }
  FkGlyphCallbacks* glyphs() { return &callbacks_; }
  std::string program() const { return std::string(AsChars(streams_.Contents(11))); }
  std::string messages() const { return std::string(AsChars(streams_.Contents(13))); }
  FkMemoryStreams& streams() { return streams_; }

 private:
  FkMemCallbacks memory_ = FkLibraryMemory();
  FkMemoryStreams streams_;
  FkCffWriter* writer_ = nullptr;
  FkGlyphCallbacks callbacks_{};
};

// Reads one font from memory. The tests use the top DICT that Start hands out only while the
// Reader lives, because the destructor ends the font and frees the reader.
class Reader {
 public:
  explicit Reader(std::string_view font) {
    streams_.SetBytes(kFkStreamCffSource, AsBytes(font));
    reader_ = FkCffReadNew(&memory_, streams_.callbacks(), kFkCffReadVersion, kFkFigures);
  }
  ~Reader() {
    // The font is ended before the reader is freed, also when Start failed or was not called.
    FkCffReadEndFont(reader_);
    FkCffReadFree(reader_);
  }
  int Start(FkTopDict** top) { return FkCffReadStartFont(reader_, 0, 0, top); }
  FkCffRead* get() { return reader_; }
  std::string messages() const { return std::string(AsChars(streams_.Contents(6))); }

 private:
  FkMemCallbacks memory_ = FkLibraryMemory();
  FkMemoryStreams streams_;
  FkCffRead* reader_ = nullptr;
};

// The path and width of every glyph, without hints, as the reader hands them over.
std::vector<std::string> Paths(const std::string& program, std::vector<std::string>* names) {
  Reader reader(program);
  FkTopDict* top = nullptr;
  EXPECT_EQ(reader.Start(&top), 0) << reader.messages();
  test::GlyphRecorder recorder;
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  std::vector<std::string> paths;
  for (size_t i = 0; i < recorder.outlines.size(); ++i) {
    std::istringstream words(recorder.outlines[i]);
    std::string path;
    for (std::string word; words >> word;) {
      // Words that begin with s or g are dropped, while such words as w500, m0,0, l10,0 and e
      // stay. Two glyphs with different hints but the same outline thus give equal strings.
      if (word[0] != 's' && word[0] != 'g') path += word + " ";
    }
    paths.push_back(path);
    // A glyph can come without a name, and a std::string must not be built from a null pointer, so
    // such a glyph gets an empty name. The names line up with the returned paths by index.
    if (names) names->push_back(recorder.glyphs[i].name.text ? recorder.glyphs[i].name.text : "");
  }
  return paths;
}

// Copies a program through the writer.
std::string Rewrite(const std::string& program, uint32_t flags, std::string* messages = nullptr) {
  Reader reader(program);
  FkTopDict* top = nullptr;
  EXPECT_EQ(reader.Start(&top), 0);
  Writer writer(flags);
  EXPECT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
  // The reader drives the writer's callbacks directly, so the glyphs are in the writer before it
  // sees the top DICT that FkCffWriteEndFont takes from the still open reader.
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), writer.glyphs()), 0);
  EXPECT_EQ(FkCffWriteStatus(writer.get()), 0);
  EXPECT_EQ(FkCffWriteEndFont(writer.get(), top), 0) << writer.messages();
  EXPECT_EQ(FkCffWriteEndSet(writer.get()), 0) << writer.messages();
  if (messages) *messages = writer.messages();
  return writer.program();
}

// Looks the table up in the sfnt directory: the table count is the 16-bit number at offset 4, and
// the records of 16 bytes start at offset 12. In a record the tag comes first, the table's offset
// stands at byte 8 and its length at byte 12. Without a CFF table the result is empty.
std::string CffTable(const std::string& font) {
  const uint32_t count = test::BigEndian(font, 4, 2);
  for (uint32_t i = 0; i < count; ++i) {
    if (test::BigEndian(font, 12 + 16 * i, 4) == FkTag("CFF ")) {
      return font.substr(test::BigEndian(font, 12 + 16 * i + 8, 4),
                         test::BigEndian(font, 12 + 16 * i + 12, 4));
    }
  }
  return "";
}

TEST(FkCffWrite, InstalledFontsReadBackWithTheSameGlyphs) {
  for (const char* path :
       {test::kOpenTypeFont, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf"}) {
    LOAD_FONT(font, path);
    std::vector<std::string> names, names_after;
    const std::vector<std::string> before = Paths(font, &names);
    // The same font is written once with no flags and once with three together; neither run may
    // change an outline or a width.
    for (const uint32_t flags : {0u, CFFW_EMBED | CFFW_KEEP_BLUES | CFFW_MERGE}) {
      const std::string written = Rewrite(font, flags);
      ASSERT_FALSE(written.empty());
      names_after.clear();
      const std::vector<std::string> after = Paths(written, &names_after);
      ASSERT_EQ(after.size(), before.size());
      // The writer orders glyphs by code, then by name: compare glyph by glyph name.
      std::map<std::string, std::string> by_name;
      // Names serve as keys, so glyph order does not matter. A written name that the source lacks
      // would look up an empty path and fail the comparison.
      for (size_t i = 0; i < before.size(); ++i) by_name[names[i]] = before[i];
      for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i], by_name[names_after[i]]) << path << " " << names_after[i];
      }
      // FreeType reads it, with every glyph.
      FT_Library library = nullptr;
      FT_Init_FreeType(&library);
      FT_Face face = nullptr;
      // FreeType does not copy a memory font, so written has to stay unchanged until FT_Done_Face.
      ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(written.data()),
                                   static_cast<FT_Long>(written.size()), 0, &face),
                0);
      EXPECT_EQ(face->num_glyphs, static_cast<FT_Long>(before.size()));
      for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        // FT_LOAD_NO_SCALE loads the outline in font units, so no character size has to be set
        // first.
        EXPECT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0);
      }
      FT_Done_Face(face);
      FT_Done_FreeType(library);
      // fontTools, where it is installed, loads the program and draws every glyph.
      if (test::RunCommand("/usr/bin/python3 -c 'import fontTools' 2>/dev/null").status == 0) {
        test::TempFolder folder;
        test::WriteFile(folder / "font.cff", written);
        // The script draws every glyph, which makes fontTools interpret each charstring, and then
        // prints the glyph count. Since stderr is joined to stdout, a traceback shows up in the
        // failure message, and even a mere warning would make the output differ from the bare
        // number.
        const test::CommandResult result = test::RunCommand(
            "/usr/bin/python3 -c \"import sys\n"
            "from fontTools.cffLib import CFFFontSet\n"
            "from fontTools.pens.recordingPen import RecordingPen\n"
            "cff = CFFFontSet()\n"
            "cff.decompile(open(sys.argv[1], 'rb'), None)\n"
            "glyphs = cff[cff.fontNames[0]].CharStrings\n"
            "for name in glyphs.keys(): glyphs[name].draw(RecordingPen())\n"
            "print(len(glyphs))\" " +
            (folder / "font.cff") + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, std::to_string(before.size()) + "\n");
      }
      // Smaller than the source program, which has subroutines but also more hints.
      EXPECT_GT(written.size(), CffTable(font).size() / 4);
    }
  }
}

// With the defaults both glyphs are 500 wide, so the width is the font's default and the
// charstring starts without a width operand. Tests that compare charstrings rely on this; those
// about widths pass their own pair.
struct GlyphWidths {
  float notdef = 500;
  float glyph = 500;
};

// Writes one name-keyed font of .notdef and one glyph drawn by draw.
template <typename Draw>
std::string OneGlyph(Draw draw, uint32_t flags = 0, std::string* messages = nullptr,
                     GlyphWidths widths = {}) {
  Writer writer(flags);
  EXPECT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
  FkGlyphCallbacks* g = writer.glyphs();
  FkGlyphInfo notdef{}, glyph{};
  FkInitGlyphInfo(&notdef);
  FkInitGlyphInfo(&glyph);
  notdef.name.text = ".notdef";
  glyph.name.text = "A";
  // The code gives the glyph an encoding entry beside its name.
  glyph.encoding.code = 'A';
  EXPECT_EQ(g->begin(g, &notdef), 0);
  // .notdef goes first and only gets a width, so the drawn glyph is glyph 1, the one
  // SecondCharstring picks.
  g->width(g, widths.notdef);
  g->end(g);
  EXPECT_EQ(g->begin(g, &glyph), 0);
  g->width(g, widths.glyph);
  draw(g);
  g->end(g);
  FkTopDict top;
  FkFontDict fd;
  FkInitTopDict(&top);
  FkInitFontDict(&fd);
  fd.FontName.text = "Test";
  // The top DICT only points at fd, so fd has to live until FkCffWriteEndFont returns.
  top.FDArray = &fd;
  top.FDArray_count = 1;
  EXPECT_EQ(FkCffWriteEndFont(writer.get(), &top), 0);
  EXPECT_EQ(FkCffWriteEndSet(writer.get()), 0);
  if (messages) *messages = writer.messages();
  return writer.program();
}

// The charstring of glyph 1 of a program.
std::string SecondCharstring(const std::string& program) {
  Reader reader(program);
  FkTopDict* top = nullptr;
  EXPECT_EQ(reader.Start(&top), 0) << reader.messages();
  test::GlyphRecorder recorder;
  // Skipping at begin still records each glyph's info, whose charstring range is all that is
  // needed here. The range is a pair of offsets into the program, so the bytes can be cut out with
  // substr.
  recorder.begin_answer = kFkGlyphSkip;
  FkCffReadIterateGlyphs(reader.get(), recorder.callbacks());
  // Fewer than two glyphs give an empty string, which then fails the caller's comparison instead
  // of reading past the recorded ones.
  if (recorder.glyphs.size() < 2) return "";
  const FkGlyphInfo& info = recorder.glyphs[1];
  return program.substr(info.charstring.begin, info.charstring.end - info.charstring.begin);
}

// Fifty alternating lines of 10: the stack holds 48 operands, so the run starts again.
const char* LongRun() {
  // The string is static because the case table keeps only the pointer to its characters. After 48
  // lines, an even number, the next one is horizontal again, so the second operator is hlineto
  // too, with the last two lines.
  static const std::string text = [] {
    std::string run = "0 vmoveto ";
    for (int i = 0; i < 48; ++i) run += "10 ";
    return run + "hlineto 10 10 hlineto endchar";
  }();
  return text.c_str();
}

TEST(FkCffWrite, PathsBecomeCompactOperators) {
  using test::Charstring;
  // The drawing callbacks take absolute coordinates, while the expected charstrings hold
  // differences from the current point. Each expected text is turned into bytes by
  // test::Charstring, so a longer encoding with the same meaning fails as well.
  struct Case {
    const char* what;
    std::function<void(FkGlyphCallbacks*)> draw;
    const char* charstring;
  } cases[] = {
      {"a square",
       [](FkGlyphCallbacks* g) {
         // The lines go 100 right, 100 up and 100 left, so one hlineto alternates through them
         // with a single operand each. The closing side is not sent and does not appear, as a Type
         // 2 path closes by itself.
         g->move(g, 0, 0);
         g->line(g, 100, 0);
         g->line(g, 100, 100);
         g->line(g, 0, 100);
       },
       "0 vmoveto 100 100 -100 hlineto endchar"},
      {"two moves",
       [](FkGlyphCallbacks* g) {
         g->move(g, 10, 10);
         // The second move replaces the first, so its operands are 20 30 counted from the origin,
         // not 10 20 counted from the first move.
         g->move(g, 20, 30);
         g->line(g, 25, 35);
       },
       "20 30 rmoveto 5 5 rlineto endchar"},
      {"vertical then horizontal curves",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // This curve leaves vertically and arrives horizontally, and the next does the reverse,
         // so vhcurveto can take both with four operands each: 10 10 10 10, then 10 10 -10 -10.
         g->curve(g, 0, 10, 10, 20, 20, 20);
         g->curve(g, 30, 20, 40, 10, 40, 0);
       },
       "0 vmoveto 10 10 10 10 10 10 -10 -10 vhcurveto endchar"},
      {"hflex",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // The first argument is the flex depth, then come six points. The steps in y are 0, -5,
         // 0, 0, 5, 0, so the outer ones are flat and the 5 back up follows from the -5. hflex can
         // thus leave it out, along with the depth, which is 50 by definition.
         g->flex(g, 50, 10, 0, 20, -5, 30, -5, 40, -5, 50, 0, 60, 0);
       },
       "0 vmoveto 10 10 -5 10 10 10 10 hflex endchar"},
      {"fractions",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0.5, 0);
         g->line(g, 1.5, 0);
       },
       "0.5 hmoveto 1 hlineto endchar"},
      {"a moveto at the end is dropped", [](FkGlyphCallbacks* g) { g->move(g, 5, 5); }, "endchar"},
      {"the ends of the 16-bit range",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // The steps are -32768 in x and then 32767 in y, the lowest and highest whole numbers a
         // 16-bit operand can hold.
         g->line(g, -32768, 0);
         g->line(g, -32768, 32767);
       },
       "0 vmoveto -32768 32767 hlineto endchar"},
      {"a line and a curve share one operator",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // The line and the first curve fit one rlinecurve: 10 10 for the line, then the steps 10
         // 20, 20 20 and 20 20. The second curve and the last line fit rcurveline in the same way.
         g->line(g, 10, 10);
         g->curve(g, 20, 30, 40, 50, 60, 70);
         g->curve(g, 70, 90, 100, 110, 120, 130);
         g->line(g, 130, 140);
       },
       "0 vmoveto 10 10 10 20 20 20 20 20 rlinecurve "
       "10 20 30 20 20 20 10 10 rcurveline endchar"},
      {"flex1",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // The first five steps add up to 50 in x and 2 in y. As x dominates, flex1 takes only the
         // last x step, 10, and the y step of -2 back to the starting height is implied.
         g->flex(g, 50, 10, 5, 20, 10, 30, 10, 40, 5, 50, 2, 60, 0);
       },
       "0 vmoveto 10 5 10 5 10 0 10 -5 10 -3 10 flex1 endchar"},
      {"seac", [](FkGlyphCallbacks* g) { g->seac(g, 10, 20, 65, 97); }, "10 20 65 97 endchar"},
      {"a run longer than the stack",
       [](FkGlyphCallbacks* g) {
         g->move(g, 0, 0);
         // Odd steps move right and even ones up: i = 1 gives 10,0, i = 2 gives 10,10 and i = 3
         // gives 20,10.
         for (int i = 1; i <= 50; ++i) g->line(g, 10.0f * ((i + 1) / 2), 10.0f * (i / 2));
       },
       LongRun()},
  };
  for (const Case& c : cases) {
    const std::string program = OneGlyph(c.draw);
    EXPECT_EQ(SecondCharstring(program), Charstring(c.charstring)) << c.what;
  }
}

TEST(FkCffWrite, HintsAndMasks) {
  using test::Charstring;
  struct Case {
    const char* what;
    std::function<void(FkGlyphCallbacks*)> draw;
    const char* charstring;
  } cases[] = {
      {"a ghost stem keeps its width of -20",
       [](FkGlyphCallbacks* g) {
         // The edges 100 and 80 give a width of -20, which marks a ghost stem in Type 2 and so
         // must not be turned round. The move draws nothing and is dropped.
         g->stem(g, 0, 100, 80);
         g->move(g, 0, 0);
       },
       "100 -20 hstem endchar"},
      {"stems before the path, no substitution",
       [](FkGlyphCallbacks* g) {
         g->stem(g, 0, 10, 20);
         // The flag value 1 makes the stem vertical, 0 horizontal, so the two end up under hstem
         // and vstem.
         g->stem(g, 1, 5, 15);
         g->move(g, 0, 0);
         g->line(g, 10, 0);
       },
       "10 10 hstem 5 10 vstem 0 vmoveto 10 hlineto endchar"},
      {"a later substitution to a subset",
       [](FkGlyphCallbacks* g) {
         g->stem(g, 0, 10, 20);
         g->stem(g, 0, 40, 50);
         g->move(g, 0, 0);
         g->line(g, 10, 0);
         // The new set names only the first of the two stems, hence a mask with just the top bit,
         // 0x80. Up to this point both stems apply, which needs no mask. The presence of a mask
         // turns hstem into hstemhm, and the second stem is stored as 40 - 20 = 20 past the first
         // one's upper edge.
         g->stem(g, kFkStemNewHintSet, 10, 20);
         g->line(g, 10, 10);
       },
       "10 10 20 10 hstemhm 0 vmoveto 10 hlineto hintmask 0x80 10 vlineto endchar"},
      {"a reversed stem",
       [](FkGlyphCallbacks* g) {
         // A width of -30 is no ghost stem, so the edges are swapped: bottom 70, height 30.
         g->stem(g, 0, 100, 70);
         g->move(g, 0, 0);
       },
       "70 30 hstem endchar"},
  };
  for (const Case& c : cases) {
    std::string messages;
    const std::string program = OneGlyph(c.draw, 0, &messages);
    EXPECT_EQ(SecondCharstring(program), Charstring(c.charstring)) << c.what << " " << messages;
  }
  // 25 horizontal stems: two hstem operators, of 2 and 23 stems.
  const std::string many = OneGlyph([](FkGlyphCallbacks* g) {
    // 25 stems need 50 operands, two more than the stack of 48 takes, so they cannot share one
    // operator.
    for (int i = 0; i < 25; ++i) g->stem(g, 0, 10.0f * i, 10.0f * i + 5);
    g->move(g, 0, 0);
  });
  // Within an operator each stem counts from the previous edge, as 10 - 5 = 5. The second operator
  // starts from 0 again, so the third stem, from 20 to 25, is written as 20 5.
  std::string expected = "0 5 5 5 hstem 20 5";
  for (int i = 3; i < 25; ++i) expected += " 5 5";
  expected += " hstem endchar";
  EXPECT_EQ(SecondCharstring(many), Charstring(expected));
}

TEST(FkCffWrite, DictEntriesAndNumberForms) {
  Writer writer;
  ASSERT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
  FkGlyphCallbacks* g = writer.glyphs();
  FkGlyphInfo notdef{};
  FkInitGlyphInfo(&notdef);
  notdef.name.text = ".notdef";
  ASSERT_EQ(g->begin(g, &notdef), 0);
  g->width(g, 250.5f);
  g->end(g);
  FkTopDict top;
  FkFontDict fd;
  FkInitTopDict(&top);
  FkInitFontDict(&fd);
  fd.FontName.text = "Test";
  top.ItalicAngle = -2.25f;
  top.FDArray = &fd;
  top.FDArray_count = 1;
  fd.Private.BlueScale = 0.5f;
  // Stored as differences these are -15, 15, 500 and 15, which encode as 7c, 9a, f8 88 and 9a. The
  // byte after them is the operator, 06 for BlueValues and 08 for FamilyBlues, and it alone tells
  // the two searches below apart.
  float blues[4] = {-15, 0, 500, 515};
  fd.Private.BlueValues.count = fd.Private.FamilyBlues.count = 4;
  std::copy(blues, blues + 4, fd.Private.BlueValues.values);
  std::copy(blues, blues + 4, fd.Private.FamilyBlues.values);
  ASSERT_EQ(FkCffWriteEndFont(writer.get(), &top), 0);
  ASSERT_EQ(FkCffWriteEndSet(writer.get()), 0);
  const std::string program = writer.program();
  // A real starts with 1e and packs a digit or sign into each half byte: e is the minus, a the
  // point and f the end, so e2 a2 5f reads -2.25. The bytes 0c 02 are the operator.
  EXPECT_NE(program.find("\x1e\xe2\xa2\x5f\x0c\x02"), std::string::npos);  // ItalicAngle -2.25
  // The zero before the point is left out, and a second f fills up the last byte.
  EXPECT_NE(program.find("\x1e\xa5\xff\x0c\x09"), std::string::npos);      // BlueScale .5
  // BlueValues as deltas, and FamilyBlues, which repeats them, left out.
  EXPECT_NE(program.find("\x7c\x9a\xf8\x88\x9a\x06"), std::string::npos);
  EXPECT_EQ(program.find("\x7c\x9a\xf8\x88\x9a\x08"), std::string::npos);
  // A single glyph: charset 0 and the Standard encoding, so neither has an entry; its width is
  // defaultWidthX, a real.
  Reader reader(program);
  FkTopDict* read = nullptr;
  ASSERT_EQ(reader.Start(&read), 0) << reader.messages();
  EXPECT_EQ(read->glyph_count, 1);
  EXPECT_EQ(read->ItalicAngle, -2.25f);
  EXPECT_STREQ(read->FDArray[0].FontName.text, "Test");
  test::GlyphRecorder recorder;
  ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  EXPECT_EQ(recorder.outlines[0], "w250.5 e");
}

// A font of .notdef alone, written with top's values.
std::string NotdefFont(FkTopDict& top, uint32_t flags) {
  // The caller keeps top and the font DICT it points at, so the same pair can be changed and
  // written again with other flags.
  Writer writer(flags);
  EXPECT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
  FkGlyphCallbacks* g = writer.glyphs();
  FkGlyphInfo notdef{};
  FkInitGlyphInfo(&notdef);
  notdef.name.text = ".notdef";
  EXPECT_EQ(g->begin(g, &notdef), 0);
  g->end(g);
  EXPECT_EQ(FkCffWriteEndFont(writer.get(), &top), 0);
  EXPECT_EQ(FkCffWriteEndSet(writer.get()), 0);
  return writer.program();
}

TEST(FkCffWrite, EmbeddingAddsFsTypeToThePostScriptText) {
  FkTopDict top;
  FkFontDict fd;
  FkInitTopDict(&top);
  FkInitFontDict(&fd);
  fd.FontName.text = "Test";
  top.FDArray = &fd;
  top.FDArray_count = 1;
  top.FullName.text = "Test Regular";
  top.FSType = 8;
  // The fsType is expected as one more definition right behind this text, not in place of it.
  top.PostScript.text = "/OrigFontType /Type1 def";
  const std::string embedded = NotdefFont(top, CFFW_EMBED);
  EXPECT_NE(embedded.find("/OrigFontType /Type1 def/FSType 8 def"), std::string::npos);
  EXPECT_EQ(embedded.find("Test Regular"), std::string::npos);  // FullName is trimmed
  // The same DICT without CFFW_EMBED keeps FullName and gets no FSType, so both changes depend on
  // the flag.
  const std::string plain = NotdefFont(top, 0);
  EXPECT_EQ(plain.find("/FSType"), std::string::npos);
  EXPECT_NE(plain.find("Test Regular"), std::string::npos);
  // Nothing to say of a name-keyed font from a Type 1 source.
  top.FSType = -1;
  top.PostScript.text = nullptr;
  top.source_kind = 0;
  const std::string type1 = NotdefFont(top, CFFW_EMBED);
  EXPECT_EQ(type1.find("/OrigFontType"), std::string::npos);
}

TEST(FkCffWrite, TheCommonestWidthNeedsNoOperand) {
  Writer writer;
  ASSERT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
  FkGlyphCallbacks* g = writer.glyphs();
  std::vector<FkGlyphInfo> infos(102);
  // The infos point into these strings. Both vectors have their full size from the start, so no
  // reallocation moves the characters while the writer uses them.
  std::vector<std::string> names(102);
  for (size_t i = 0; i < infos.size(); ++i) {
    FkInitGlyphInfo(&infos[i]);
    names[i] = i == 0 ? ".notdef" : "g" + std::to_string(i);
    infos[i].name.text = names[i].c_str();
    ASSERT_EQ(g->begin(g, &infos[i]), 0);
    // 101 glyphs, .notdef and g1 to g100, are 500 wide and only g101 is 600.
    g->width(g, i == 101 ? 600 : 500);
    g->end(g);
  }
  FkTopDict top;
  FkFontDict fd;
  FkInitTopDict(&top);
  FkInitFontDict(&fd);
  fd.FontName.text = "Test";
  top.FDArray = &fd;
  top.FDArray_count = 1;
  ASSERT_EQ(FkCffWriteEndFont(writer.get(), &top), 0);
  ASSERT_EQ(FkCffWriteEndSet(writer.get()), 0);
  Reader reader(writer.program());
  FkTopDict* read = nullptr;
  ASSERT_EQ(reader.Start(&read), 0) << reader.messages();
  test::GlyphRecorder recorder;
  ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  ASSERT_EQ(recorder.glyphs.size(), 102u);
  int with_operand = 0;
  for (size_t i = 0; i < recorder.glyphs.size(); ++i) {
    const FkGlyphInfo& info = recorder.glyphs[i];
    // A glyph without a path or a width operand is a lone endchar, one byte long; a longer
    // charstring here must carry a width.
    with_operand += info.charstring.end - info.charstring.begin > 1;
    // The glyph is recognised by name, since the writer may have put the glyphs in another order.
    EXPECT_EQ(recorder.outlines[i], std::string(info.name.text) == "g101" ? "w600 e" : "w500 e");
  }
  EXPECT_EQ(with_operand, 1);
}

// A width operand takes as many bytes as the CharStrings offsets count for it, also at the ends of
// the 16-bit range, so the last glyph ends where the Private DICT begins.
TEST(FkCffWrite, WidthOperandsAtTheEndsOfTheirRange) {
  // The first two are the ends of the 16-bit range and 40000 lies beyond it. -1131.5 falls just
  // past -1131, the lowest value with a two-byte form, and has a fraction, so it needs the
  // five-byte 16.16 form.
  for (const float width : {-32768.0f, 32767.0f, 40000.0f, -1131.5f}) {
    const std::string program = OneGlyph(
        [](FkGlyphCallbacks* g) {
          g->move(g, 0, 0);
          g->line(g, 10, 0);
        },
        0, nullptr, {.notdef = 0, .glyph = width});
    Reader reader(program);
    FkTopDict* read = nullptr;
    ASSERT_EQ(reader.Start(&read), 0) << width;
    test::GlyphRecorder recorder;
    ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0) << width;
    ASSERT_EQ(recorder.glyphs.size(), 2u);
    // The font has no Private DICT data (defaultWidthX and nominalWidthX are 0).
    EXPECT_EQ(recorder.glyphs[1].charstring.end, program.size()) << width;
    // 16.16 holds 40000 only as its largest value, which %g rounds to 32768.
    char expected[32];
    std::snprintf(expected, sizeof expected, "w%g m0,0 l10,0 e", std::min(width, 32768.0f));
    EXPECT_EQ(recorder.outlines[1], expected) << width;
  }
}

TEST(FkCffWrite, LifecycleAndFailures) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  // A version the writer does not accept is turned down before any stream is opened, which the
  // count of opens confirms.
  EXPECT_EQ(FkCffWriteNew(&memory, streams.callbacks(), 0x1001b, kFkFigures), nullptr);
  EXPECT_EQ(streams.opens(), 0);
  // With the temporary stream missing, creation fails as a whole and returns null, so there is no
  // writer to free.
  streams.SetMissing(kFkStreamCffTemporary);
  EXPECT_EQ(FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures), nullptr);

  {
    Writer writer;
    // Ending a set to which no font was added succeeds and writes nothing.
    EXPECT_EQ(FkCffWriteEndSet(writer.get()), 0);
    EXPECT_TRUE(writer.program().empty());
  }
  {
    // A name-keyed font without .notdef.
    Writer writer;
    ASSERT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
    FkGlyphCallbacks* g = writer.glyphs();
    FkGlyphInfo glyph{};
    FkInitGlyphInfo(&glyph);
    glyph.name.text = "A";
    ASSERT_EQ(g->begin(g, &glyph), 0);
    g->end(g);
    FkTopDict top;
    FkFontDict fd;
    FkInitTopDict(&top);
    FkInitFontDict(&fd);
    top.FDArray = &fd;
    top.FDArray_count = 1;
    EXPECT_EQ(FkCffWriteEndFont(writer.get(), &top), kFkCffwNoNotdef);
    EXPECT_NE(writer.messages().find("missing .notdef glyph"), std::string::npos);
    // A CID-keyed font needs its Registry, Ordering and Supplement.
    top.flags = kFkTopCidKeyed;
    // The same writer and glyph are used again after the failed FkCffWriteEndFont; only the DICT
    // has changed, and with it the error.
    top.cid.Registry.text = "Reg";
    top.cid.Ordering.text = "";
    top.cid.Supplement = 0;
    EXPECT_EQ(FkCffWriteEndFont(writer.get(), &top), kFkCffwBadDict);
    // A glyph without a name is refused.
    FkGlyphInfo nameless{};
    FkInitGlyphInfo(&nameless);
    EXPECT_EQ(g->begin(g, &nameless), kFkGlyphFail);
  }
  {
    // In merge mode, a glyph sent twice is skipped as identical.
    Writer writer(CFFW_MERGE);
    ASSERT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
    FkGlyphCallbacks* g = writer.glyphs();
    FkGlyphInfo first{}, second{};
    FkInitGlyphInfo(&first);
    FkInitGlyphInfo(&second);
    first.name.text = second.name.text = "A";
    for (FkGlyphInfo* info : {&first, &second}) {
      // begin accepts the second A as well, because the two can be compared only once the whole
      // path has arrived; the verdict is in the status after end.
      ASSERT_EQ(g->begin(g, info), 0);
      g->move(g, 1, 1);
      g->line(g, 2, 1);
      g->end(g);
    }
    EXPECT_EQ(FkCffWriteStatus(writer.get()), kFkCffwIdentical);
    ASSERT_EQ(g->begin(g, &second), 0);  // the next glyph clears the status
    g->move(g, 1, 1);
    // The line ends at 3 instead of 2, so the glyph has the same name but another path and is
    // reported as different, not identical.
    g->line(g, 3, 1);
    g->end(g);
    EXPECT_EQ(FkCffWriteStatus(writer.get()), kFkCffwDifferent);
  }
  EXPECT_STREQ(FkCffWriteErrorString(11), "invalid FDArray");
  // 11 is a code with a text of its own, while 12 gets the general answer.
  EXPECT_STREQ(FkCffWriteErrorString(12), "unknown error");
}

}  // namespace
}  // namespace zolf

namespace zolf {
namespace {

// The CFF table of member 0 of an sfnt collection, found with the sfnt reader.
std::string MemberCff(const std::string& collection) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  streams.SetBytes(kFkStreamSfntSource, AsBytes(collection));
  FkSfntRead* reader = FkSfntReadNew(&memory, streams.callbacks(), kFkSfntReadVersion, kFkFigures);
  std::string cff;
  uint32_t version = 0;
  // The first start, at offset 0, opens the collection itself; only after that can the count and
  // the member offsets be asked for. The second start then opens member 0 at its own offset.
  if (FkSfntReadStartFont(reader, nullptr, 0, &version) == 0 && version == FkTag("ttcf") &&
      FkSfntReadCollectionCount(reader) > 1 &&
      FkSfntReadStartFont(reader, nullptr, FkSfntReadCollectionOffset(reader, 0), &version) == 0) {
    if (const FkSfntTable* table = FkSfntReadGetTable(reader, FkTag("CFF "))) {
      // The table offset counts from the start of the collection, not of the member, so it applies
      // to the whole string.
      cff = collection.substr(table->offset, table->length);
    }
  }
  // Reached on every path, so the reader is released also when the font was refused; cff is then
  // empty and the caller's check stops the test.
  FkSfntReadEndFont(reader);
  FkSfntReadFree(reader);
  return cff;
}

TEST(FkCffWrite, CidKeyedFontOfACollectionReadsBackTheSame) {
  LOAD_FONT(collection, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const std::string program = MemberCff(collection);
  ASSERT_FALSE(program.empty());
  FkTopDict* top = nullptr;
  std::string written;
  std::vector<std::string> before;
  {
    Reader reader(program);
    ASSERT_EQ(reader.Start(&top), 0) << reader.messages();
    EXPECT_TRUE(top->flags & kFkTopCidKeyed);
    EXPECT_GT(top->FDArray_count, 1);
    Writer writer(CFFW_EMBED | CFFW_KEEP_BLUES | CFFW_MERGE);
    ASSERT_EQ(FkCffWriteBeginFont(writer.get(), nullptr), 0);
    ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), writer.glyphs()), 0);
    // top belongs to the reader, so the font is ended while that reader is still open. Only the
    // finished bytes leave this block.
    ASSERT_EQ(FkCffWriteEndFont(writer.get(), top), 0) << writer.messages();
    ASSERT_EQ(FkCffWriteEndSet(writer.get()), 0);
    written = writer.program();
  }
  Reader original(program), copy(written);
  FkTopDict *a = nullptr, *b = nullptr;
  ASSERT_EQ(original.Start(&a), 0);
  ASSERT_EQ(copy.Start(&b), 0) << copy.messages();
  EXPECT_EQ(b->glyph_count, a->glyph_count);
  EXPECT_STREQ(b->cid.Registry.text, a->cid.Registry.text);
  EXPECT_STREQ(b->cid.Ordering.text, a->cid.Ordering.text);
  EXPECT_EQ(FkTopDictsDiffer(a, b), 0);
  // Glyphs keep their CIDs, font DICTs' names and paths (a sample, for time).
  test::GlyphRecorder first, second;
  // Both recorders use the same stride, so entry i stands for the same position in either font.
  first.stride = second.stride = 17;
  ASSERT_EQ(FkCffReadIterateGlyphs(original.get(), first.callbacks()), 0);
  ASSERT_EQ(FkCffReadIterateGlyphs(copy.get(), second.callbacks()), 0);
  ASSERT_EQ(first.glyphs.size(), second.glyphs.size());
  // Filters the recorded calls in the same way as Paths, leaving out the hints.
  auto path = [](const std::string& calls) {
    std::istringstream words(calls);
    std::string out;
    for (std::string word; words >> word;) {
      if (word[0] != 's' && word[0] != 'g') out += word + " ";
    }
    return out;
  };
  int differing = 0;
  for (size_t i = 0; i < first.glyphs.size(); ++i) {
    EXPECT_EQ(second.glyphs[i].cid, first.glyphs[i].cid);
    // The index of a font DICT may differ between the two programs, so each glyph's DICT is
    // compared by its name.
    EXPECT_STREQ(b->FDArray[second.glyphs[i].fd].FontName.text,
                 a->FDArray[first.glyphs[i].fd].FontName.text);
    // Differences are counted rather than reported one by one, so a general failure gives a single
    // number instead of a message for each sampled glyph.
    differing += path(first.outlines[i]) != path(second.outlines[i]);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zolf
