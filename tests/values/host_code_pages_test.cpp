#include <cstring>

#include "support/library.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// As a plug-in reaches them.
struct Converters {
  HFT rudu = KSGetHFTByNameAndVersion(KSAtomFromString("RaroRudu"), 0x800D0000);
  int32_t (*to_ucs)(uint32_t, const char*, int32_t, void*, uint32_t,
                    uint32_t*) = reinterpret_cast<decltype(to_ucs)>(rudu[3]);
  int32_t (*from_ucs)(uint32_t, const void*, int32_t, char*, int32_t,
                      uint32_t*) = reinterpret_cast<decltype(from_ucs)>(rudu[4]);
  KSBool (*supported)(uint32_t) = reinterpret_cast<decltype(supported)>(rudu[84]);
  uint32_t (*code_page)(uint32_t) = reinterpret_cast<decltype(code_page)>(rudu[109]);
};

TEST(HostCodePages, ConvertThroughTheTable) {
  const Converters c;
  char out[16] = {};
  uint32_t status = 9;
  EXPECT_EQ(c.to_ucs(255, "A\x93", 2, out, sizeof out, &status), 6);
  EXPECT_EQ(std::memcmp(out, "\0A\0f\0i", 6), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(c.to_ucs(kKSEncodingGreek, "\xE1\xE2", 2, nullptr, 0, &status), 4);
  EXPECT_EQ(status, 2u);
  // Four-byte sequences of the Chinese national standard that its code page lacks.
  EXPECT_EQ(c.to_ucs(kKSEncodingSimplifiedChinese, "\x81\x30\x81\x30", 4, out, sizeof out, &status),
            2);
  EXPECT_EQ(std::memcmp(out, "\0\x80", 2), 0);

  char ucs[] = "\x03\xB1\x03\xB2";
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 4, nullptr, 0, &status), 4);
  EXPECT_EQ(status, 2u);
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 4, out, sizeof out, &status), 2);
  EXPECT_EQ(std::memcmp(out, "\xE1\xE2", 2), 0);
  EXPECT_EQ(std::memcmp(ucs, "\x03\xB1\x03\xB2", 4), 0);
  out[0] = 'x';
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 0, out, sizeof out, &status), 0);
  EXPECT_EQ(out[0], '\0');

  EXPECT_EQ(c.code_page(2), 1252u);
  EXPECT_EQ(c.code_page(255), 0u);
  EXPECT_TRUE(c.supported(255));
}

}  // namespace
}  // namespace zolf
