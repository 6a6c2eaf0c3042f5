/*
 * Runs the CFF reader over installed OpenType fonts and over small programs assembled by TestCff,
 * some of them damaged on purpose. A Reader puts the bytes into a memory stream, Start() yields
 * the Top DICT, and iteration then passes the glyphs to a GlyphRecorder, whose text form the tests
 * compare directly or reduce to numbers to set against FreeType. Start() has to succeed before
 * top() or an iteration is of use. Damaged input is checked by its code and, in places, by the
 * text in the message stream.
 */
#include "fontkit/cff_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cff_builder.h"
#include "fixtures.h"
#include "fontkit/sfnt_reader.h"
#include "fontkit/sfnt_writer.h"
#include "recorder.h"

namespace zolf {
namespace {

using test::TestCff;

// A reader over one font program in stream 5, with or without a message stream.
class Reader {
 public:
  // The block size and the missing message stream are arranged before FkCffReadNew gets the
  // callbacks, so they hold from the reader's first access on. A small block makes values straddle
  // two reads.
  explicit Reader(std::string_view font, bool messages = true, size_t block = 4096) {
    streams_.SetBytes(kFkStreamCffSource, AsBytes(font));
    streams_.SetBlockSize(block);
    if (!messages) streams_.SetMissing(kFkStreamCffMessages);
    reader_ = FkCffReadNew(&memory_, streams_.callbacks(), kFkCffReadVersion, kFkFigures);
  }
  // Ends the font whether or not Start() succeeded or a test has already ended it; the result is
  // ignored here.
  ~Reader() {
    FkCffReadEndFont(reader_);
    FkCffReadFree(reader_);
  }
  // origin is the position in the stream at which the font begins, 0 unless a test puts other
  // bytes ahead of it.
  int Start(uint32_t flags = 0, int64_t origin = 0) {
    return FkCffReadStartFont(reader_, flags, origin, &top_);
  }
  FkCffRead* get() { return reader_; }
  // top_ is null until Start() fills it, so call this only after a Start() that returned 0.
  const FkTopDict& top() const { return *top_; }
  std::string messages() const { return std::string(AsChars(streams_.Contents(6))); }

 private:
  FkMemCallbacks memory_ = FkLibraryMemory();
  FkMemoryStreams streams_;
  FkCffRead* reader_ = nullptr;
  FkTopDict* top_ = nullptr;
};

// Cuts the CFF table out of an sfnt. The table count is at byte 4 and the 16-byte directory
// records begin at byte 12, with the tag first, the offset at +8 and the length at +12. Without
// such a table the result is empty.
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

// The advance and the box of the control points of every glyph, as FreeType reads them.
struct Metrics {
  double advance, x_min, y_min, x_max, y_max;
  int contours;
};

// Returns an empty list, and leaves the name untouched, when FreeType cannot open the font;
// callers have to check for that before they compare.
std::vector<Metrics> FreeTypeMetrics(const std::string& font, std::string* postscript_name) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  std::vector<Metrics> metrics;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                         static_cast<FT_Long>(font.size()), 0, &face) == 0) {
    *postscript_name = FT_Get_Postscript_Name(face);
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
      // Without scaling the outline and the advance stay in font units, the units the reader
      // reports.
      FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE);
      FT_BBox box{};
      // The control box also covers off-curve points. That matches OurMetrics, which takes the
      // extremes of the listed points and never solves a curve.
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      metrics.push_back({double(face->glyph->metrics.horiAdvance), double(box.xMin),
                         double(box.yMin), double(box.xMax), double(box.yMax),
                         face->glyph->outline.n_contours});
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return metrics;
}

