/*
 * Checks identifiers and clock records against fixed expected values: parsing and printing,
 * generation from a name, a hash or nothing, then conversion of time records to seconds. Most
 * identifier checks compare text, so they go through one helper that prints the value. The
 * fixed-time test restarts the library with its own flag before it asks for anything.
 */
#include "zolf/uuid.h"

#include <string>

#include "support/library.h"
#include "values/time/clock.h"

namespace {

std::string TextOf(const KSUUID& uuid) {
  char text[kKSUUIDStringSize];
  KSUUIDToCString(text, &uuid);
  return text;
}

TEST(Uuid, NamesGiveKnownIdentifiers) {
  KSUUID name_space, uuid;
  ASSERT_TRUE(KSUUIDFromCString(&name_space, "12345678-9ABC-def0-0123-456789abcdef"));
  EXPECT_EQ(name_space.timeLow, 0x12345678u);
  // The length 3 leaves out the terminating zero, so only the three letters are passed as the
  // name.
  KSUUIDGenFromName(&uuid, &name_space, "abc", 3);
  EXPECT_EQ(TextOf(uuid), "dc551ce4-3de7-3a24-a314-12b1a4d3f042");
  EXPECT_FALSE(KSUUIDFromCString(&uuid, "12345678-9abc-def0-0123-456789abcdef0"));
  // Still 36 characters, but a 0 stands where the last dash belongs, so length alone does not
  // decide.
  EXPECT_FALSE(KSUUIDFromCString(&uuid, "12345678-9abc-def0-01230456789abcdef"));
  // Reading is a question, not a demand: a null argument answers false and raises nothing.
  EXPECT_FALSE(KSUUIDFromCString(nullptr, "12345678-9abc-def0-0123-456789abcdef"));
  EXPECT_FALSE(KSUUIDFromCString(&uuid, nullptr));
}

TEST(Uuid, UniqueOnesDiffer) {
  KSUUID first, second;
  ASSERT_TRUE(KSUUIDGenUnique(&first) && KSUUIDGenUnique(&second));
  EXPECT_NE(TextOf(first), TextOf(second));
}

TEST(Uuid, WrittenInLowerCaseAndReadInEither) {
  const KSUUID uuid = {
      0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(TextOf(uuid), "12345678-9abc-def0-0123-456789abcdef");
  KSUUID back;
  for (const char* text :
       {"12345678-9abc-def0-0123-456789abcdef", "12345678-9ABC-DEF0-0123-456789ABCDEF"}) {
    ASSERT_TRUE(KSUUIDFromCString(&back, text)) << text;
    EXPECT_EQ(TextOf(back), TextOf(uuid));
  }
  EXPECT_FALSE(KSUUIDFromCString(&back, "12345678-9abc-def0-456789abcdef"));
  // Read as the written form's scan would: a short field or leading blanks still count.
  ASSERT_TRUE(KSUUIDFromCString(&back, "1234567-9abc-def0-0123-456789abcdef"));
  EXPECT_EQ(back.timeLow, 0x1234567u);
  ASSERT_TRUE(KSUUIDFromCString(&back, " 12345678- 9abc-def0-0123-456789abcdef"));
  EXPECT_EQ(TextOf(back), TextOf(uuid));

  uint8_t hash[16];
  for (uint8_t at = 0; at < 16; ++at) hash[at] = at;
  // Two fields differ from the input bytes: 0x0607 becomes 0x3607 (version 3 in the top four bits)
  // and 0x08 becomes 0x88 (top two bits 10).
  ASSERT_TRUE(KSUUIDGenFromHash(&back, hash));
  EXPECT_EQ(TextOf(back), "00010203-0405-3607-8809-0a0b0c0d0e0f");
  for (const char* name : {"", "a", "a longer name than sixteen bytes"}) {
    KSUUIDGenFromName(&back, &uuid, name, std::char_traits<char>::length(name));
    EXPECT_EQ(back.timeHighAndVersion >> 12, 3) << name;
    EXPECT_EQ(back.bytes[0] & 0xC0, 0x80) << name;
  }
}

TEST(Uuid, FixedTimeGivesConstantIdentifiersAndTime) {
  zolf::test::RestartLibrary(zolf::test::InitData(kZolfInitFixedTime));
  KSUUID uuid;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(KSUUIDGenUnique(&uuid));
    EXPECT_EQ(TextOf(uuid), "11111111-1111-1111-1111-111111111111");
  }
  KSTimeRec now, expected;
  zolf::KSGetLocalTimeRec(&now);
  ASSERT_TRUE(zolf::KSTimeToLocalTimeRec(915181261, &expected));  // 1999-01-01 09:01:01 UTC
  EXPECT_EQ(zolf::CompareTimes(now, expected), 0);
  // The year is local: ten hours behind UTC, this instant would still be 23:01:01 on 31 December
  // 1998.
  EXPECT_EQ(now.year, 1999);
}

TEST(Clock, InstantsOfRecords) {
  const KSTimeRec epoch = {1970, 1, 1, 0, 0, 0, 0, 4, 0};
  EXPECT_EQ(zolf::InstantOf(epoch), 0);
  const KSTimeRec east = {2000, 1, 1, 0, 0, 0, 0, 6, 2};
  // Midnight UTC that day is 946684800; an offset of 2 takes off 3600 seconds, so the offset
  // counts half hours, not hours.
  EXPECT_EQ(zolf::InstantOf(east), 946681200);
  KSTimeRec later = east;
  later.hour = 1;
  EXPECT_EQ(zolf::CompareTimes(later, east), 3600);
  EXPECT_EQ(zolf::CompareTimes(east, later), -3600);
  KSTimeRec unknown = epoch;
  unknown.utcOffset = kKSTimeRecNoOffset;
  // A record without an offset is read as UTC, hence the same 0 as for the epoch.
  EXPECT_EQ(zolf::InstantOf(unknown), 0);
}

}  // namespace
