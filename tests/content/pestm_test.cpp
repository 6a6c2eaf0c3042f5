/*
 * Covers the stream that content is written to, and the functions that write numbers, names and
 * strings into it. Such a stream starts in memory and, once past its limit, moves to a temporary
 * file with a window of recent bytes kept in memory. The token tests compare the written text,
 * using Written to run one put function on a new stream and check its byte count. The stream tests
 * then seek, overwrite, resize and swap around the limit and the window edges, where position and
 * length are easiest to get wrong.
 */
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "content/fixtures.h"
#include "content/stream/pe_stm.h"
#include "io/streams/stream.h"
#include "runtime/atoms.h"
#include "zolf/file.h"

namespace zolf::test {
namespace {

std::string Contents(PEStmRec& stm) {
  // The position is put back at the end, so a test can look at the contents and go on writing
  // where it was.
  const uint64_t position = stm.Tell();
  std::string text(static_cast<size_t>(stm.Length()), '\0');
  stm.Seek(0);
  text.resize(stm.Read(text.data(), text.size()));
  stm.Seek(position);
  return text;
}

std::string Written(const std::function<size_t(PEStmRec&)>& put) {
  const PEStm stm = PEStmCreateSmall();
  const size_t count = put(*stm);
  std::string text = Contents(*stm);
  // Each put function must return exactly the bytes it added, separators and line breaks included.
  EXPECT_EQ(count, text.size()) << text;
  return text;
}

std::string PathOf(KSFile file) {
  const KSFileSys fs = KSFileGetFileSys(file);
  const KSPathName path = KSFileAcquirePathName(file);
  char* text = KSFileSysDisplayStringFromPath(fs, path);
  std::string result = text;
  KSfree(text);
  // The path is acquired and the text allocated by the library, so each goes back through its own
  // call once the text has been copied.
  KSFileSysReleasePathName(fs, path);
  return result;
}

ByteSpan Span(std::string_view text) { return AsBytes(text); }

TEST(PEStmTokensTest, WriteTheTextOfContentStreams) {
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  const double other[6] = {2, 0.5, -0.25, 1.0000004, 10, -0.0};
  // Pairs of cases mark the edges. A small negative that rounds away keeps its sign as "-0", while
  // negative zero itself gives "0". A negative precision gives two places, and 40 places for 0.1
  // do not bring out the binary digits behind it. With the last argument true, a literal string
  // escapes parentheses and backslashes but leaves control and high bytes as they are; with false,
  // 0x80 becomes \200 while 0x7F stays raw.
  const struct {
    std::function<size_t(PEStmRec&)> put;
    std::string_view text;
  } cases[] = {
      {[](PEStmRec& s) { return PEStmPutDouble(s, 1.5, 3); }, "1.5 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 2, 3); }, "2 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 0.0004, 3); }, "0 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, -0.0004, 3); }, "-0 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 12.34567, 3); }, "12.346 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, -0.0, 3); }, "0 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 2.5, 0); }, "3 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 0.125, -1); }, "0.13 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 0.1, 40); }, "0.1 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 4294967295.0, 2); }, "4294967295 "},
      {[](PEStmRec& s) { return PEStmPutDouble(s, 1e12, 3); }, "1000000000000 "},
      {[](PEStmRec& s) { return PEStmPutFloat(s, 0.1f, 4); }, "0.1 "},
      {[](PEStmRec& s) { return PEStmPutFixed(s, 0x18000, 3); }, "1.5"},
      {[](PEStmRec& s) { return PEStmPutFixedSp(s, -0x10000, 3); }, "-1 "},
      {[](PEStmRec& s) { return PEStmPutIntSp(s, -42); }, "-42 "},
      {[&](PEStmRec& s) { return PEStmPutMatrix(s, identity, 3); }, "1 0 0 1 0 0 "},
      {[&](PEStmRec& s) { return PEStmPutMatrix(s, other, 3); }, "2 0.5 -0.25 1 10 0 "},
      {[](PEStmRec& s) { return PEStmPutNameSp(s, Intern("A B#")); }, "/A#20B#23 "},
      {[](PEStmRec& s) { return PEStmPutName(s, Intern("a(b)/%\x7f\xe9")); },
       "/a#28b#29#2F#25#7F#E9"},
      {[](PEStmRec& s) { return PEStmPutHexString(s, Span("\x01\xab\xff")); }, "<01ABFF>"},
      {[](PEStmRec& s) { return PEStmPutOctal(s, 0xE9); }, "\\351"},
      {[](PEStmRec& s) { return PEStmPutLiteralString(s, Span("a(b)\\c\t"), false); },
       "(a\\(b\\)\\\\c\\t)"},
      {[](PEStmRec& s) { return PEStmPutLiteralString(s, Span("a(b)\\c\t"), true); },
       "(a\\(b\\)\\\\c\t)"},
      {[](PEStmRec& s) { return PEStmPutLiteralString(s, Span("\n\r\b\f\x01\x80\x7f"), false); },
       "(\\n\\r\\b\\f\\001\\200\x7f)"},
      {[](PEStmRec& s) { return PEStmPutLiteralString(s, Span("\x80\x01"), true); }, "(\x80\x01)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.put), c.text);
}