// The same from what the reader hands over.
Metrics OurMetrics(const std::string& calls) {
  // The box starts inside out, so the first point replaces both limits. As an example, "w0 m0,0
  // l10,0 e" gives advance 0, one contour and a box from 0,0 to 10,0.
  Metrics m{0, 1e9, 1e9, -1e9, -1e9, 0};
  std::istringstream words(calls);
  for (std::string word; words >> word;) {
    std::vector<double> values;
    // The first character names the call and the rest is a comma-separated list; for a bare "e"
    // the list is empty.
    std::istringstream numbers(word.substr(1));
    for (std::string number; std::getline(numbers, number, ',');)
      values.push_back(std::stod(number));
    if (word[0] == 'w') {
      m.advance = values[0];
      continue;
    }
    if (!std::strchr("mlcf", word[0])) continue;  // stems, operators, the end
    if (word[0] == 'm') ++m.contours;
    // An f word has one number ahead of its points, so its pairs start at index 1.
    for (size_t i = word[0] == 'f' ? 1 : 0; i + 1 < values.size(); i += 2) {
      m.x_min = std::min(m.x_min, values[i]);
      m.x_max = std::max(m.x_max, values[i]);
      m.y_min = std::min(m.y_min, values[i + 1]);
      m.y_max = std::max(m.y_max, values[i + 1]);
    }
  }
  // A glyph without contours, such as a space, would keep the inside-out limits; FreeType reports
  // a box of zeros for it.
  if (m.contours == 0) m.x_min = m.y_min = m.x_max = m.y_max = 0;
  return m;
}

TEST(FkCffRead, ReadsInstalledOpenTypeFontsAsFreeTypeDoes) {
  for (const char* path :
       {test::kOpenTypeFont, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
        "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf"}) {
    LOAD_FONT(font, path);
    // FreeType reads the bare program too, and then takes the widths from the charstrings.
    std::string postscript_name;
    const std::vector<Metrics> expected = FreeTypeMetrics(CffTable(font), &postscript_name);
    ASSERT_FALSE(expected.empty());
    // The padding puts the program at byte 100, so a reader that took its offsets from the start
    // of the stream instead of the origin would land in the wrong place.
    const std::string bare = std::string(100, '\0') + CffTable(font);
    // Two runs for each font: the whole file in blocks of 7 bytes, then the bare program behind
    // its padding in large blocks.
    for (const auto& [bytes, origin, block] :
         {std::tuple<std::string_view, int, size_t>{font, 0, 7}, {bare, 100, 4096}}) {
      Reader reader(bytes, true, block);
      ASSERT_EQ(reader.Start(0, origin), 0) << path << " " << reader.messages();
      const FkTopDict& top = reader.top();
      EXPECT_EQ(top.flags & kFkTopCidKeyed, 0u);
      EXPECT_EQ(top.source_kind, kFkSourceNameKeyedCff);
      EXPECT_EQ(top.FDArray_count, 1);
      EXPECT_STREQ(top.FDArray[0].FontName.text, postscript_name.c_str());
      EXPECT_EQ(top.glyph_count, static_cast<int32_t>(expected.size()));
      EXPECT_EQ(top.units_per_em, 1000);
      // The bare program has no OS/2 table to take the value from.
      if (origin == 0) {
        EXPECT_GE(top.FSType, 0);  // from OS/2
      }
      test::GlyphRecorder recorder;
      ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
      ASSERT_EQ(recorder.outlines.size(), expected.size());
      EXPECT_STREQ(recorder.glyphs[0].name.text, ".notdef");
      for (size_t i = 0; i < expected.size(); ++i) {
        const Metrics ours = OurMetrics(recorder.outlines[i]);
        EXPECT_EQ(ours.advance, expected[i].advance) << path << " glyph " << i;
        EXPECT_EQ(ours.contours, expected[i].contours) << path << " glyph " << i;
        // FreeType's box holds whole units while the reader may hand over fractions, hence the
        // tolerance of 1.
        EXPECT_NEAR(ours.x_min, expected[i].x_min, 1) << path << " glyph " << i;
        EXPECT_NEAR(ours.y_max, expected[i].y_max, 1) << path << " glyph " << i;
      }
      EXPECT_EQ(FkCffReadEndFont(reader.get()), 0);
    }
  }
}

