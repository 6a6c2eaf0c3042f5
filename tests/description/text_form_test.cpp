/*
 * Checks the text form of Cos objects in both directions, with CosObjToText as the writer and
 * CosObjFromText as the reader. Cases about references or streams come from a small PDF through
 * Object(), while cases about reading or string bytes work in scratch_. The reader's results are
 * mostly checked by writing them out again with Text(), so those cases depend on the writer too.
 * The reader has its own rules: strings survive the round trip, references do not.
 */
#include <string>
#include <vector>

#include "cos/objects/views.h"
#include "description/cos_text.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using description::CosObjFromText;
using description::CosObjToText;
using namespace std::string_view_literals;

// The second of the two fixed false flags keeps stream data out of the text, so a test that wants
// the data calls CosObjToText itself.
std::string Text(CosObj obj, uint16_t digits = 6, bool pretty = false, bool expand = false) {
  std::string text;
  CosObjToText(obj, text, digits, pretty, false, false, expand);
  return text;
}

class TextFormTest : public DocumentTest {
 protected:
  // Object `number` of a file of one page whose objects from 4 on are `objects`.
  CosObj Object(const Strings& objects, uint32_t number) {
    const PDDoc doc = Open(FlatPdf(1, "p", "", objects));
    return CosDocGetObjByID(PDDocGetCosDoc(doc), number);
  }
  // Closed with the fixture, so nothing read or built in it may be used after the test body ends.
  CosDoc scratch_ = CosDocCreate(0);
  ~TextFormTest() override { CosDocClose(scratch_); }
};

TEST_F(TextFormTest, WritesTheCompactForm) {
  const struct {
    std::string object;
    std::string text;
  } cases[] = {
      {"<</Type/Catalog/Pages 5 0 R>>", "<</Type /Catalog /Pages  5 0 R  >>"},
      {"[1/A(x)[2]]", "[1/A(x)[2]]"},
      {"[()(a\\)b)<48656C6C6F>(<48656C6C6F>)(<>)]", "[()(a)b)(Hello)<48656C6C6F>(<>)]"},
      {"[(a\\(b\\)c)(C:\\\\dir)]", "[(a(b)c)(C:\\dir)]"},
      {"[/A#20B/#23]", "[/A#20B/#23]"},
      {"<</A<</B 1>>/Parent 5 0 R/P 3/error_manager 4/C null>>", "<</A <</B 1 \t>> >>"},
      {"[1.5 -0.25 100000.5 123456789012]", "[1.5 -0.25 100000.5 123456789012]"},
      {"<</R 0.123456789>>", "<</R 0.1235 >>"},
      {"[true false null]", "[true false NULL]"},
      {"[6 0 R 3]", "[7 3]"},
  };
  // The object is number 4, with 5 a dictionary and 6 the number 7, so [6 0 R 3] gives [7 3] while
  // /Pages 5 0 R stays a reference. /Parent, /P, /error_manager and a null value leave no entry. A
  // literal string whose bytes are hex text, (<48656C6C6F>), is written without parentheses,
  // whereas the hex string itself becomes (Hello).
  for (const auto& c : cases) {
    EXPECT_EQ(Text(Object({c.object, "<</K 1>>", "7"}, 4)), c.text) << c.object;
  }
}

TEST_F(TextFormTest, IndirectObjectsBelowTheTopAreReferences) {
  // An indirect number is its value in a dictionary and a reference in an array below the top.
  const Strings objects = {"<</I 5 0 R/D 6 0 R/A[5 0 R[5 0 R 6 0 R]]>>", "7", "<</X 1>>"};
  EXPECT_EQ(Text(Object(objects, 4)), "<</I 7 /D  6 0 R  /A [ 5 0 R [ 5 0 R  6 0 R ]] >>");
  // The top object is never a reference.
  EXPECT_EQ(Text(Object(objects, 6)), "<</X 1 >>");
  // With expansion, 6 0 R becomes its dictionary in both places. The tabs before its >> match the
  // containers around it: one under /D, three inside the two arrays of /A.
  EXPECT_EQ(Text(Object(objects, 4), 6, false, true),
            "<</I 7 /D <</X 1 \t>> /A [7[7<</X 1 \t\t\t>>]] >>");
}

