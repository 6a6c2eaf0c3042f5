/*
 * Pins the answers of the bounded copies, appends and prints, the null-tolerant comparisons and
 * the saturating integer parser. The copy tests share a 16-byte buffer and a list of reports:
 * Collect, passed as the invalid-parameter procedure, adds an entry for each call, and a test
 * compares the whole list, so count and order matter as well as text. The buffer is filled with
 * 'x' before each of them, so no terminator is there by chance. The null comparisons are heard
 * through the assert hook of the current thread's globals instead, which is cleared afterwards.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/thread.h"
#include "support/library.h"
#include "values/bounded_copies.h"
#include "values/bounded_print.h"
#include "values/c_string_compare.h"
#include "values/c_strings.h"
#include "zolf/memory.h"

namespace zolf {
namespace {

struct Report {
  std::u16string message, function;
  bool operator==(const Report&) const = default;
};

// Global because the procedure is a plain function with no argument that could carry a list to it.
std::vector<Report> reports;

void Collect(const char16_t* message, const char16_t* function, const char16_t* file, uint32_t line,
             uintptr_t reserved) {
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(reserved, 0u);
  reports.push_back({message, function});
}

class BoundedCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    std::memset(buffer, 'x', sizeof buffer);
  }
  char buffer[16];
};

TEST_F(BoundedCopies, CopyCutsToTheDestinationAndSaysSo) {
  // A size of 4 holds three characters and the terminator. The cut still answers 0, so the report
  // is the one sign of it.
  EXPECT_EQ(KSstrcpy_safe(buffer, 4, "abcdef", Collect), 0);
  EXPECT_STREQ(buffer, "abc");
  // "abc" and its terminator fill the 4 bytes exactly, which is why the list below holds one
  // report and not two.
  EXPECT_EQ(KSstrcpy_safe(buffer, 4, "abc", Collect), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(reports, (std::vector<Report>{{u"Destination too small", u"KSstrcpy_safe"}}));
}

TEST_F(BoundedCopies, CountedCopyStopsAtTheCountOrTheRoom) {
  // A count of 2 ends the copy at the caller's wish, so leaving out "cdef" is not reported as a
  // cut.
  EXPECT_EQ(KSstrncpy_safe(buffer, 10, "abcdef", 2, Collect), 0);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_TRUE(reports.empty());
  // The room runs out before the count does when both are 4.
  EXPECT_EQ(KSstrncpy_safe(buffer, 4, "abcdef", 4, Collect), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(KSstrncpy_safe(buffer, 4, "abcdef", 0, Collect), 0);
  EXPECT_STREQ(buffer, "");
  // A null destination with no room and a count of 0 asks for nothing and passes. With a size of 4
  // the same null is a bad parameter, even though the count is still 0.
  EXPECT_EQ(KSstrncpy_safe(nullptr, 0, "abc", 0, Collect), 0);
  EXPECT_EQ(KSstrncpy_safe(nullptr, 4, "abc", 0, Collect), -1);
  EXPECT_EQ(reports, (std::vector<Report>{{u"Destination too small", u"KSstrncpy_safe"},
                                          {u"Bad parameter", u"KSstrncpy_safe"}}));
}

TEST_F(BoundedCopies, AppendNeedsATerminatedDestination) {
  std::strcpy(buffer, "ab");
  // "ab", "cd" and the terminator take all 5 bytes. "cde" would need a sixth, so the next append
  // is cut and reported, while a count of 1 takes just the 'c' and fits again.
  EXPECT_EQ(KSstrncat_safe(buffer, 5, "cd", 9, Collect), 0);
  EXPECT_STREQ(buffer, "abcd");
  std::strcpy(buffer, "ab");
  EXPECT_EQ(KSstrncat_safe(buffer, 5, "cde", 9, Collect), 0);
  EXPECT_STREQ(buffer, "abcd");
  std::strcpy(buffer, "ab");
  EXPECT_EQ(KSstrncat_safe(buffer, 5, "cde", 1, Collect), 0);
  EXPECT_STREQ(buffer, "abc");

  // With no terminator in the first 5 bytes there is no end to append at, so the call fails and
  // empties the destination.
  std::memset(buffer, 'x', 5);
  EXPECT_EQ(KSstrncat_safe(buffer, 5, "cd", 9, Collect), -1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(reports,
            (std::vector<Report>{{u"Destination too small", u"KSstrncat_safe"},
                                 {u"Destination not null terminated", u"KSstrncat_safe"}}));
}

TEST_F(BoundedCopies, ConcatenationCutsAtTheDestinationAndSaysSo) {
  std::strcpy(buffer, "abc");
  // 3 + 4 characters and the terminator are exactly 8 bytes; the 'h' of the next append is one too
  // many.
  EXPECT_EQ(KSstrcat_safe(buffer, 8, "defg", Collect), 0);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_TRUE(reports.empty());
  std::strcpy(buffer, "abc");
  EXPECT_EQ(KSstrcat_safe(buffer, 8, "defgh", Collect), 0);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(reports, (std::vector<Report>{{u"Destination too small", u"KSstrcat_safe"}}));

  reports.clear();
  std::memset(buffer, 'x', 4);
  EXPECT_EQ(KSstrcat_safe(buffer, 4, "d", Collect), -1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(reports, (std::vector<Report>{{u"Destination not null terminated", u"KSstrcat_safe"}}));
  // Nothing to append to and no room is no misuse.
  reports.clear();
  EXPECT_EQ(KSstrcat_safe(nullptr, 0, "d", Collect), 0);
  EXPECT_TRUE(reports.empty());
}

// A missing source empties the destination; no room or no destination leaves it as it was. Each
// is misuse, reported in the function's name.
TEST_F(BoundedCopies, MisuseAnswersFailureAndIsReported) {
  using Copy = int32_t (*)(char*, uint64_t, const char*, KSInvalidParameterProc);
  for (const auto& [copy, name] : {std::pair<Copy, std::u16string>{KSstrcpy_safe, u"KSstrcpy_safe"},
                                   {KSstrcat_safe, u"KSstrcat_safe"}}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    reports.clear();
    std::strcpy(buffer, "abc");
    EXPECT_EQ(copy(buffer, 8, nullptr, Collect), -1);
    EXPECT_EQ(buffer[0], '\0');
    // The call before left a terminator here. Putting 'x' back shows that a size of 0 writes
    // nothing, not even an empty string.
    buffer[0] = 'x';
    EXPECT_EQ(copy(buffer, 0, "d", Collect), -1);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(copy(nullptr, 4, "d", Collect), -1);
    EXPECT_EQ(reports, std::vector<Report>(3, {u"Bad parameter", name}));
  }
}

TEST_F(BoundedCopies, NoProcedureOrTheIgnoringOneHearsNothing) {
  // The value-initialized procedure is null; cuts and failures have to answer the same without a
  // listener.
  for (const KSInvalidParameterProc report : {KSInvalidParameterProc{}, KSInvalidParameterIgnore}) {
    EXPECT_EQ(KSstrcpy_safe(buffer, 2, "abc", report), 0);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(KSstrncat_safe(nullptr, 2, "abc", 1, report), -1);
  }
}

TEST(StringCopies, DuplicateOrEmpty) {
  for (const char* string : {"abc", "", static_cast<const char*>(nullptr)}) {
    // Even a null source gives an allocated empty string, so the caller has a result to free in
    // every case.
    char* copy = KSstrdupOrEmpty(string);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, string ? string : "");
    KSfree(copy);
  }
}

TEST(BoundedPrint, TextThatDoesNotFitLeavesTheBufferEmpty) {
  char small[10] = "x";
  // Ten digits need 11 bytes with the terminator, so nothing is kept. Nine digits fill the 10
  // bytes exactly.
  EXPECT_EQ(KSBoundedSprintf10(small, "%d", 1234567890), -1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(KSBoundedSprintf10(small, "%d", 123456789), 9);
  EXPECT_STREQ(small, "123456789");

  char large[1024];
  // "a-" and 1000 padded digits make 1002 characters. 1024 digits would fill the buffer and leave
  // no byte for the terminator, so that call fails.
  EXPECT_EQ(KSBoundedSprintf1024(large, "%s-%0*d", "a", 1000, 7), 1002);
  EXPECT_EQ(KSBoundedSprintf1024(large, "%0*d", 1024, 7), -1);
  EXPECT_STREQ(large, "");
  char middle[100];
  EXPECT_EQ(KSBoundedSprintf100(middle, "%lf", 0.5), 8);
  EXPECT_STREQ(middle, "0.500000");
  char word[64];
  EXPECT_EQ(KSBoundedSprintf64(word, "%u", 4000000000u), 10);
}

TEST(BoundedPrint, TheCountCutsTheText) {
  char buffer[128];
  EXPECT_EQ(KSBoundedSnprintf128(buffer, 128, "%g", 0.25), 4);
  EXPECT_STREQ(buffer, "0.25");
  // A cut by the count keeps the first 3 characters and ends them, but answers -1 all the same.
  EXPECT_EQ(KSBoundedSnprintf128(buffer, 3, "%s", "abcdef"), -1);
  EXPECT_STREQ(buffer, "abc");
  // The count of 500 is larger than the 128-byte buffer, so here it is the buffer that runs out,
  // and the text is dropped rather than cut.
  EXPECT_EQ(KSBoundedSnprintf128(buffer, 500, "%0*d", 200, 1), -1);
  EXPECT_STREQ(buffer, "");
}

// The assert hook hears of a null string, and the comparison goes on with a fixed answer.
TEST(StringComparisons, NullStringsAreAssertedAndOrdered) {
  // Static so that the lambda can reach it without a capture; one with captures would not convert
  // to the hook's plain function pointer. Being static it also outlives a run, hence the clear.
  static std::vector<std::string> heard;
  heard.clear();
  current_thread->globals->assert_hook =
      +[](const char*, int32_t, const char* expression) { heard.emplace_back(expression); };
  // Two nulls are equal, yet one assert is heard, for s1: each of these seven calls adds a single
  // entry to the list checked below.
  EXPECT_EQ(KSstrEqual(nullptr, nullptr), 1);
  EXPECT_EQ(KSstrEqual(nullptr, "a"), 0);
  EXPECT_EQ(KSstrEqual("a", nullptr), 0);
  // A null first string gives 0 and a null second one gives 1, so a 0 from these does not prove
  // that the strings match.
  EXPECT_EQ(KSstricmp(nullptr, "a"), 0);
  EXPECT_EQ(KSstricmp("a", nullptr), 1);
  EXPECT_EQ(KSstrnicmp("a", nullptr, 1), 1);
  EXPECT_EQ(KSstrncmp(nullptr, "a", 1), 0);
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"s1", "s1", "s2", "s1", "s2", "s2", "s1"}));

  // The hook is already gone here, so these check the answers alone and say nothing about asserts.
  EXPECT_EQ(KSmemcmp(nullptr, "a", 1), 0);
  EXPECT_EQ(KSmemcmp("a", nullptr, 1), 1);
  EXPECT_EQ(KSstrchr(nullptr, 'a'), nullptr);
  EXPECT_EQ(KSstrstr(nullptr, "a"), nullptr);
  EXPECT_EQ(KSstrstr("abc", nullptr), nullptr);
  EXPECT_EQ(KSmemchr(nullptr, 'a', 4), nullptr);
}

TEST(StringComparisons, AnswerAsTheCLibraryDoes) {
  EXPECT_EQ(KSstrEqual("abc", "abc"), 1);
  EXPECT_EQ(KSstrEqual("abc", "abd"), 0);
  EXPECT_LT(KSstricmp("ABC", "abd"), 0);
  EXPECT_EQ(KSstricmp("ABC", "abc"), 0);
  EXPECT_GT(KSstricmp("abcd", "ABC"), 0);
  EXPECT_EQ(KSstrnicmp("ABCx", "abcy", 3), 0);
  EXPECT_EQ(KSstrnicmp("x", "y", 0), 0);
  EXPECT_LT(KSstrncmp("abc", "abd", 3), 0);
  EXPECT_EQ(KSstrncmp("abc", "abd", 2), 0);
  EXPECT_GT(KSmemcmp("b", "a", 1), 0);
  const char* text = "find the needle";
  EXPECT_EQ(KSstrchr(text, 't'), text + 5);
  EXPECT_EQ(KSstrstr(text, "needle"), text + 9);
  EXPECT_EQ(KSstrstr(text, "pin"), nullptr);
  // The 'n' of "find" is at index 2, so a length of 3 reaches it and a length of 2 stops just
  // short.
  EXPECT_EQ(KSmemchr(text, 'n', 3), text + 2);
  EXPECT_EQ(KSmemchr(text, 'n', 2), nullptr);
}

}  // namespace
}  // namespace zolf

// As atoi reads a number, but held at the ends of the range where atoi's answer is undefined.
TEST(StringNumbers, LeadingIntegerSaturates) {
  // A second sign is no digit, so "+-3" reads as 0. 4294967308 is 2^32 + 12: arithmetic that
  // wrapped at 32 bits would give 12, where the parser has to stay at INT32_MAX.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"x1", 0},
      {" \t+12pt", 12},
      {"-7.9", -7},
      {"+-3", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"4294967308", INT32_MAX},
  };
  for (const auto& one : cases) EXPECT_EQ(zolf::KSatoi(one.text), one.value) << one.text;
}