TEST(FkCffRead, HandshakeAndErrorTexts) {
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  // An older version is refused as well; the two have to match.
  EXPECT_EQ(FkCffReadNew(&memory, streams.callbacks(), kFkCffReadVersion - 1, kFkFigures), nullptr);
  EXPECT_STREQ(FkCffReadErrorString(35), "invalid FDArray");
  // 35 has a text of its own; the next number gets the fallback.
  EXPECT_STREQ(FkCffReadErrorString(36), "unknown error");
  EXPECT_STREQ(FkFontDictErrorString(20), "regular zone overlap");
}

// The name-keyed base that tests alter: four glyphs, of which only glyph 1 draws anything. The
// standard strings take SIDs 0 to 390, so "a", "b" and "c" are 391, 392 and 393, the numbers used
// in the DICT texts below.
TestCff Simple() {
  TestCff cff;
  cff.strings = {"a", "b", "c"};
  cff.charstrings = {"500 endchar", "0 0 rmoveto 10 hlineto endchar", "endchar", "endchar"};
  // Format 0 lists one two-byte SID per glyph and leaves out .notdef. The explicit length is
  // needed because the literal contains zero bytes.
  cff.charset = std::string("\0\0\x49\0\x4a\0\x4b", 7);  // h, i, j
  return cff;
}

TEST(FkCffRead, StoresDictValuesAsTheyStand) {
  TestCff cff = Simple();
  cff.top = "391 version 392 Notice 139 UniqueID -108 ItalicAngle 1 2 3 4 FontBBox";
  cff.private_dict = "-15 0 500 15 BlueValues 60 StdHW 0.5 BlueScale 1 ForceBold";
  Reader reader(cff.Build());
  ASSERT_EQ(reader.Start(), 0) << reader.messages();
  const FkTopDict& top = reader.top();
  EXPECT_STREQ(top.version.text, "a");
  EXPECT_STREQ(top.Notice.text, "b");
  EXPECT_EQ(top.UniqueID, 139);
  EXPECT_EQ(top.ItalicAngle, -108);
  EXPECT_EQ(top.FontBBox[3], 4);
  EXPECT_EQ(top.UnderlinePosition, -100);  // a default
  const FkPrivateDict& priv = top.FDArray[0].Private;
  ASSERT_EQ(priv.BlueValues.count, 4);
  // BlueValues are stored as differences and come back as sums: -15, -15 + 0 = -15, -15 + 500 =
  // 485, 485 + 15 = 500.
  EXPECT_EQ(std::vector<float>(priv.BlueValues.values, priv.BlueValues.values + 4),
            (std::vector<float>{-15, -15, 485, 500}));
  EXPECT_EQ(priv.StdHW, 60);
  EXPECT_EQ(priv.BlueScale, 0.5f);
  EXPECT_EQ(priv.ForceBold, 1);
  // Not in the DICT, and -1 marks it as absent.
  EXPECT_EQ(priv.StdVW, -1);
  EXPECT_STREQ(top.FDArray[0].FontName.text, "TestFont");
  EXPECT_EQ(top.FDArray[0].FontMatrix.count, 0);
  EXPECT_EQ(top.units_per_em, 1000);

  test::GlyphRecorder recorder;
  ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  ASSERT_EQ(recorder.glyphs.size(), 4u);
  EXPECT_STREQ(recorder.glyphs[1].name.text, "h");  // a standard string
  EXPECT_EQ(recorder.glyphs[1].name.sid, 73);
  // The Standard encoding gives each glyph the code of its name.
  EXPECT_EQ(recorder.glyphs[1].encoding.code, 'h');
  EXPECT_EQ(recorder.glyphs[3].encoding.code, 'j');
  EXPECT_EQ(recorder.glyphs[0].encoding.code, -1);
  // The charstring gives no width, so the advance is defaultWidthX, which is 0 when the Private
  // DICT does not set it.
  EXPECT_EQ(recorder.outlines[1], "w0 m0,0 l10,0 e");
}

