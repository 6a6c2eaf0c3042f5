/*
 * Runs FkType2Parse over short charstrings written as text and compares its return code and the
 * drawing calls it makes with expected strings. Parse encodes a Glyph's charstrings into one byte
 * stream, describes them to the parser as byte ranges, and returns what a GlyphRecorder took down.
 * In the recorded text w is the width, m, l and c are moves, lines and curves, f is a flex, s a
 * stem, and g an operator passed on with its operands. Most tests are tables of such pairs, and
 * each parse gets a fresh recorder.
 */
#include "fontkit/type2_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charstrings.h"
#include "fontkit/memory_streams.h"
#include "recorder.h"

namespace zolf {
namespace {

using test::Charstring;

// One glyph's charstring and its subroutines, laid out in one source stream.
struct Glyph {
  std::string charstring;
  std::vector<std::string> local;
  std::vector<std::string> global;
  uint32_t options = 0;
  float default_width = 0;
  float nominal_width = 0;
  uint16_t info_flags = 0;
  // Components for seac: StandardEncoding code to charstring.
  std::vector<std::pair<int, std::string>> components;
};

struct Result {
  int code;
  std::string calls;
};

Result Parse(const Glyph& glyph) {
  FkMemoryStreams streams;
  std::string bytes;
  // The range is taken before the append, so it runs from the old size to the old size plus that
  // of the text: charstrings of 5 and 3 bytes placed first get 0 to 5 and 5 to 8.
  auto place = [&](const std::string& text) {
    const FkCharstringRange range{static_cast<uint32_t>(bytes.size()),
                                  static_cast<uint32_t>(bytes.size() + text.size())};
    bytes += text;
    return range;
  };
  const FkCharstringRange main = place(Charstring(glyph.charstring));
  std::vector<FkCharstringRange> local, global;
  for (const std::string& text : glyph.local) local.push_back(place(Charstring(text)));
  for (const std::string& text : glyph.global) global.push_back(place(Charstring(text)));
  // The lookup below has to convert to a plain function pointer, so it can capture nothing and
  // reaches the components through this static. Without the clear, a glyph would still find the
  // components of the glyph parsed before it.
  static std::vector<std::pair<int, FkCharstringRange>> components;
  components.clear();
  for (const auto& [code, text] : glyph.components) {
    components.emplace_back(code, place(Charstring(text)));
  }
  // The bytes are handed over after the last charstring is placed, since an append can move the
  // string's storage.
  streams.SetBytes(0, AsBytes(bytes));
  streams.SetBlockSize(3);

  FkType2Source source{};
  source.options = glyph.options;
  source.stream = streams.Handle(0);
  source.streams = streams.callbacks();
  source.local = {static_cast<int32_t>(local.size()), local.data()};
  source.global = {static_cast<int32_t>(global.size()), global.data()};
  source.defaultWidthX = glyph.default_width;
  source.nominalWidthX = glyph.nominal_width;
  // A code that is not among the components gives false and leaves the range untouched; the seac
  // test relies on this for its unknown accent.
  source.lookup = [](void*, int code, FkCharstringRange* range) {
    for (const auto& [known, at] : components) {
      if (known == code) {
        *range = at;
        return true;
      }
    }
    return false;
  };
  if (glyph.options & kFkType2Transform) {
    // In the order a b c d tx ty: x becomes 2x + 0.2y and y becomes 1 - y.
    const float transform[6] = {2, 0, 0.2f, -1, 0, 1};
    std::copy(transform, transform + 6, source.transform);
  } else {
    // The source starts out all zero, so the two scale entries are set to 1 to make the matrix the
    // identity.
    source.transform[0] = source.transform[3] = 1;
  }
  test::GlyphRecorder recorder;
  FkGlyphInfo info{};
  info.flags = glyph.info_flags;
  recorder.callbacks()->info = &info;
  const int code = FkType2Parse(main, &source, recorder.callbacks());
  return {code, recorder.last()};
}

// An operand beyond those that the first stack-clearing operator needs is the width, as a
// difference from the nominal width; without one the default width holds. In "-5 10 20 rmoveto"
// the operator takes two operands, so -5 is left over and 600 - 5 gives 595. Stems come in pairs,
// so the odd 7 before "10 20 hstem" gives 100 + 7.
TEST(FkType2Parse, WidthComesFromTheFirstStackClearingOperator) {
  struct Case {
    const char* charstring;
    float default_width, nominal_width;
    const char* calls;
  } cases[] = {
      {"100 hmoveto endchar", 500, 600, "w500 m100,0"},
      {"50 100 hmoveto endchar", 500, 600, "w650 m100,0"},
      {"10 20 rmoveto endchar", 500, 600, "w500 m10,20"},
      {"-5 10 20 rmoveto endchar", 500, 600, "w595 m10,20"},
      {"7 10 20 hstem 30 vmoveto endchar", 0, 100, "w107 s0:10,30 m0,30"},
      {"endchar", 321, 0, "w321"},
      {"12 endchar", 0, 8, "w20"},
  };
  for (const Case& c : cases) {
    Glyph glyph;
    glyph.charstring = c.charstring;
    glyph.default_width = c.default_width;
    glyph.nominal_width = c.nominal_width;
    const Result result = Parse(glyph);
    EXPECT_EQ(result.code, 0) << c.charstring;
    EXPECT_EQ(result.calls, c.calls) << c.charstring;
  }
  // With the width-only option the width is sent and the move and line after it are not.
  Glyph only_width;
  only_width.charstring = "50 100 hmoveto 10 10 rlineto endchar";
  only_width.nominal_width = 600;
  only_width.options = kFkType2WidthOnly;
  EXPECT_EQ(Parse(only_width).calls, "w650");
}

// Operands are relative to the current point, and the calls carry running sums. The 0 in front of
// the first move is the width operand. An odd operand count in the one-direction curves adds the
// missing coordinate: in "1 2 3 4 5 hhcurveto" the leading 1 is the first dy, so the points are
// 2,1 then 5,5 then 10,5.
TEST(FkType2Parse, PathOperatorsSendAbsolutePoints) {
  struct Case {
    const char* charstring;
    const char* calls;
  } cases[] = {
      {"0 10 10 rmoveto 5 0 0 5 rlineto 3 4 hlineto 2 vlineto endchar",
       "w0 m10,10 l15,10 l15,15 l18,15 l18,19 l18,21"},
      {"0 0 0 rmoveto 1 2 3 4 5 6 rrcurveto endchar", "w0 m0,0 c1,2,4,6,9,12"},
      {"0 0 0 rmoveto 1 2 3 4 5 hhcurveto endchar", "w0 m0,0 c2,1,5,5,10,5"},
      {"0 0 0 rmoveto 1 2 3 4 vvcurveto endchar", "w0 m0,0 c0,1,2,4,2,8"},
      {"0 0 0 rmoveto 1 2 3 4 5 hvcurveto endchar", "w0 m0,0 c1,0,3,3,8,7"},
      {"0 0 0 rmoveto 1 2 3 4 1 2 3 4 vhcurveto endchar", "w0 m0,0 c0,1,2,4,6,4 c7,4,9,7,9,11"},
      {"0 0 0 rmoveto 1 1 1 1 1 1 5 5 rcurveline endchar", "w0 m0,0 c1,1,2,2,3,3 l8,8"},
      {"0 0 0 rmoveto 5 5 1 1 1 1 1 1 rlinecurve endchar", "w0 m0,0 l5,5 c6,6,7,7,8,8"},
  };
  for (const Case& c : cases) {
    Glyph glyph;
    glyph.charstring = c.charstring;
    const Result result = Parse(glyph);
    EXPECT_EQ(result.code, 0) << c.charstring;
    EXPECT_EQ(result.calls, c.calls) << c.charstring;
  }
  // With the transform, points, stems and the width are scaled and moved.
  Glyph scaled;
  // The point 10,10 goes to 2*10 + 0.2*10 = 22 and 1 - 10 = -9. The stem from 10 to 16 and the
  // width 4 are just doubled, to 20,32 and 8.
  scaled.charstring = "4 10 6 vstem 10 10 rmoveto endchar";
  scaled.options = kFkType2Transform;
  EXPECT_EQ(Parse(scaled).calls, "w8 s1:20,32 m22,-9");
}

// The number after f is the flex depth: 50 where the operator has no operand for it, the last
// operand for flex. In flex1 the first five deltas sum to 5,1; the horizontal part is larger, so
// the final 4 is a dx, giving x = 9, and y returns to the start. Arithmetic results show up as the
// operands of the move: "5 6 4 3 ifelse" leaves 6, since 4 is not at most 3.
TEST(FkType2Parse, FlexFormsAndArithmetic) {
  struct Case {
    const char* charstring;
    const char* calls;
  } cases[] = {
      {"0 0 5 rmoveto 1 2 3 4 5 6 7 hflex endchar", "w0 m0,5 f50,1,5,3,8,7,8,12,8,18,5,25,5"},
      {"0 0 0 rmoveto 1 1 1 1 1 1 1 -1 1 -1 1 -1 25 flex endchar",
       "w0 m0,0 f25,1,1,2,2,3,3,4,2,5,1,6,0"},
      {"0 0 0 rmoveto 1 1 1 1 1 1 1 -1 1 -1 4 flex1 endchar",
       "w0 m0,0 f50,1,1,2,2,3,3,4,2,5,1,9,0"},
      {"0 1 2 2 1 roll rmoveto endchar", "w0 m2,1"},
      {"0 1 2 0 5 roll rmoveto endchar", "w0 m1,2"},
      {"0 7 0 put 0 get 3 rmoveto endchar", "w0 m7,3"},
      {"0 9 4 sub 2 3 mul rmoveto endchar", "w0 m5,6"},
      {"0 1 2 3 4 ifelse 5 6 4 3 ifelse rmoveto endchar", "w0 m1,6"},
      {"4 sqrt 3 2 1 index exch drop drop rmoveto endchar", "w0 m2,3"},
      {"0 3 4 threestemoff rmoveto endchar", "g3110:0,3,4 w0 m3,4"},
  };
  for (const Case& c : cases) {
    Glyph glyph;
    glyph.charstring = c.charstring;
    const Result result = Parse(glyph);
    EXPECT_EQ(result.code, 0) << c.charstring;
    EXPECT_EQ(result.calls, c.calls) << c.charstring;
  }
}

// Stem operands are deltas from the previous edge: 10 5 20 5 means 10 to 15 and 35 to 40. Mask
// bits count stems from the high bit down, so 0x80 selects the first and 0x40 the second. The mask
// bytes follow their operator directly, and the parser must know how many stems there are, the
// implicit ones included, to know how many bytes to skip.
TEST(FkType2Parse, HintsMasksAndCounterGroups) {
  struct Case {
    const char* charstring;
    uint16_t info_flags;
    const char* calls;
  } cases[] = {
      // The first counter mask of three vertical stems makes a three-stem group.
      {"0 10 5 10 5 10 5 vstem cntrmask 0xe0 0 0 rmoveto endchar", 0,
       "w0 s5:10,15 s5:25,30 s5:40,45 m0,0"},
      // Unless the font DICT's LanguageGroup is 1: then it is a counter group.
      {"0 10 5 10 5 10 5 vstem cntrmask 0xe0 0 0 rmoveto endchar", kFkGlyphLanguageGroup1,
       "w0 s19:10,15 s3:25,30 s3:40,45 s1:10,15 s1:25,30 s1:40,45 m0,0"},
      // A counter mask that selects nothing is passed on with the operands of its moveto.
      {"0 10 5 hstem cntrmask 0x00 0 0 rmoveto endchar", 0, "w0 g3105:0,0 s0:10,15 m0,0"},
      // Hint substitution: the first hintmask is the initial set, later ones start new sets.
      {"0 10 5 20 5 hstemhm hintmask 0x80 0 0 rmoveto hintmask 0x40 10 hlineto endchar", 0,
       "w0 s0:10,15 m0,0 s8:35,40 l10,0"},
      // Implicit vstems before a hintmask.
      {"0 10 5 hstemhm 1 2 hintmask 0xc0 0 0 rmoveto endchar", 0, "w0 s0:10,15 s1:1,3 m0,0"},
      {"0 10 5 hstem 10 20 rmoveto 0 dotsection endchar", 0, "w0 s0:10,15 m10,20 g3072:0"},
  };
  for (const Case& c : cases) {
    Glyph glyph;
    glyph.charstring = c.charstring;
    glyph.info_flags = c.info_flags;
    const Result result = Parse(glyph);
    EXPECT_EQ(result.code, 0) << c.charstring;
    EXPECT_EQ(result.calls, c.calls) << c.charstring;
  }
}

// With so few subroutines the bias is 107, so the operand -107 means subroutine 0 and -106
// subroutine 1. The local and global lists are separate: the glyph below runs local 0, which draws
// 5 across, and global 1, which draws 2 up.
TEST(FkType2Parse, SubroutinesAreBiasedAndBounded) {
  Glyph glyph;
  glyph.charstring = "0 0 0 rmoveto -107 callsubr -106 callgsubr endchar";
  glyph.local = {"5 hlineto return", "10 vlineto return"};
  glyph.global = {"1 hlineto return", "2 vlineto return"};
  EXPECT_EQ(Parse(glyph).calls, "w0 m0,0 l5,0 l5,2");
  // A subroutine may end the glyph.
  glyph.charstring = "0 0 0 rmoveto -107 callsubr 99 hlineto endchar";
  // The endchar inside the subroutine ends the whole glyph, so the 99 hlineto after the call is
  // not reached.
  glyph.local = {"5 hlineto endchar"};
  EXPECT_EQ(Parse(glyph).calls, "w0 m0,0 l5,0");

  // With two subroutines -105 gives index 2, one too far, and -108 gives index -1. A subroutine
  // that calls itself is stopped by the nesting limit. In the last case global and local calls
  // alternate, starting with a global one, and the code names the kind of call that was refused.
  struct Case {
    const char* charstring;
    std::vector<std::string> local, global;
    int code;
  } cases[] = {
      {"-105 callsubr endchar", {"return", "return"}, {}, kFkType2InvalidLocalCall},
      {"-108 callsubr endchar", {"return"}, {}, kFkType2InvalidLocalCall},
      {"callsubr endchar", {"return"}, {}, kFkType2StackUnderflow},
      {"-107 callsubr endchar", {"-107 callsubr return"}, {}, kFkType2InvalidLocalCall},
      {"-107 callgsubr endchar", {}, {"-107 callgsubr return"}, kFkType2InvalidGlobalCall},
      {"-107 callgsubr endchar",
       {"-107 callgsubr return"},
       {"-107 callsubr return"},
       kFkType2InvalidGlobalCall},
  };
  for (const Case& c : cases) {
    Glyph bad;
    bad.charstring = c.charstring;
    bad.local = c.local;
    bad.global = c.global;
    EXPECT_EQ(Parse(bad).code, c.code) << c.charstring;
  }
  // Nine levels of calls are allowed, and the tenth level too.
  Glyph deep;
  deep.charstring = "0 0 0 rmoveto -107 callsubr endchar";
  // Operand i - 106 plus the bias 107 is i + 1, so each subroutine calls the next. The last one is
  // then replaced by one that draws, which makes a chain of ten nested calls, from subroutine 0 to
  // 9.
  for (int i = 0; i < 10; ++i) deep.local.push_back(std::to_string(i - 106) + " callsubr return");
  deep.local.back() = "1 hlineto return";
  EXPECT_EQ(Parse(deep).code, 0);
  deep.local.back() = std::to_string(10 - 106) + " callsubr return";
  deep.local.push_back("1 hlineto return");
  EXPECT_EQ(Parse(deep).code, kFkType2InvalidLocalCall);
}

TEST(FkType2Parse, SeacIsSentOrExpanded) {
  Glyph glyph;
  glyph.charstring = "0 100 50 65 194 endchar";
  // In StandardEncoding 65 is A and 194 is acute. The endchar above has a width, the accent's
  // offset 100,50, the base code and the accent code.
  glyph.components = {{65, "0 0 0 rmoveto 10 hlineto endchar"},
                      {194, "30 5 10 hstem 0 0 rmoveto 5 vlineto endchar"}};
  EXPECT_EQ(Parse(glyph).calls, "w0 seac100,50,65,194");
  glyph.options = kFkType2ExpandSeac;
  // The accent's stems are moved by its offset and start a new hint set; its width is not sent.
  EXPECT_EQ(Parse(glyph).calls, "w0 m0,0 l10,0 s8:55,65 m100,50 l100,55");
  glyph.charstring = "0 100 50 65 66 endchar";
  EXPECT_EQ(Parse(glyph).code, kFkType2InvalidSeac);
  // Apart from the width endchar takes no operands or four, so three are too few.
  glyph.charstring = "0 100 50 endchar";
  EXPECT_EQ(Parse(glyph).code, kFkType2StackUnderflow);
}

TEST(FkType2Parse, DamageGivesCodes) {
  // The operand stack holds 48 numbers, so 49 overflow it before rlineto is reached.
  std::string many;
  for (int i = 0; i < 49; ++i) many += "1 ";
  // Each "1 " is two characters, so cutting two leaves 48 operands, a full stack. That is 24
  // stems; four such operators make 96, the most allowed, and one more pair overflows.
  const std::string many48 = many.substr(2);
  struct Case {
    std::string charstring;
    int code;
  } cases[] = {
      {many + "rlineto", kFkType2StackOverflow},
      {"1 rlineto", kFkType2StackUnderflow},
      {"0 0 rmoveto 1 2 3 4 5 rrcurveto", kFkType2StackUnderflow},
      {"op2", kFkType2InvalidOperator},
      {"0 0 rmoveto 5 hlineto", kFkType2StreamError},  // no endchar before the end
      {"1 32 put endchar", kFkType2BoundsPut},
      {"-1 get endchar", kFkType2BoundsGet},
      {"1 1 index endchar", kFkType2BoundsIndex},
      {"1 2 3 1 roll endchar", kFkType2BoundsRoll},
      {"-1 sqrt endchar", kFkType2Sqrt},
      {"hintmask 0x00 endchar", kFkType2InvalidMask},
      {"0 10 5 hstem hintmask 0x40 endchar", kFkType2InvalidMask},
      {many48 + "hstem " + many48 + "vstem " + many48 + "hstem " + many48 + "hstem 1 2 hstem",
       kFkType2StemOverflow},
  };
  // The bounds cases sit just past a limit: the transient array has 32 entries, so put at 32
  // fails, and "1 2 3 1 roll" asks to roll three values when two are left. The mask 0x40 selects a
  // second stem where there is one.
  for (const Case& c : cases) {
    Glyph glyph;
    glyph.charstring = c.charstring;
    EXPECT_EQ(Parse(glyph).code, c.code) << c.charstring;
  }
  EXPECT_STREQ(FkType2ErrorString(kFkType2InvalidLocalCall), "invalid local subroutine call");
  EXPECT_STREQ(FkType2ErrorString(99), "unknown error");
}

}  // namespace
}  // namespace zolf
