/*
 * Calls the converters between host code pages and big-endian UTF-16 through entries of a function
 * table, then checks what text objects make of the same kinds of bytes. The first test covers
 * input that converts, including calls that only measure. The second feeds malformed byte strings
 * to the converter, which refuses the whole input with status 5, and then to texts, which put
 * U+FFFD in place of the bad bytes and still return the bytes they were given.
 */
#include <cstring>
#include <string_view>

#include "support/library.h"
#include "zolf/atom.h"
#include "zolf/hft.h"
#include "zolf/text.h"

namespace zolf {
namespace {

// As a plug-in reaches them.
struct Converters {
  // Members are initialised in the order of their declaration, so rudu must stay first: the
  // pointers below are read out of it.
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
  // 0x93 is the fi ligature in encoding 255 and becomes two letters, so two bytes give three
  // units, 6 bytes with the high byte first.
  EXPECT_EQ(c.to_ucs(255, "A\x93", 2, out, sizeof out, &status), 6);
  EXPECT_EQ(std::memcmp(out, "\0A\0f\0i", 6), 0);
  EXPECT_EQ(status, 0u);
  // A null output with capacity 0 only measures: the answer is the bytes needed, two units of 2,
  // and the status is 2 instead of 0.
  EXPECT_EQ(c.to_ucs(kKSEncodingGreek, "\xE1\xE2", 2, nullptr, 0, &status), 4);
  EXPECT_EQ(status, 2u);
  // Four-byte sequences of the Chinese national standard that its code page lacks.
  EXPECT_EQ(c.to_ucs(kKSEncodingSimplifiedChinese, "\x81\x30\x81\x30", 4, out, sizeof out, &status),
            2);
  EXPECT_EQ(std::memcmp(out, "\0\x80", 2), 0);

  // U+03B1 and U+03B2 with the high byte first, whatever the byte order of the machine.
  char ucs[] = "\x03\xB1\x03\xB2";
  // The measured size here is 4, though the conversion below writes 2 bytes, so it is a bound for
  // a buffer and not the length of the result.
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 4, nullptr, 0, &status), 4);
  EXPECT_EQ(status, 2u);
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 4, out, sizeof out, &status), 2);
  EXPECT_EQ(std::memcmp(out, "\xE1\xE2", 2), 0);
  // The input must come through unchanged; swapping its bytes in place would show here.
  EXPECT_EQ(std::memcmp(ucs, "\x03\xB1\x03\xB2", 4), 0);
  // Empty input still writes a terminator, which the x put here makes visible.
  out[0] = 'x';
  EXPECT_EQ(c.from_ucs(kKSEncodingGreek, ucs, 0, out, sizeof out, &status), 0);
  EXPECT_EQ(out[0], '\0');

  EXPECT_EQ(c.code_page(2), 1252u);
  // Encoding 255 has no code page number, yet it counts as supported.
  EXPECT_EQ(c.code_page(255), 0u);
  EXPECT_TRUE(c.supported(255));
}

// Bytes that are not text of the code page are reported, whichever converter refuses them.
TEST(HostCodePages, InvalidMultiByteInputIsReportedNotDropped) {
  const Converters c;
  struct Case {
    uint32_t encoding;
    std::string_view bytes;
  };
  // Apart from 85 40, a whole pair with no character, each entry ends in a lead byte that lacks
  // its trail byte.
  constexpr Case kInvalid[] = {
      {kKSEncodingJapanese, "A\x82"},
      {kKSEncodingJapanese, "\x82"},
      {kKSEncodingJapanese, "\x85\x40"},
      {kKSEncodingSimplifiedChinese, "A\x81"},
      {kKSEncodingKorean, "A\xC9"},
      {kKSEncodingTraditionalChinese, "A\xA1"},
      {kKSEncodingTraditionalChinese, "\xA1"},
  };
  for (const Case& invalid : kInvalid) {
    char out[16] = {};
    uint32_t status = 0;
    const auto length = static_cast<int32_t>(invalid.bytes.size());
    // The valid A in front of a bad byte is not counted either: the answer is 0, not 2.
    EXPECT_EQ(c.to_ucs(invalid.encoding, invalid.bytes.data(), length, out, sizeof out, &status), 0)
        << invalid.encoding << " " << invalid.bytes;
    EXPECT_EQ(status, 5u) << invalid.encoding << " " << invalid.bytes;
    status = 0;
    EXPECT_EQ(c.to_ucs(invalid.encoding, invalid.bytes.data(), length, nullptr, 0, &status), 0);
    EXPECT_EQ(status, 5u);
  }
  char out[16] = {};
  uint32_t status = 9;
  // The same lead byte with a proper trail converts: 82 A0 is U+3042, so the failures above come
  // from the bytes and not from the encoding.
  EXPECT_EQ(c.to_ucs(kKSEncodingJapanese, "A\x82\xA0", 3, out, sizeof out, &status), 4);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(std::memcmp(out, "\0A\x30\x42", 4), 0);

  // A text keeps the bytes it was given, and every character that they hold: what is not text of
  // the code page is marked, and nothing around it is lost.
  struct Kept {
    uint32_t encoding;
    const char* bytes;
    std::u16string_view units;
  };
  // A pair without a character gives one U+FFFD, as 85 40 does before Z. In "82 20 42" the space
  // cannot be a trail byte, so only 82 is marked and the space survives.
  constexpr Kept kKept[] = {
      {kKSEncodingJapanese, "A\x82", u"A\uFFFD"},
      {kKSEncodingJapanese, "\x82\xA0\x85\x40Z", u"\u3042\uFFFDZ"},
      {kKSEncodingJapanese, "\x82 B", u"\uFFFD B"},
      {kKSEncodingSimplifiedChinese, "\x81\x30\x81\x30\x81", u"\u0080\uFFFD"},
      {kKSEncodingTraditionalChinese, "\xA1", u"\uFFFD"},
  };
  for (const Kept& kept : kKept) {
    KSText text = KSTextNew();
    KSTextSetEncoded(text, kept.bytes, kept.encoding);
    EXPECT_EQ(std::u16string_view(KSTextGetUnicode(text)), kept.units) << kept.bytes;
    EXPECT_STREQ(KSTextGetEncoded(text, kept.encoding), kept.bytes);
    KSTextDestroy(text);
  }
}

}  // namespace
}  // namespace zolf