TEST(FkCffRead, FontMatrixGivesUnitsPerEm) {
  struct Case {
    const char* matrix;
    // A count of 0 means that the matrix is the default one and is not kept. Units are the inverse
    // of the scale: 1 / 0.0005 = 2000. The last matrix has zeros on its diagonal and gives 1 /
    // 0.001 = 1000, not the 4000 that 0.00025 would lead to.
    int32_t count, units;
  } cases[] = {{"0.001 0 0 0.001 0 0 FontMatrix", 0, 1000},
               {"0.0005 0 0 0.0005 0 0 FontMatrix", 6, 2000},
               {"0 0.00025 0.001 0 0 0 FontMatrix", 6, 1000}};
  for (const Case& c : cases) {
    TestCff cff = Simple();
    cff.top = c.matrix;
    Reader reader(cff.Build());
    ASSERT_EQ(reader.Start(), 0) << c.matrix;
    EXPECT_EQ(reader.top().FDArray[0].FontMatrix.count, c.count) << c.matrix;
    EXPECT_EQ(reader.top().units_per_em, c.units) << c.matrix;
  }
}

TEST(FkCffRead, EncodingsAndTheirLimits) {
  // With the Standard encoding, codes stop at the first glyph whose SID has none.
  TestCff cff = Simple();
  cff.charset = std::string("\0\0\x49\1\x89\0\x4b", 7);  // h, SID 393 ("c"), j
  {
    Reader reader(cff.Build());
    ASSERT_EQ(reader.Start(), 0);
    test::GlyphRecorder recorder;
    ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
    EXPECT_EQ(recorder.glyphs[1].encoding.code, 'h');
    EXPECT_STREQ(recorder.glyphs[2].name.text, "c");
    // j has a Standard code, yet gets none because glyph 2 before it ended the assignment.
    EXPECT_EQ(recorder.glyphs[3].encoding.code, -1);
  }
  // Format 1 ranges, and a supplement that gives glyph 1 a second code.
  cff = Simple();
  // The high bit of 0x81 announces supplements, the rest is format 1. One range starts at 0x41
  // with 2 more codes, so glyphs 1 to 3 get 0x41 to 0x43. The one supplement gives code 0x61 to
  // SID 0x49, which is h, glyph 1.
  cff.encoding = std::string("\x81\1\x41\2\1\x61\0\x49", 8);
  {
    Reader reader(cff.Build());
    ASSERT_EQ(reader.Start(), 0);
    test::GlyphRecorder recorder;
    ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
    EXPECT_EQ(recorder.glyphs[1].encoding.code, 0x41);
    ASSERT_NE(recorder.glyphs[1].encoding.next, nullptr);
    EXPECT_EQ(recorder.glyphs[1].encoding.next->code, 0x61);
    EXPECT_EQ(recorder.glyphs[3].encoding.code, 0x43);
  }
}