// Exact numbers are the shortest decimal that reads back, or the number at 16 places where that
// takes more.
TEST(PEStmTokensTest, ExactNumbersAreTheShortestThatReadBack) {
  const auto exact = [](double value) {
    return Written([&](PEStmRec& s) { return PEStmPutExactDouble(s, value); });
  };
  const auto shortest = [](double value) {
    // Fixed notation needs room: 1e300 takes 301 digits and 1e-300 takes 302 characters.
    char text[400];
    const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    const std::string written(text, done.ptr);
    const size_t point = written.find('.');
    // Past 16 places the rounded form is expected instead. 0.1 + 0.2 reads back only as
    // 0.30000000000000004, which has 17 places, so it is written as 0.3; 1/7 ends in ...4285 at 17
    // places and becomes ...429.
    if (point != std::string::npos && written.size() - point - 1 > 16) {
      return Written([&](PEStmRec& s) { return PEStmPutDouble(s, value, 16); });
    }
    return written + " ";
  };
  const struct {
    double value;
    std::string_view text;
  } cases[] = {{71.731, "71.731 "},
               {-0.5, "-0.5 "},
               {9.96264, "9.96264 "},
               {1e-5, "0.00001 "},
               {100, "100 "},
               {0.1 + 0.2, "0.3 "},
               {1.0 / 3, "0.3333333333333333 "},
               {1.0 / 7, "0.1428571428571429 "},
               {-0.0, "0 "}};
  for (const auto& c : cases) EXPECT_EQ(exact(c.value), c.text) << c.value;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it is the same value as the one
  // before it. 4503599627370497 is 2^52 + 1 and is held exactly.
  for (const double large : {1e300, 9007199254740992.0, 9007199254740993.0, 4503599627370497.0,
                             -123456789012.0, 1e-300}) {
    EXPECT_EQ(exact(large), shortest(large)) << large;
  }
  // Decimals of up to nine places, the numbers next to them, and 16.16 numbers.
  for (int64_t n = -200000; n <= 200000; n += 7) {
    for (const double scale : {1.0, 1e1, 1e3, 1e5, 1e8, 1e9}) {
      const double value = static_cast<double>(n) / scale;
      // The neighbours of a short decimal usually need many more digits, so a shortcut that
      // accepts a nearly equal decimal would fail here.
      for (const double near : {value, std::nextafter(value, 1e9), std::nextafter(value, -1e9)}) {
        if (near == 0) continue;
        ASSERT_EQ(exact(near), shortest(near)) << near;
      }
    }
    // Dividing by 65536 is exact, and such a fraction has at most 16 decimal places, so the
    // rounded form is not needed here. The largest size is about 12509, within the range of 16.16.
    ASSERT_EQ(exact(static_cast<double>(n * 4099) / 65536),
              shortest(static_cast<double>(n * 4099) / 65536));
  }
}

TEST(PEStmTokensTest, LongLiteralStringsContinueOnTheNextLine) {
  const std::string hundred(100, 'x');
  EXPECT_EQ(Written([&](PEStmRec& s) { return PEStmPutLiteralString(s, Span(hundred), false); }),
            "(" + std::string(72, 'x') + "\\\r" + std::string(28, 'x') + ")");
  // Escapes count as the bytes they take.
  const std::string parens(40, '(');
  const std::string text =
      Written([&](PEStmRec& s) { return PEStmPutEscapedBytes(s, Span(parens), false); });
  // Forty parentheses become 80 bytes, so the break falls after the 36th escape and splits none.
  // The break adds two bytes to the total.
  EXPECT_EQ(text.substr(72, 2), "\\\r");
  EXPECT_EQ(text.size(), 80u + 2u);
}

