#include "zolf/uuid.h"

#include <string>

#include "support/library.h"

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
  KSUUIDGenFromName(&uuid, &name_space, "abc", 3);
  EXPECT_EQ(TextOf(uuid), "dc551ce4-3de7-3a24-a314-12b1a4d3f042");
  EXPECT_FALSE(KSUUIDFromCString(&uuid, "12345678-9abc-def0-0123-456789abcdef0"));
  EXPECT_FALSE(KSUUIDFromCString(&uuid, "12345678-9abc-def0-01230456789abcdef"));
}

TEST(Uuid, UniqueOnesDiffer) {
  KSUUID first, second;
  ASSERT_TRUE(KSUUIDGenUnique(&first) && KSUUIDGenUnique(&second));
  EXPECT_NE(TextOf(first), TextOf(second));
}

}  // namespace