TEST(FkCffRead, PostScriptTextGivesFsTypeAndOrigFontType) {
  // An OpenType font whose OS/2 fsType is 4 and whose PostScript text says 8.
  TestCff cff = Simple();
  cff.strings = {"/FSType 8 def", "/OrigFontType /CID def"};
  cff.top = "391 PostScript";
  const std::string program = cff.Build();
  std::string os2(16, '\0');
  // fsType is the big-endian pair at bytes 8 and 9, so setting the low byte makes it 4.
  os2[9] = 4;
  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  FkSfntWrite* writer =
      FkSfntWriteNew(&memory, streams.callbacks(), kFkSfntWriteVersion, kFkFigures);
  // The callbacks capture nothing, so client points back at the Table, where write finds its
  // bytes. The array must therefore stay in place until the tables are written.
  struct Table {
    FkSfntTableClient record;
    const std::string* bytes;
  } tables[2];
  const std::string* contents[2] = {&program, &os2};
  const uint32_t tags[2] = {FkTag("CFF "), FkTag("OS/2")};
  for (int i = 0; i < 2; ++i) {
    tables[i].bytes = contents[i];
    tables[i].record.client = &tables[i];
    tables[i].record.tag = tags[i];
    tables[i].record.fill = [](FkSfntTableClient*, int*) { return 0; };
    tables[i].record.write = [](FkSfntTableClient* self, FkStreamCallbacks* s, FkStream* stream,
                                int*, uint32_t*) {
      const std::string& bytes = *static_cast<Table*>(self->client)->bytes;
      s->write(s, stream, bytes.size(), bytes.data());
      return 0;
    };
    ASSERT_EQ(FkSfntWriteAddTable(writer, &tables[i].record), 0);
  }
  // The order is fixed: add the tables, fill them, then write them with the sfnt tag.
  ASSERT_EQ(FkSfntWriteFillTables(writer), 0);
  ASSERT_EQ(FkSfntWriteTables(writer, nullptr, FkTag("OTTO")), 0);
  FkSfntWriteFree(writer);
  const std::string otf(AsChars(streams.Contents(kFkStreamSfntDestination)));
  {
    Reader reader(otf);
    ASSERT_EQ(reader.Start(), 0) << reader.messages();
    EXPECT_EQ(reader.top().FSType, 4);
    // The definition was the whole text, so nothing is left once it has been taken out.
    EXPECT_EQ(reader.top().PostScript.text, nullptr);
    EXPECT_NE(reader.messages().find("two FSTypes (OS/2 value retained, CFF value removed)"),
              std::string::npos);
  }
  {
    // The same program without the sfnt around it: no OS/2 value competes, and the 8 from the text
    // stands.
    Reader reader(program);
    ASSERT_EQ(reader.Start(), 0);
    EXPECT_EQ(reader.top().FSType, 8);
  }
  // SID 392 is the second string, /OrigFontType /CID def.
  cff.top = "392 PostScript";
  {
    Reader reader(cff.Build());
    ASSERT_EQ(reader.Start(), 0);
    EXPECT_EQ(reader.top().OrigFontType, 1);
    EXPECT_EQ(reader.top().PostScript.text, nullptr);
  }
  // 70000 does not fit the 16 bits of an fsType, x is not a number and /Other is not a known type.
  // The expected code follows from the key in the text.
  for (const char* bad : {"/FSType 70000 def", "/FSType x def", "/OrigFontType /Other def"}) {
    cff.strings = {bad};
    cff.top = "391 PostScript";
    Reader reader(cff.Build());
    EXPECT_EQ(reader.Start(), std::string(bad).find("Orig") != std::string::npos
                                  ? kFkCffBadOrigFontType
                                  : kFkCffBadFsType)
        << bad;
  }
}

