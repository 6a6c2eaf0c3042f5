#include "syntax/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/library.h"

namespace zolf {
namespace {

class ParserTest : public testing::Test {
 protected:
  Obj Parse(std::string_view text) {
    ByteCursor input(text);
    CosTokenSource source(input);
    return CosParseObject(source, tree_);
  }

  IndirectObject ParseIndirect(std::string_view text) {
    ByteCursor input(text);
    CosTokenSource source(input);
    return CosParseIndirectObject(source, tree_);
  }

 private:
  ParsedTree tree_;
};

TEST_F(ParserTest, TellsReferencesFromRunsOfIntegers) {
  const Obj array = Parse("[7 1 2 R [3 4] 5 null (s)]");
  ASSERT_EQ(array.GetCount(), 6u);
  EXPECT_EQ(array.GetElement(0).GetInt32(), 7);
  EXPECT_EQ(array.GetElement(1).GetReference(), (FileObjNumAndGen{1, 2}));
  EXPECT_EQ(array.GetElement(2).GetCount(), 2u);
  EXPECT_FALSE(array.GetElement(4).IsValid());
  EXPECT_EQ(array.GetElement(5).GetString(), "s");
  EXPECT_RAISES(kErrArrayBoundsClass4, array.GetElement(6));
}

TEST_F(ParserTest, TheLastValueOfAKeyThatIsNotNullWins) {
  const Obj dict = Parse("<</A 1/A null/B 1/C<</B 9>>/B 2/D null>>");
  EXPECT_EQ(dict.Find("A").GetInt32(), 1);
  EXPECT_EQ(dict.Find("B").GetInt32(), 2);
  EXPECT_FALSE(dict.Find("D").IsValid());
}

TEST_F(ParserTest, ChecksNumbersBeforeNarrowingThem) {
  EXPECT_EQ(Parse("-3.99").GetInt32(), -3);
  EXPECT_EQ(Parse("16777217").GetDouble(), 16777217.0);
  EXPECT_RAISES(kErrNumberOutOfRange, Parse("-1").GetUns32());
  EXPECT_RAISES(kErrNumberOutOfRange, Parse("2147483647.5").GetInt32());
  EXPECT_RAISES(kErrNumberOutOfRange, Parse("9223372036854775808.0").GetInt64());
  EXPECT_RAISES(kErrSyntaxExpectedString, Parse("/N").GetString());
}

TEST_F(ParserTest, RefusesMalformedObjects) {
  const std::pair<std::string, KSErrorCode> kCases[] = {
      {"[-1 0 R]", kErrUnknownObjectName},
      {"[1 70000 R]", kErrUnknownObjectName},
      {"<< 1 2 >>", kErrBadDictKey},
      {"<< /A 1", kErrBadDictKey},
      {"[1 2", kErrUnexpectedEndOfFile},
      {std::string(128, '[') + "1" + std::string(128, ']'), 0},
      {std::string(129, '[') + "1" + std::string(129, ']'), kErrCosTooComplex},
  };
  for (const auto& bad : kCases) {
    EXPECT_EQ(Try([&] { Parse(bad.first); }), bad.second) << bad.first;
  }
}

TEST_F(ParserTest, FindsTheExtentOfAnIndirectObject) {
  const IndirectObject integer = ParseIndirect(" 1 3 obj 5 endobj 2 0 obj");
  EXPECT_EQ(integer.id, (FileObjNumAndGen{1, 3}));
  EXPECT_EQ(integer.start, 1u);
  EXPECT_EQ(integer.end, 18u);
  EXPECT_EQ(ParseIndirect("1 0 obj<<>> 2 0 obj").end, 12u);
  EXPECT_EQ(ParseIndirect("1 0 obj<<>>stream \r\rdata").data_start, 19u);

  for (const char* bad : {"0 0 obj null endobj", "1 65536 obj null endobj", "1 0 obj 5 6 endobj",
                          "4 0 obj 5 0 R endobj"}) {
    EXPECT_RAISES(kErrBadObjectLabel, ParseIndirect(bad));
  }
  EXPECT_RAISES(kErrNoLineEndAfterStream, ParseIndirect("1 0 obj<<>>stream data"));
}

TEST_F(ParserTest, MeasuresStreamDataUpToTheRealEndstream) {
  auto measure = [](std::string_view text) {
    ByteCursor input(text);
    return MeasureStreamData(input, 0);
  };
  EXPECT_EQ(measure("abc\r\nendstream\n"), 5u);
  EXPECT_EQ(measure("(endstream)Tjendstream endobj"), 13u);
  EXPECT_EQ(measure("abc endstrea"), std::nullopt);
  // A line that goes on after the keyword is data; blanks may stand before the line's end.
  EXPECT_EQ(measure("a\nendstreamer\nb\nendstream \t\r\n"), 16u);
  EXPECT_EQ(measure("a\nendstream (x) Tj\nendstream\n"), 19u);
  EXPECT_EQ(measure("a\r\rendstream\rendobj"), 3u);
}

// In a damaged file an "endobj" line ends data that has no "endstream" of its own; data that only
// holds such a line, as an embedded file does, runs on to its keyword.
TEST_F(ParserTest, MeasuresDamagedStreamDataUpToItsOwnEnd) {
  const std::pair<std::string_view, std::optional<uint64_t>> kCases[] = {
      {"a\nendobj\nb\nendstream\n", 11},
      {"a\nendobj\nendstream\n", 9},
      {"a\nendobj\n2 0 obj<<>>stream\nx\nendstream\n", 2},
      {"a\nendobj\n2 0 obj<<>>stream\r\nx\nendstream\n", 2},
      {"a\nendobj\n", 2},
      {"a\nnot endobj\n", std::nullopt},
  };
  for (const auto& [text, length] : kCases) {
    ByteCursor input(text);
    EXPECT_EQ(MeasureDamagedStreamData(input, 0), length) << text;
  }
}

TEST_F(ParserTest, AStatedLengthMayBeFollowedByCommentsBeforeEndstream) {
  auto follows = [](std::string_view text, uint64_t length) {
    ByteCursor input(text);
    return EndstreamFollows(input, length);
  };
  EXPECT_TRUE(follows("0123456789\n% note\nendstream", 10));
  EXPECT_TRUE(follows("0123456789 %a\r%b\r\n endobj", 10));
  EXPECT_FALSE(follows("0123456789\n% note endstream", 10));  // the keyword is in the comment
  EXPECT_FALSE(follows("0123456789\n% note\nmore\nendstream", 10));
}

TEST_F(ParserTest, SkippingAnObjectNeverCombinesIntegersIntoReferences) {
  const std::pair<const char*, KSErrorCode> kCases[] = {
      {"<< /A [1 (s) /N] /B << >> >> next", 0},
      {"<< /A 1 0 R >>", kErrBadDictKey},
      {"[1 0 R]", kErrUnknownObjectName},
      {"[1 2", kErrUnexpectedEndOfFile},
  };
  for (const auto& [text, code] : kCases) {
    ByteCursor input(text);
    CosTokenSource source(input);
    EXPECT_EQ(Try([&] { CosSkipObject(source); }), code) << text;
    if (code == 0) {
      EXPECT_TRUE(source.Next().Is("next"));
    }
  }
}

}  // namespace
}  // namespace zolf
