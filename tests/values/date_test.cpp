#include "support/library.h"
#include "values/time/pdf_date.h"

namespace zolf {
namespace {

using Date = std::unique_ptr<std::remove_pointer_t<KSDate>, decltype(&KSDateDestroy)>;

Date DateOf(const char* text) {
  Date date(KSDateNew(), KSDateDestroy);
  KSDateSetTimeFromString(date.get(), text, KSDateFormatPDF);
  return date;
}

TEST(Date, ReadsEveryValidPdfForm) {
  const std::pair<const char*, const char*> same_instants[] = {
      {"D:2024", "D:20240101000000Z"},
      {"D:20240301003000+01", "D:20240229233000Z"},
      {"D:20240301003000+01'00", "D:20240229233000Z"},
      {"D:20240301120000-05'30'", "D:20240301173000Z"}};
  for (const auto& [text, utc] : same_instants)
    EXPECT_EQ(KSDateCompare(DateOf(text).get(), DateOf(utc).get()), 0) << text;
  EXPECT_LT(KSDateCompare(DateOf("D:2023").get(), DateOf("D:2024").get()), 0);

  EXPECT_EQ(PDTimeRecToDateString(*ParsePdfDate("D:20240301120000+05'30")),
            "D:20240301120000+05'30'");
  EXPECT_FALSE(ParsePdfDate("yesterday"));
}

TEST(Date, AMonthAfterTheEndOfJanuaryIsInMarch) {
  const Date date = DateOf("D:20230131000000Z");
  const KSCalendarTimeSpan month = {.months = 1};
  KSDateAddCalendarTimeSpan(date.get(), &month);
  EXPECT_EQ(KSDateCompare(date.get(), DateOf("D:20230303000000Z").get()), 0);
}

}  // namespace
}  // namespace zolf