TEST(FkCffRead, CidKeyedFontsSelectTheirFontDicts) {
  TestCff cff = Simple();
  cff.charset = std::string("\2\0\1\0\2", 5);  // CIDs 1 to 3 for glyphs 1 to 3
  // ROS takes two SIDs and a supplement number, so Registry is "a" and Ordering is "b".
  cff.top = "391 392 0 ROS";
  // No glyph selects FD 1, yet it still counts among the three.
  cff.fd_dicts = {"", "1 LanguageGroup", ""};
  // Format 3: two ranges, each a first glyph and an FD, then the glyph count 4 as the end marker.
  cff.fdselect = std::string("\3\0\2\0\0\0\0\2\2\0\4", 11);  // glyphs 0-1: FD 0, 2-3: FD 2
  // The builder shares this Private DICT among the FDs, so a glyph of FD 0 carries the
  // LanguageGroup flag too.
  cff.private_dict = "1 LanguageGroup";
  Reader reader(cff.Build());
  ASSERT_EQ(reader.Start(), 0) << reader.messages();
  const FkTopDict& top = reader.top();
  EXPECT_EQ(top.flags & kFkTopCidKeyed, kFkTopCidKeyed);
  EXPECT_EQ(top.source_kind, kFkSourceCidKeyedCff);
  EXPECT_EQ(top.FDArray_count, 3);
  EXPECT_STREQ(top.cid.Registry.text, "a");
  EXPECT_STREQ(top.cid.CIDFontName.text, "TestFont");
  test::GlyphRecorder recorder;
  ASSERT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  EXPECT_EQ(recorder.glyphs[3].cid, 3);
  EXPECT_EQ(recorder.glyphs[3].fd, 2);
  EXPECT_EQ(recorder.glyphs[1].fd, 0);
  EXPECT_TRUE(recorder.glyphs[1].flags & kFkGlyphCidKeyed);
  EXPECT_TRUE(recorder.glyphs[1].flags & kFkGlyphLanguageGroup1);
}

TEST(FkCffRead, InvalidOperatorsAreSkippedOnlyWithAMessageStream) {
  TestCff cff = Simple();
  // An unassigned one-byte operator and an unassigned escaped one, each with an operand that has
  // to be dropped along with it.
  cff.top = "5 op22 5 esc40";
  const std::string program = cff.Build();
  {
    Reader reader(program, false);
    EXPECT_EQ(reader.Start(), kFkCffBadOperator);
  }
  Reader reader(program, true);
  EXPECT_EQ(reader.Start(), 0);
  EXPECT_NE(reader.messages().find("Invalid DICT op 22 (ignored)"), std::string::npos);
  EXPECT_NE(reader.messages().find("Invalid DICT op ESC40 (ignored)"), std::string::npos);
  // Simple() has an empty Private DICT, so this report comes besides the two about operators.
  EXPECT_NE(reader.messages().find("/BlueValues missing: FD[0]"), std::string::npos);
}

