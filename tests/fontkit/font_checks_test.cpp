// The plausibility checks over a parsed font's values.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fontkit/font_record.h"

namespace zolf {
namespace {

// Fills one of the kit's fixed arrays and its count. N is deduced from the array, and values may
// hold at most N numbers.
template <int N>
void Set(FkValues<float, N>& array, std::vector<float> values) {
  array.count = static_cast<int32_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i) array.values[i] = values[i];
}

// Collects each report as a pair of code and font dict index, in the order they come. The context
// points back at this object, so it has to stay where it is while a check runs.
struct Reports {
  FkCheckContext context{this, [](FkCheckContext* record, int code, int fd) {
                           static_cast<Reports*>(record->client)->codes.emplace_back(code, fd);
                         }};
  std::vector<std::pair<int, int>> codes;
};

// Each case starts from default dicts, makes one change and compares the whole list of codes, so a
// missing, extra, repeated or reordered report fails it.
TEST(FkFontChecks, ReportWhatTheValuesGetWrong) {
  using Change = std::function<void(FkTopDict&, FkPrivateDict&)>;
  const struct {
    const char* what;
    Change change;
    std::vector<int> codes;
  } cases[] = {
      {"defaults", [](FkTopDict&, FkPrivateDict&) {}, {}},
      {"FSType 4", [](FkTopDict& t, FkPrivateDict&) { t.FSType = 4; }, {}},
      {"FSType 1", [](FkTopDict& t, FkPrivateDict&) { t.FSType = 1; }, {8}},
      {"UniqueID", [](FkTopDict& t, FkPrivateDict&) { t.UniqueID = 0x1000000; }, {25}},
      {"underline",
       [](FkTopDict& t, FkPrivateDict&) {
         t.UnderlinePosition = 1;
         t.UnderlineThickness = 0;
       },
       {31, 32}},
      {"snap without StdHW",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.StemSnapH, {50, 70});
       },
       {9}},
      {"StdHW not in snap",
       [](FkTopDict&, FkPrivateDict& p) {
         // 60 is neither 50 nor 70. With StdHW set, the report is 11 and no longer the 9 of the
         // case before.
         p.StdHW = 60;
         Set(p.StemSnapH, {50, 70});
       },
       {11}},
      {"snap decreasing",
       [](FkTopDict&, FkPrivateDict& p) {
         p.StdHW = 50;
         Set(p.StemSnapH, {70, 50});
       },
       {13}},
      {"StdVW too wide", [](FkTopDict&, FkPrivateDict& p) { p.StdVW = 600; }, {12}},
      {"BlueValues decrease",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.BlueValues, {-10, 0, 700, 690});
         // A single OtherBlues value gives 16 by itself, as the next case shows, but beside the
         // decreasing BlueValues just 15 is expected.
         Set(p.OtherBlues, {-250});
       },
       {15}},
      {"OtherBlues odd", [](FkTopDict&, FkPrivateDict& p) { Set(p.OtherBlues, {-250}); }, {16}},
      {"no overlap",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.BlueValues, {-15, 0, 500, 515});
         Set(p.OtherBlues, {-250, -245});
       },
       {}},
      {"overlap",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.BlueValues, {-15, 0, 500, 515});
         // The zone from -16 to -14 crosses the edge at -15 of the first BlueValues zone; the one
         // from -250 to -245 above lies clear of it.
         Set(p.OtherBlues, {-16, -14});
       },
       {20}},
      {"family overlap",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.FamilyBlues, {-15, 0, 500, 515});
         // The same numbers as in the case before, but in the family arrays, which have a code of
         // their own.
         Set(p.FamilyOtherBlues, {-16, -14});
       },
       {21}},
      // Two values past four em squares, and a zone too tall for the BlueScale.
      {"too large",
       [](FkTopDict&, FkPrivateDict& p) {
         Set(p.BlueValues, {-4001, 0, 500, 4001});
       },
       {27, 27, 19}},
      {"zone too tall for BlueScale",
       [](FkTopDict&, FkPrivateDict& p) {
         // The CFF default BlueScale is 0.039625, which allows zones of about 25 units (1 /
         // 0.039625). This one is 30 tall, while the 15 units of the cases above pass.
         Set(p.BlueValues, {-30, 0});
       },
       {19}},
      {"BlueScale without blues", [](FkTopDict&, FkPrivateDict& p) { p.BlueScale = 0.05f; }, {22}},
      {"BlueShift and BlueFuzz without blues",
       [](FkTopDict&, FkPrivateDict& p) {
         // Both values differ from the CFF defaults, 7 and 1, and no blue zones are there to use
         // them.
         p.BlueShift = 8;
         p.BlueFuzz = 0;
       },
       {23, 24}},
  };
  for (const auto& c : cases) {
    FkFontDict fd;
    FkInitFontDict(&fd);
    FkTopDict top;
    // Set before FkInitTopDict, so the test relies on that call leaving FDArray and its count
    // alone.
    top.FDArray = &fd;
    top.FDArray_count = 1;
    FkInitTopDict(&top);
    c.change(top, fd.Private);
    Reports reports;
    FkCheckFontDicts(&reports.context, &top);
    std::vector<int> codes;
    for (const auto& [code, fd_index] : reports.codes) {
      codes.push_back(code);
      // With a single font dict the reports carry -1 in place of an index; the next test has two
      // dicts and gets real ones.
      EXPECT_EQ(fd_index, -1) << c.what;
    }
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// Two font dicts make the index in each report meaningful. The check also changes the dicts: a bad
// flag is set to 0, with or without a context to report to.
TEST(FkFontChecks, OutOfRangeFlagsBecomeZeroEvenUnreported) {
  FkFontDict fds[2];
  FkInitFontDict(&fds[0]);
  FkInitFontDict(&fds[1]);
  FkTopDict top;
  top.FDArray = fds;
  top.FDArray_count = 2;
  FkInitTopDict(&top);
  top.isFixedPitch = -1;
  fds[1].Private.LanguageGroup = 3;
  fds[1].Private.ForceBold = 2;
  Reports reports;
  FkCheckFontDicts(&reports.context, &top);
  // The flag of the top dict is reported under index 0. ForceBold (34) comes before LanguageGroup
  // (35), whatever order they were set in above.
  EXPECT_EQ(reports.codes, (std::vector<std::pair<int, int>>{{33, 0}, {34, 1}, {35, 1}}));
  EXPECT_EQ(top.isFixedPitch, 0);
  EXPECT_EQ(fds[1].Private.LanguageGroup, 0);
  fds[0].Private.ForceBold = 5;
  // Without a context nothing is reported, yet the flag must still be reset.
  FkCheckFontDicts(nullptr, &top);
  EXPECT_EQ(fds[0].Private.ForceBold, 0);
  EXPECT_STREQ(FkFontDictErrorString(35), "/LanguageGroup invalid");
  EXPECT_STREQ(FkFontDictErrorString(36), "unknown error");
}

}  // namespace
}  // namespace zolf