TEST(PEStmTest, AllocationParameters) {
  // The increment is rounded up to whole 4096-byte pages, then the limit up to whole increments:
  // 51200 becomes 13 pages or 53248, and 102400 becomes two of those, 106496. An increment of 0
  // becomes one page, and a limit of 0 stays 0. Without a limit, the increment is at least 32768.
  const struct {
    int32_t max, inc, want_max, want_inc;
    PEStmState state;
  } cases[] = {
      {102400, 51200, 106496, 53248, kPEStmStateMem},
      {204800, 102400, 204800, 102400, kPEStmStateMem},
      {0, 4096, 0, 4096, kPEStmStateMem},
      {131072, 0, 131072, 4096, kPEStmStateMem},
      {-1, 4096, kPEStmUnbounded, 32768, kPEStmStateMemUnbounded},
      {-1, 100000, kPEStmUnbounded, 102400, kPEStmStateMemUnbounded},
  };
  for (const auto& c : cases) {
    const PEStm stm = PEStmCreate(c.max, c.inc);
    EXPECT_EQ(stm->alloc_max(), c.want_max) << c.max << " " << c.inc;
    EXPECT_EQ(stm->alloc_inc(), c.want_inc) << c.max << " " << c.inc;
    EXPECT_EQ(stm->state(), c.state);
  }
}

TEST(PEStmTest, SpillsPastItsLimitAndRemovesTheFile) {
  const PEStm stm = PEStmCreate(8192, 4096);
  std::string expected;
  for (int i = 0; i < 8192; ++i) expected += static_cast<char>('a' + i % 26);
  PEStmWrite(*stm, expected.data(), expected.size());
  // Exactly the limit stays in memory.
  EXPECT_TRUE(PEStmIsMemOnly(*stm));
  EXPECT_EQ(stm->allocated(), 8192);
  PEStmPutChar(*stm, '!');
  expected += '!';
  ASSERT_FALSE(PEStmIsMemOnly(*stm));
  EXPECT_EQ(stm->state(), kPEStmStateFile);
  // The full window went to the file, and a new one starts at its end.
  EXPECT_EQ(KSFileGetEOF64(stm->file()), 8192u);
  EXPECT_EQ(stm->window_length(), 1);
  EXPECT_EQ(PEStmTell(*stm), 8193u);
  EXPECT_EQ(PEStmGetLength(*stm), 8193u);
  EXPECT_EQ(Contents(*stm), expected);

  // Taken now, because the stream and its file object are gone by the time the path is last
  // checked.
  const std::string path = PathOf(stm->file());
  EXPECT_TRUE(std::filesystem::exists(path));
  // An added reference that is released again must not remove the file; only the last release
  // does.
  stm->AddRef();
  stm->ReleaseRef();
  EXPECT_TRUE(std::filesystem::exists(path));
  const_cast<PEStm&>(stm).reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PEStmTest, AFileBackedStreamSeeksReadsAndOverwrites) {
  const PEStm stm = PEStmCreate(4096, 4096);
  std::string expected;
  // The pattern repeats every 251 bytes, which does not divide 4096, so a window loaded from the
  // wrong place would show different bytes.
  for (int i = 0; i < 20000; ++i) expected += static_cast<char>(i * 7 % 251);
  // In pieces that straddle the windows.
  for (size_t at = 0; at < expected.size(); at += 3001) {
    const size_t n = std::min<size_t>(3001, expected.size() - at);
    PEStmWrite(*stm, expected.data() + at, n);
  }
  EXPECT_EQ(Contents(*stm), expected);
  // Beyond the end lands on the end; the window's end loads the window that holds it.
  EXPECT_EQ(PEStmSeek(*stm, 1u << 20), 20000u);
  EXPECT_EQ(PEStmSeek(*stm, 8192), 8192u);
  char byte = 0;
  EXPECT_EQ(PEStmRead(*stm, &byte, 1), 1u);
  EXPECT_EQ(byte, expected[8192]);
  // An overwrite across a window boundary, then reading across it.
  PEStmSeek(*stm, 4090);
  // Six bytes fall before the boundary at 4096 and six after it. The length must stay the same,
  // since nothing is written past the end.
  PEStmWrite(*stm, "0123456789AB", 12);
  expected.replace(4090, 12, "0123456789AB");
  EXPECT_EQ(Contents(*stm), expected);
  EXPECT_EQ(PEStmGetLength(*stm), 20000u);

  // A read stream over the file gives every byte.
  StmPtr reader(PEStmOpenReadStm(*stm));
  Bytes all;
  reader->ReadAll(all);
  EXPECT_EQ(std::string(AsChars(all)), expected);
}

