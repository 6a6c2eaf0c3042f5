// Type 1 programs made fit for a PostScript document: the encrypted part in hexadecimal.
#include <gtest/gtest.h>

#include "graphics/print/ps_type1.h"

namespace zolf::vexel::test {
namespace {

constexpr std::string_view kClear =
    "%!FontType1-1.0: Test\n/FontName /Test def currentfile eexec\n";
constexpr std::string_view kTrailer =
    "\n0000000000000000000000000000000000000000000000000000000000000000\n"
    "cleartomark\n";

Bytes Segment(uint8_t type, std::string_view data) {
  Bytes bytes = {0x80, type, static_cast<uint8_t>(data.size()), 0, 0, 0};
  bytes.Append(AsBytes(data));
  return bytes;
}

TEST(Type1, WritesTheEncryptedPartInHexadecimal) {
  const std::string_view binary("\x01\xAB\x00\xFF", 4);
  Bytes embedded(AsBytes(kClear));
  embedded.Append(AsBytes(binary));
  embedded.Append(AsBytes(kTrailer));
  Bytes pfb = Segment(1, kClear);
  pfb.Append(Segment(2, binary));
  pfb.Append(Segment(1, kTrailer));
  pfb.Append(Bytes{0x80, 3});
  for (const Bytes& program : {embedded, pfb}) {
    const std::optional<String> text = MakeType1Program(program);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind(kClear, 0), 0u);
    EXPECT_NE(text->find("eexec\n01ab00ff\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\ncleartomark\n"), std::string::npos);
    EXPECT_EQ(std::count_if(text->begin(), text->end(), [](char c) { return c < 9 || c > 126; }),
              0);
  }
}

TEST(Type1, AddsTheTrailerThatAnEmbeddedProgramLacks) {
  Bytes program(AsBytes(kClear));
  program.Append(Bytes{0x12, 0x34, 0, 0});  // a PDF program's padding of zero bytes
  const std::optional<String> text = MakeType1Program(program);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("eexec\n1234\n"), std::string::npos);
  EXPECT_NE(text->find("cleartomark"), std::string::npos);
  EXPECT_FALSE(MakeType1Program(AsBytes("OTTO and no eexec")));
}

// The standard trailer has 512 zeros; the encrypted part before it may end with bytes that look
// like zeros or white space, and keeps them.
TEST(Type1, KeepsTheEncryptedBytesThatLookLikeTheTrailer) {
  String trailer;
  for (int line = 0; line < 8; ++line) trailer.append(64, '0') += '\r';
  trailer += "cleartomark\r";
  Bytes program(AsBytes(kClear));
  program.Append(Bytes{0xAB, '0', '\n', '0'});
  program.Append(AsBytes(trailer));
  program.push_back(0);  // what follows a PDF program's trailer
  const std::optional<String> text = MakeType1Program(program);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("eexec\nab300a30\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("cleartomark"), std::string::npos);
  EXPECT_EQ(text->find('\0'), std::string::npos);

  // The line break before a whole trailer parts it from the encrypted bytes and is none of them.
  for (const std::string_view line_break : {"\n", "\r\n", "\r"}) {
    Bytes parted(AsBytes(kClear));
    parted.Append(Bytes{0xAB, 0xCD});
    parted.Append(AsBytes(line_break));
    parted.Append(AsBytes(trailer));
    const std::optional<String> written = MakeType1Program(parted);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("eexec\nabcd\n"), std::string::npos) << *written;
  }
}

// eexec encryption (Type 1 Font Format, 7.2).
Bytes Encrypt(std::string_view plain) {
  Bytes out;
  uint16_t r = 55665;
  for (const char c : plain) {
    const auto cipher = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ (r >> 8));
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    out.push_back(cipher);
  }
  return out;
}

TEST(Type1, EndsTheEncryptedPartWhereItClosesTheFile) {
  Bytes program(AsBytes(kClear));
  program.Append(Encrypt("abcd mark currentfile closefile\n"));
  program.Append(Bytes(200, 0xEE));  // what a damaged program carries beyond its end
  const std::optional<String> text = MakeType1Program(program);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("eeeeeeeeee"), std::string::npos);
  EXPECT_NE(text->find("cleartomark"), std::string::npos);
}

}  // namespace
}  // namespace zolf::vexel::test