TEST_F(TextFormTest, FollowedReferencesStopAtAnObjectOpenOnThePath) {
  // Object 4 leads to 5 and 5 leads back to 4, which is still being written when /Prev is reached.
  // Following it again would never end, so it stays a reference.
  const CosObj first = Object({"<</Next 5 0 R>>", "<</Prev 4 0 R>>"}, 4);
  EXPECT_EQ(Text(first, 6, false, true), "<</Next <</Prev  4 0 R  \t>> >>");
}

TEST_F(TextFormTest, PrettyEntriesAndStreams) {
  // Each entry starts with \r and one tab per level, so /A gets one tab and /C, a level deeper,
  // gets two.
  EXPECT_EQ(Text(Object({"<</A 1/B<</C 2>>>>"}, 4), 6, true),
            "<<\r\t/A \t1 \r\t/B \t<<\r\t\t/C \t2 \r\t>> \r>>");
  const CosObj stream = Object({StreamObject("/Type/XObject", "data")}, 4);
  EXPECT_EQ(Text(stream), "{{ STREAM DATA }}<</Type /XObject /Length 4 \t>>");
  std::string with_data;
  CosObjToText(stream, with_data, 6, false, false, true, false);
  EXPECT_EQ(with_data, "{{data}}<</Type /XObject /Length 4 \t>>");
}

TEST_F(TextFormTest, ReadsByItsOwnRules) {
  const struct {
    std::string text;
    int32_t type;
    std::string read;
  } cases[] = {
      {"1 2 3", kCosArray, "[1 2 3]"},
      {"[1 2 3]", kCosArray, "[1 2 3]"},
      {"1 [2 3] 4", kCosArray, "[1[2 3]4]"},
      {"/A true /B (x\\)y) /C <41>", kCosDict, "<</A true /B (x\\)y) /C <41> >>"},
      {"<</A /B#20C>>", kCosDict, "<</A /B#2320C >>"},
      {"/A null /B NULL /C TRUE", kCosDict, "<</A 0 /C true >>"},
      {"1 ) ] 2 } 1e3 +.5 -7x inf 0x10", kCosArray, "[1 0 0 2 0 1000 0.5 -7 0 0]"},
      {"/A (a(b)c) /B <4142", kCosDict, "<</A (a(b)c) /B (<4142) >>"},
      {"/A (\\050\\51\\0501\\501)", kCosDict, "<</A ((\\51(1A) >>"},
      {"/Q [[1] 2]", kCosDict, "<</Q [1 2] >>"},
  };
  // The requested type supplies the outer container, so bare 1 2 3 is an array. A # in a name is
  // an ordinary character, hence #23 when written again. NULL drops its entry, but lower-case null
  // reads as 0, as do stray closers. Numbers keep their leading part: -7x is -7 and 0x10 is 0.
  // Octal escapes need three digits, so \51 stays as it is, and \501 (321) keeps its low byte, 65,
  // which is A.
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CosObjFromText(scratch_, c.text, c.type), 6, false, true), c.read) << c.text;
  }
  EXPECT_EQ(CosObjFromText(scratch_, "1", kCosName), kCosNullObj);
}