TEST(PEStmTest, SetLengthExtendsWithZerosAndCuts) {
  // 10000 bytes fit under the first limit but not under the second, so the same steps run for both
  // kinds of storage.
  for (const int32_t limit : {131072, 4096}) {
    const PEStm stm = PEStmCreate(limit, 0);
    PEStmPutCString(*stm, "abc");
    EXPECT_EQ(PEStmSetLength(*stm, 10000), 10000u);
    EXPECT_EQ(Contents(*stm), "abc" + std::string(9997, '\0'));
    EXPECT_EQ(PEStmSetLength(*stm, 2), 2u);
    EXPECT_EQ(PEStmGetLength(*stm), 2u);
    EXPECT_EQ(Contents(*stm), "ab");
    // After the cut the next byte has to land at offset 2, and the old "c" must not return.
    PEStmSeek(*stm, 2);
    PEStmPutChar(*stm, 'z');
    EXPECT_EQ(Contents(*stm), "abz");
  }
}

TEST(PEStmTest, FirstWriteAllocatesEvenWithoutRoom) {
  const PEStm stm = PEStmCreate(0, 4096);
  // A null source writes zeros. The first 4096 bytes stay in memory although the limit is 0, and
  // the next byte moves the stream to a file.
  PEStmWrite(*stm, nullptr, 4096);
  EXPECT_TRUE(PEStmIsMemOnly(*stm));
  PEStmPutChar(*stm, 'x');
  EXPECT_FALSE(PEStmIsMemOnly(*stm));
  EXPECT_EQ(Contents(*stm), std::string(4096, '\0') + "x");

  const PEStm unbounded = PEStmCreate(-1, 0);
  PEStmWrite(*unbounded, nullptr, 300000);
  EXPECT_TRUE(PEStmIsMemOnly(*unbounded));
  EXPECT_EQ(PEStmGetLength(*unbounded), 300000u);
}

TEST(PEStmTest, SwapAndMemoryReaders) {
  const PEStm a = PEStmCreateSmall();
  const PEStm b = PEStmCreate(4096, 0);
  PEStmPutCString(*a, "first");
  PEStmWrite(*b, nullptr, 5000);
  // What the two streams hold changes places, including the file that 5000 bytes needed under a
  // limit of 4096, while a and b go on naming the same objects.
  PEStmSwap(*a, *b);
  EXPECT_EQ(Contents(*b), "first");
  EXPECT_FALSE(PEStmIsMemOnly(*a));
  EXPECT_EQ(PEStmGetLength(*a), 5000u);

  // The reader keeps the stream alive.
  PEStm kept = PEStmCreateSmall();
  PEStmPutCString(*kept, "kept bytes");
  StmPtr reader(PEStmOpenReadStm(*kept));
  kept.reset();
  Bytes all;
  reader->ReadAll(all);
  EXPECT_EQ(AsChars(all), "kept bytes");
}

class PEStmCosTest : public ContentTest {};

TEST_F(PEStmCosTest, CopiesADecodedStreamAndServesBlocks) {
  std::string data;
  for (int i = 0; i < 1300; ++i) data += static_cast<char>('A' + i % 23);
  const PDDoc doc = OpenObjects({StreamObject("", data)});
  // Object 4 is the first one handed to OpenObjects.
  const PEStm stm = PEStmCreateFromCosStream(4096, 0, Object(doc, 4));
  EXPECT_EQ(Contents(*stm), data);

  const auto store = PEStmDataStoreAdaptorCreate(Object(doc, 4));
  ASSERT_TRUE(store->IsValid());
  EXPECT_EQ(AsChars(store->GetBlock(0)), data.substr(0, 512));
  // A block holds up to 512 bytes from whatever offset is asked for, not only from multiples of
  // 512. At 1000 just 300 of the 1300 bytes are left, and at the very end the block is empty.
  EXPECT_EQ(AsChars(store->GetBlock(1000)), data.substr(1000, 300));
  EXPECT_TRUE(store->GetBlock(1300).empty());
  EXPECT_EQ(AsChars(store->ReadAll()), data);
}

}  // namespace
}  // namespace zolf::test