TEST(FkCffRead, DamagedProgramsGiveCodes) {
  // A DICT may stack at most 48 operands, so 49 are one too many.
  std::string operands;
  for (int i = 0; i < 49; ++i) operands += "1 ";
  std::string fds;
  // Cases change Simple() in one respect. Its strings end at SID 393, so 394 is out of bounds.
  // Only 3 glyphs follow .notdef, so a charset range of 1 + 3 glyphs, or an encoding of 4 codes,
  // runs past them. The supplement names SID 0x120, which no glyph has.
  struct Case {
    const char* what;
    std::function<void(TestCff&)> change;
    int code;
  } cases[] = {
      {"49 operands", [&](TestCff& c) { c.top = operands + "FontBBox"; }, kFkCffStackOverflow},
      {"too few", [](TestCff& c) { c.top = "1 2 3 FontBBox"; }, kFkCffStackUnderflow},
      {"SID past the strings", [](TestCff& c) { c.top = "394 version"; }, kFkCffSidBounds},
      {"charset range past the end", [](TestCff& c) { c.charset = std::string("\1\0\x8a\3", 4); },
       kFkCffBadCharset},
      {"charset format", [](TestCff& c) { c.charset = std::string("\7", 1); }, kFkCffBadCharset},
      {"encoding past the glyphs", [](TestCff& c) { c.encoding = std::string("\0\4\1\2\3\4", 6); },
       kFkCffBadEncoding},
      {"supplement of no glyph",
       [](TestCff& c) { c.encoding = std::string("\x80\0\1\x41\1\x20", 6); }, kFkCffBadSupplement},
      {"empty charstring",
       [](TestCff& c) {
         // Raw bytes, where 0x0e is endchar. The empty item makes two neighbouring offsets of the
         // INDEX equal.
         c.raw_charstrings = true, c.charstrings = {"\x0e", "", "\x0e"};
       },
       kFkCffBadIndexOffsets},
      {"charstring type", [](TestCff& c) { c.top = "1 CharstringType"; }, kFkCffBadCharstringType},
      {"chameleon", [](TestCff& c) { c.top = "1 SyntheticBase"; }, kFkCffChameleon},
      {"lenIV", [](TestCff& c) { c.top = "4 lenIV"; }, kFkCffBadOperator},
      {"bad real", [](TestCff& c) { c.top = "1.2.3 ItalicAngle"; }, kFkCffBadReal},
      {"zero matrix", [](TestCff& c) { c.top = "0 0 0 0 0 0 FontMatrix"; }, kFkCffBadFontMatrix},
      {"array size", [](TestCff& c) { c.private_dict = "BlueValues"; }, kFkCffBadArraySize},
      {"CID without FDArray", [](TestCff& c) { c.top = "391 392 0 ROS"; }, kFkCffNoFdArray},
      {"257 font DICTs",
       [](TestCff& c) {
         c.top = "391 392 0 ROS";
         c.fd_dicts.assign(257, "");
         // Format 0 with FD 0 for the four glyphs: the FDSelect itself is valid, so the number of
         // font DICTs is what fails.
         c.fdselect = std::string(5, '\0');
       },
       kFkCffBadFdArray},
      {"FDSelect naming FD 5 of 3",
       [](TestCff& c) {
         c.top = "391 392 0 ROS";
         c.fd_dicts.assign(3, "");
         // One range from glyph 0 to the end marker 4, with FD 5 where only 0 to 2 exist.
         c.fdselect = std::string("\3\0\1\0\0\5\0\4", 8);
       },
       kFkCffBadFdSelect},
      {"CID without FDSelect",
       [](TestCff& c) {
         c.top = "391 392 0 ROS";
         // fdselect stays empty, so the builder leaves the operator out.
         c.fd_dicts.assign(1, "");
       },
       kFkCffNoFdSelect},
  };
  for (const Case& c : cases) {
    // A new font for each case, so that changes do not add up.
    TestCff cff = Simple();
    c.change(cff);
    Reader reader(cff.Build());
    EXPECT_EQ(reader.Start(), c.code) << c.what << ": " << reader.messages();
  }

  const std::string good = Simple().Build();
  // Damage that the builder cannot express, made on the finished bytes. The header is 4 bytes and
  // the count of the Name INDEX 2, so byte 6 is that INDEX's offset size. The huge INDEX claims
  // data up to 0x7fffffff and must end as a stream error, since the bytes are not there.
  struct Raw {
    const char* what;
    std::string bytes;
    int code;
  } raws[] = {
      {"header only", good.substr(0, 4), kFkCffStreamError},
      {"major version 2", "\2" + good.substr(1), kFkCffNotCff},
      {"offset size 5", good.substr(0, 6) + "\5" + good.substr(7), kFkCffBadIndexHeader},
      {"two fonts", good.substr(0, 4) + std::string("\0\2\1\1\2\3xy", 8), kFkCffFontSet},
      {"huge INDEX count", good.substr(0, 4) + std::string("\0\1\4\0\0\0\1\x7f\xff\xff\xff", 11),
       kFkCffStreamError},
      {"an sfnt without CFF", std::string("OTTO\0\1\0\0\0\0\0\0glyf\0\0\0\0\0\0\0\0\0\0\0\0", 28),
       kFkCffNoCffTable},
      {"TrueType", std::string("\0\1\0\0\0\1\0\0\0\0\0\0glyf\0\0\0\0\0\0\0\0\0\0\0\0", 28),
       kFkCffNotCff},
      {"a damaged sfnt", std::string("OTTO\0\1\0\0", 8), kFkCffSfntError},
  };
  for (const Raw& raw : raws) {
    Reader reader(raw.bytes);
    EXPECT_EQ(reader.Start(), raw.code) << raw.what;
  }
}