// A string is written as its bytes, as the form has it, unless a reader of the form would end it
// early or take a backslash for an escape; what is escaped reads back whole.
TEST_F(TextFormTest, StringsReadBackAsTheyWere) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"a(b)c", "(a(b)c)"},
      {"(()())", "((()()))"},
      {"C:\\dir", "(C:\\dir)"},
      {"a\\\\b", "(a\\\\b)"},
      {"a\\)b", "(a\\)b)"},
      {"line\r\nnext\rlast\n", "(line\r\nnext\rlast\n)"},
      {") s", "(\\051 s)"},
      {"a) /B 1", "(a\\051 /B 1)"},
      {"x)>>", "(x\\051\\076\\076)"},
      {"x)\t\t>>", "(x\\051\t\t\\076\\076)"},
      {"end\\", "(end\\134)"},
      {"\\101", "(\\134101)"},
      {"\\(x) /", "(\\134\\050x\\051 /)"},
  };
  for (const auto& c : cases) {
    const CosValue dict = CosDict::New(scratch_);
    CosDict(dict).Put(CosKey("S"), CosValue::NewString(scratch_, c.bytes));
    // /T follows the string as a sentinel: if the reader ended /S too early or too late, /T would
    // not come back as a number.
    CosDict(dict).Put(CosKey("T"), CosValue::NewInt64(scratch_, 1));
    const std::string text = Text(dict);
    EXPECT_EQ(text, "<</S " + std::string(c.text) + " /T 1 >>") << c.bytes;
    const CosValue back = CosObjFromText(scratch_, text, kCosDict);
    ASSERT_TRUE(back.IsDict()) << c.bytes;
    EXPECT_EQ(CosDict(back).Get(CosKey("S")).AsString(), c.bytes) << text;
    EXPECT_TRUE(CosDict(back).Get(CosKey("T")).IsNumber()) << text;
  }
  // Unbalanced parentheses that end nothing early are written as they are.
  const CosValue dict = CosDict::New(scratch_);
  // The sv suffix keeps the zero byte, at which a plain C string would end.
  CosDict(dict).Put(CosKey("S"), CosValue::NewString(scratch_, "\xFE\xFF\x00)\x80(open"sv));
  EXPECT_EQ(Text(dict), "<</S (\xFE\xFF\x00)\x80(open) >>"sv);
}

// Nothing past the text is read (here the byte after it would start a string), and a key at the
// end takes the empty token's value, the real 0, as any other key without a value does.
TEST_F(TextFormTest, AKeyAtTheEndTakesTheEmptyValue) {
  const std::string_view buffer = "/A 1 /! (";
  const struct {
    size_t start, length;
    std::string_view read;
  } cases[] = {{5, 2, "<</! 0 >>"}, {5, 3, "<</! 0 >>"}, {0, 7, "<</A 1 /! 0 >>"}};
  // The views share one buffer, so the byte after each is real: a space after /! and an opening
  // parenthesis after the three-byte case.
  for (const auto& c : cases) {
    const std::string_view text = buffer.substr(c.start, c.length);
    EXPECT_EQ(Text(CosObjFromText(scratch_, text, kCosDict), 6, false, true), c.read) << text;
  }
}

TEST_F(TextFormTest, AReferenceDoesNotReadBack) {
  // The result is the real 0 in place of a dictionary, so the entry /P is lost as well.
  const CosValue read = CosObjFromText(scratch_, "/P 12 0 R", kCosDict);
  EXPECT_EQ(read.Type(), kCosReal);
  EXPECT_EQ(read.AsNumber(), 0.0);
  const CosValue dict = CosObjFromText(scratch_, "<</A 1>>", kCosDict);
  EXPECT_TRUE(dict.IsDict());
  EXPECT_TRUE(dict.IsIndirect());
}

TEST_F(TextFormTest, NestingIsBoundedAsADescriptionIs) {
  const std::string deep(limits::kDescriptionNesting + 2, '[');
  EXPECT_RAISES(kErrCosTooComplex, CosObjFromText(scratch_, deep, kCosArray));
  CosObj nested = CosObjFromText(scratch_, "", kCosArray);
  // Built from the inside out with Append, so the depth reaches the writer without going through
  // the reader.
  for (int i = 0; i < limits::kDescriptionNesting + 2; ++i) {
    const CosArray outer = CosArray::New(scratch_);
    outer.Append(nested);
    nested = outer;
  }
  // The earlier content shows that a failed write leaves the caller's text untouched.
  std::string text = "kept";
  EXPECT_RAISES(kErrCosTooComplex, CosObjToText(nested, text, 6, false, false, false, true));
  EXPECT_EQ(text, "kept");
}

TEST_F(TextFormTest, HexStringText) {
  // Line breaks between digits are skipped, so <4\r\n1> counts as one pair. No digits, an odd
  // count, or anything after the first > makes the answer false.
  const std::pair<std::string, bool> cases[] = {
      {"<48656C6C6F>", true}, {"<4\r\n1>", true}, {"<>", false},   {"<4>", false},
      {"<41", false},         {"(41)", false},    {"<4G>", false}, {"<41>>", false}};
  for (const auto& [text, hex] : cases) EXPECT_EQ(description::IsHexStringText(text), hex) << text;
}

}  // namespace
}  // namespace zolf::test
