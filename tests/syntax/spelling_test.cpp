/*
 * Checks the exact text produced for reals, names and strings, then writes a formatted line to
 * memory and reads the same bytes back as tokens. The spelling cases run through one helper that
 * collects what a single append call adds to an empty string. The stream case shares one byte
 * buffer between writer and reader, so the writer is closed before its bytes are compared or read.
 */
#include "syntax/spelling.h"

#include <cmath>
#include <limits>

#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "syntax/stream_cursor.h"
#include "syntax/stream_output.h"

namespace zolf {
namespace {

template <typename Append, typename... Args>
String Spelled(Append append, Args... args) {
  String text;
  append(text, args...);
  return text;
}

TEST(Spelling, RealsHaveAPeriodAndNoExponent) {
  // The 6 passed with each value limits significant digits, not decimals: 1234567 keeps 123457 and
  // is padded with a zero to 1234570. Negative zero loses its sign.
  const std::pair<double, std::string_view> kCases[] = {
      {-0.0, "0.0"},       {3, "3.0"},     {100, "100.0"},         {-2.5, "-2.5"},
      {1e-7, "0.0000001"}, {0.05, "0.05"}, {1234567, "1234570.0"},
  };
  for (const auto& [value, text] : kCases) EXPECT_EQ(Spelled(AppendReal, value, 6), text);
  EXPECT_RAISES(kErrNumberOutOfRange, Spelled(AppendReal, std::nan(""), 6));
}

TEST(Spelling, EscapesNamesAndStrings) {
  EXPECT_EQ(Spelled(AppendName, "A B#\xE9/"), "/A#20B#23#E9#2F");
  EXPECT_EQ(Spelled(AppendLiteralString, "\n(\\"), "(\\n\\(\\\\)");
  EXPECT_EQ(Spelled(AppendHexString, "\n(\\"), "<0A285C>");
  EXPECT_EQ(Spelled(AppendLiteralString, String(300, 'a')),
            "(" + String(255, 'a') + "\\\r" + String(45, 'a') + ")");
}

// A line is broken after the byte that fills it, even where an escape runs past its end.
TEST(Spelling, BreaksLongStringsWhereTheLineFills) {
  // The count is of bytes as spelled, so an escaped parenthesis adds two: 254 + 2 runs past 255,
  // and the break waits until the escape is whole. Counting restarts after each break, which is
  // why 255 more d's fit in the last case. A line that is exactly full is broken even when nothing
  // follows.
  const std::pair<String, String> kCases[] = {
      {String(255, 'a'), String(255, 'a') + "\\\r"},
      {String(254, 'a') + "(b", String(254, 'a') + "\\(\\\rb"},
      {String(253, 'a') + "\rc", String(253, 'a') + "\\r\\\rc"},
      {String(254, 'a') + "\n" + String(256, 'd'),
       String(254, 'a') + "\\n\\\r" + String(255, 'd') + "\\\rd"},
  };
  for (const auto& [bytes, spelled] : kCases) {
    EXPECT_EQ(Spelled(AppendLiteralString, bytes), "(" + spelled + ")");
  }
}

TEST(StreamOutput, WritesWhatTheLexerReadsBack) {
  Bytes bytes;
  StmPtr out = OpenMemoryWriter(bytes);
  // The newline in the format comes out as CR LF, and 0x18000 is 1.5 in 16.16 fixed point.
  StmPrintf(out.get(), "%d %U %F %f\n/%a %s%%%", std::numeric_limits<int32_t>::min(), uint64_t{7},
            0.5, KSFixed{0x18000}, atoms::Type, "ID ");
  // The refused conversion leaves no bytes behind, as the comparison below shows.
  EXPECT_RAISES(kErrCosWrite, StmPrintf(out.get(), "%x"));
  out.Close();
  EXPECT_EQ(AsChars(bytes), "-2147483648 7 0.5 1.5\r\n/Type ID %");

  const StmPtr in = OpenMemoryReader(bytes);
  CosToken token;
  // Six tokens are the four numbers, the name and ID. The single space after ID is consumed as
  // well, so the next byte is the percent sign.
  for (int i = 0; i < 6; ++i) CosReadToken(in.get(), token);
  EXPECT_TRUE(token.Is("ID"));
  EXPECT_EQ(CosStmGetFileEOF(in.get()), bytes.size());
  EXPECT_EQ(in->Get(), '%');
}

}  // namespace
}  // namespace zolf