TEST(FkCffRead, GlyphErrorsAndClientAnswers) {
  TestCff cff = Simple();
  // With fewer than 1240 subroutines the bias is 107, so the operand -107 calls subroutine 0.
  cff.charstrings = {"endchar", "-107 callsubr endchar", "endchar"};
  cff.charset = std::string("\0\0\x49\0\x4a", 5);
  // The subroutine calls itself, so the nesting limit has to stop it.
  cff.local_subrs = {"-107 callsubr return"};
  Reader reader(cff.Build());
  ASSERT_EQ(reader.Start(), 0);
  test::GlyphRecorder recorder;
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), kFkCffCharstringError);
  EXPECT_NE(reader.messages().find("(t2c) invalid local subroutine call <h>"), std::string::npos);
  // The same reader goes on being used after the failed iteration.
  recorder.begin_answer = kFkGlyphSkip;  // nothing is parsed, so nothing fails
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), 0);
  recorder.begin_answer = kFkGlyphQuit;
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), kFkCffClientQuit);
  recorder.begin_answer = kFkGlyphFail;
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), kFkCffClientFailed);
}

TEST(FkCffRead, ProgramCutInItsCharstrings) {
  const std::string good = Simple().Build();
  // With no Private entries or subroutines, the program ends with the charstrings, so the missing
  // byte is the endchar of j. The offsets are intact and Start() succeeds; the loss shows only
  // when that glyph is parsed.
  Reader reader(good.substr(0, good.size() - 1));
  ASSERT_EQ(reader.Start(), 0);
  test::GlyphRecorder recorder;
  EXPECT_EQ(FkCffReadIterateGlyphs(reader.get(), recorder.callbacks()), kFkCffCharstringError);
  EXPECT_NE(reader.messages().find("(t2c) source stream error <j>"), std::string::npos);
  // The header takes 4 bytes, the Name INDEX 13 and the start of the Top DICT INDEX 5, so the cut
  // at 30 falls inside the Top DICT data and Start() itself fails.
  Reader cut(good.substr(0, 30));
  EXPECT_EQ(cut.Start(), kFkCffStreamError);
  EXPECT_EQ(cut.messages(), "source stream error");
}

TEST(FkCffRead, RecordComparisons) {
  TestCff cff = Simple();
  cff.private_dict = "-15 0 500 15 BlueValues";
  Reader a(cff.Build());
  // A last difference of 16 moves the top of the second zone from 500 to 501.
  cff.private_dict = "-15 0 500 16 BlueValues";
  Reader b(cff.Build());
  cff.private_dict = "-15 0 500 15 BlueValues 3 ExpansionFactor";
  Reader c(cff.Build());
  ASSERT_EQ(a.Start(), 0);
  ASSERT_EQ(b.Start(), 0);
  ASSERT_EQ(c.Start(), 0);
  EXPECT_EQ(FkTopDictsDiffer(&a.top(), &a.top()), 0);
  // The two differ only in a Private DICT, so the comparison of Top DICTs has to reach down into
  // FDArray.
  EXPECT_NE(FkTopDictsDiffer(&a.top(), &b.top()), 0);
  EXPECT_NE(FkPrivateDictsDiffer(&a.top().FDArray[0].Private, &c.top().FDArray[0].Private), 0);
  FkFontDict renamed = a.top().FDArray[0];
  renamed.FontName.text = "Other";
  // FontName does not take part in the comparison.
  EXPECT_EQ(FkFontDictsDiffer(&a.top().FDArray[0], &renamed), 0);
  // NaN is unequal to itself, so even a record held against itself counts as different: the values
  // are compared as floats, not as bytes.
  renamed.Private.BlueScale = NAN;
  EXPECT_NE(FkFontDictsDiffer(&renamed, &renamed), 0);
}

}  // namespace
}  // namespace zolf
