/*
 * Sends values through BitWriter and BitReader, then splits hand-built files and modifier chains
 * into blocks. Coded values are read back in the order and with the contexts they were written
 * with. PutBlock lays out one block; the file tests use it directly and ChainData uses it to nest
 * blocks inside a block's data. Damage has two outcomes: a read returns false when the start or
 * the fixed fields can't be had, or returns true with damaged set and keeps the blocks before the
 * break.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "bit_coder.h"
#include "bit_reader.h"
#include "blocks.h"

namespace dovra {
namespace {

using testing::BitWriter;

TEST(BitReader, PlainValuesAreTheirOwnBytes) {
  BitWriter writer;
  writer.WriteU8(0x12);
  writer.WriteU16(0x3456);
  writer.WriteU32(0x89abcdef);
  const std::vector<uint8_t> bytes = writer.Finish();
  const uint8_t expected[] = {0x12, 0x56, 0x34, 0xef, 0xcd, 0xab, 0x89};
  // The length is checked as a minimum, so bytes that Finish might add after the seven do not fail
  // the test.
  ASSERT_GE(bytes.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));

  // Reads the literal bytes rather than the writer's, so a mistake shared by both sides can't
  // cancel out.
  BitReader reader(expected);
  EXPECT_EQ(reader.ReadU8(), 0x12);
  EXPECT_EQ(reader.ReadU16(), 0x3456);
  EXPECT_EQ(reader.ReadU32(), 0x89abcdefu);
  EXPECT_FALSE(reader.Overrun());
}

// Static and adaptive contexts interleaved with plain values, long enough for the adaptive
// histograms to be halved, must come back as written.
TEST(BitReader, ContextsRoundTrip) {
  // The fixed seed gives the same values on each run, so a failing index can be reproduced.
  std::mt19937 random(44);
  struct Value {
    int kind;
    uint32_t context, value;
  };
  std::vector<Value> values;
  for (int i = 0; i < 80000; ++i) {
    const int kind = static_cast<int>(random() % 4);
    Value v{kind, 0, 0};
    switch (kind) {
      case 0:
        v.value = random();
        break;  // plain
      case 1:
        // Draws a range of 1 to 3000, then a value below it: context kStaticFull + 10 holds 0 to
        // 9.
        v.context = kStaticFull + 1 + random() % 3000;  // static
        v.value = random() % (v.context - kStaticFull);
        break;
      case 2:
        // About 20,000 values share contexts 1 to 3, so each histogram sees some 6,700 values
        // drawn from just five.
        v.context = 1 + random() % 3;
        v.value = random() % 5;
        break;  // adaptive, few values
      case 3:
        v.context = 7;
        v.value = random() % 600;
        break;  // adaptive, many
    }
    values.push_back(v);
  }
  BitWriter writer;
  writer.WriteString("Box01");
  // Plain values go through the same call with context 0.
  for (const Value& v : values) writer.WriteCompressedU32(v.context, v.value);
  writer.WriteF64(-2.5);
  const std::vector<uint8_t> bytes = writer.Finish();

  BitReader reader(bytes);
  EXPECT_EQ(reader.ReadString(), "Box01");
  for (size_t i = 0; i < values.size(); ++i) {
    // Stops at the first mismatch: adaptive decoding depends on the values already read, so later
    // differences would say nothing new.
    ASSERT_EQ(reader.ReadCompressedU32(values[i].context), values[i].value) << "value " << i;
  }
  EXPECT_EQ(reader.ReadF64(), -2.5);
  EXPECT_FALSE(reader.Overrun());
}

TEST(BitReader, AnEmptyStaticRangeEscapesToAPlainValue) {
  // An index over a list that is still empty, as a progressive mesh's first split position is
  // written: the value's four bytes stand as they are, and the data goes on after them.
  const uint8_t plain[] = {0x40, 0xe2, 0x01, 0x00, 0x2a, 0, 0, 0};
  BitReader reader(plain);
  EXPECT_EQ(reader.ReadCompressedU32(kStaticFull), 0x1e240u);
  EXPECT_EQ(reader.ReadU8(), 0x2a);
  EXPECT_FALSE(reader.Overrun());

  // Between coded values too.
  BitWriter writer;
  writer.WriteCompressedU32(kStaticFull + 5, 3);
  writer.WriteCompressedU32(kStaticFull, 77);
  writer.WriteCompressedU32(2, 9);
  const std::vector<uint8_t> bytes = writer.Finish();
  BitReader mixed(bytes);
  EXPECT_EQ(mixed.ReadCompressedU32(kStaticFull + 5), 3u);
  EXPECT_EQ(mixed.ReadCompressedU32(kStaticFull), 77u);
  EXPECT_EQ(mixed.ReadCompressedU32(2), 9u);
  EXPECT_FALSE(mixed.Overrun());
}

TEST(BitReader, ReadsPastTheEndAreFlaggedNotTrusted) {
  BitReader empty({});
  EXPECT_EQ(empty.ReadU32(), 0u);
  EXPECT_TRUE(empty.Overrun());

  const uint8_t short_string[] = {0xff, 0xff, 'a', 'b'};  // claims 65,535 bytes
  BitReader reader(short_string);
  EXPECT_EQ(reader.ReadString(), "");
  EXPECT_TRUE(reader.Overrun());

  std::vector<uint8_t> noise(64);
  std::mt19937 random(7);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  BitReader hostile(noise);
  // Values decoded from noise mean nothing and are dropped. What matters is that 2,000 reads over
  // 64 bytes come to an end with the flag set and nothing left.
  for (int i = 0; i < 2000; ++i) hostile.ReadCompressedU32(1 + i % 1100);
  EXPECT_TRUE(hostile.Overrun());
  EXPECT_EQ(hostile.BytesLeft(), 0u);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes a 12-byte prefix of type, data size and meta size, then each part padded with zeros to
// four bytes. The sizes leave the padding out: 3 data and 5 meta bytes make 12 + 4 + 8 = 24 bytes.
// Padding is worked out from the whole of `out`, so a block must start at a multiple of four.
void PutBlock(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& data,
              const std::vector<uint8_t>& meta = {}) {
  PutU32(out, type);
  PutU32(out, static_cast<uint32_t>(data.size()));
  PutU32(out, static_cast<uint32_t>(meta.size()));
  for (const auto* part : {&data, &meta}) {
    out.insert(out.end(), part->begin(), part->end());
    out.resize((out.size() + 3) & ~size_t{3});
  }
}

// The fields take 2 + 2 + 4 + 4 + 8 + 4 = 24 bytes, and profile bit 8 adds an eight-byte units
// scale. The final resize sets exactly that length, whatever length Finish returns.
std::vector<uint8_t> HeaderData(uint32_t profile) {
  BitWriter writer;
  writer.WriteU16(0);
  writer.WriteU16(256);
  writer.WriteU32(profile);
  writer.WriteU32(36);
  writer.WriteU64(0x123456789ull);
  writer.WriteU32(106);
  if (profile & 8) writer.WriteF64(0.001);
  std::vector<uint8_t> data = writer.Finish();
  data.resize(profile & 8 ? 32 : 24);
  return data;
}

TEST(Blocks, FirstBytesChooseTheReader) {
  std::vector<uint8_t> model;
  PutBlock(model, kFileHeaderBlock, HeaderData(0));
  // A string built from a literal ends at its first zero byte, so the PRC sample is four bytes
  // long.
  const std::string prc = "PRC\x08\x00", pdf = "%PDF-1.7", u3 = "U3";
  // The span points into the string it is given, so the samples are named variables that outlive
  // the calls.
  auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(Identify(model), FileKind::kU3d);
  EXPECT_EQ(Identify(bytes(prc)), FileKind::kPrc);
  EXPECT_EQ(Identify(bytes(pdf)), FileKind::kNone);
  EXPECT_EQ(Identify(bytes(u3)), FileKind::kNone);
  EXPECT_EQ(Identify({}), FileKind::kNone);
}

TEST(Blocks, HeaderAndBlocksInOrder) {
  std::vector<uint8_t> file;
  PutBlock(file, kFileHeaderBlock, HeaderData(8));
  PutBlock(file, 0xffffff14, {1, 2, 3}, {9, 9, 9, 9, 9});
  PutBlock(file, 0xffffff22, {});
  BlockList list;
  ASSERT_TRUE(ReadBlocks(file, list));
  EXPECT_FALSE(list.damaged);
  ASSERT_EQ(list.blocks.size(), 3u);
  EXPECT_EQ(list.blocks[1].type, 0xffffff14u);
  EXPECT_EQ(list.blocks[1].data.size(), 3u);
  EXPECT_EQ(list.blocks[1].meta_data.size(), 5u);
  EXPECT_EQ(list.blocks[1].meta_data[0], 9);
  EXPECT_EQ(list.blocks[2].type, 0xffffff22u);

  FileHeader header;
  ASSERT_TRUE(ReadFileHeader(list.blocks[0], header));
  EXPECT_EQ(header.minor_version, 256);
  EXPECT_EQ(header.profile, 8u);
  EXPECT_EQ(header.declaration_size, 36u);
  EXPECT_EQ(header.file_size, 0x123456789ull);
  EXPECT_EQ(header.character_encoding, 106u);
  EXPECT_EQ(header.units_scale, 0.001);

  // The first 44 bytes, prefix and data of the header block, are a complete file by themselves.
  ASSERT_TRUE(ReadBlocks(std::span(file).first(12 + 32), list));
  ASSERT_TRUE(ReadFileHeader(list.blocks[0], header));
  EXPECT_EQ(header.units_scale, 0.001);
}

TEST(Blocks, DamageKeepsWhatCameBefore) {
  std::vector<uint8_t> file;
  PutBlock(file, kFileHeaderBlock, HeaderData(0));
  PutBlock(file, 0xffffff14, {1, 2, 3, 4});
  const size_t whole = file.size();
  // Truncated inside the prefix, inside the data, and sizes near 2^32 that wrap a 32-bit sum.
  std::vector<uint8_t> cut(file.begin(), file.begin() + whole - 2);
  // The whole file is 52 bytes, 36 for the header block and 16 for the second. The cut above keeps
  // 50 and loses two data bytes; this one keeps 42 and ends six bytes into the second prefix.
  std::vector<uint8_t> prefix(file.begin(), file.begin() + whole - 10);
  std::vector<uint8_t> huge = file;
  PutU32(huge, 0xffffff15);
  // 0xfffffffc + 8 is 2^32 + 4, which a 32-bit sum turns into 4, and four bytes do follow the
  // prefix. The block would then seem to fit.
  PutU32(huge, 0xfffffffc);
  PutU32(huge, 8);
  PutU32(huge, 0);
  for (const auto* damaged : {&cut, &prefix, &huge}) {
    BlockList list;
    ASSERT_TRUE(ReadBlocks(*damaged, list));
    EXPECT_TRUE(list.damaged);
    EXPECT_EQ(list.blocks.size(), damaged == &huge ? 2u : 1u);
  }

  BlockList list;
  // Without its first four bytes the file no longer starts with the header's type, which is a
  // refusal and not damage.
  std::vector<uint8_t> not_a_model(file.begin() + 4, file.end());
  EXPECT_FALSE(ReadBlocks(not_a_model, list));
  EXPECT_FALSE(ReadBlocks({}, list));
  std::vector<uint8_t> short_header;
  // The block itself is well formed, so the list reads; four bytes are too few for the header's
  // fields.
  PutBlock(short_header, kFileHeaderBlock, {0, 0, 0, 0});
  ASSERT_TRUE(ReadBlocks(short_header, list));
  FileHeader header;
  EXPECT_FALSE(ReadFileHeader(list.blocks[0], header));
}

void PutF32(std::vector<uint8_t>& out, float value) { PutU32(out, std::bit_cast<uint32_t>(value)); }

// `count` is written as given, apart from how many modifiers follow, so a test can make it lie.
// Attribute bit 1 adds four sphere values and bit 2 six box values, numbered on from 0.5 in steps
// of 0.5.
std::vector<uint8_t> ChainData(uint32_t attributes, uint32_t count,
                               const std::vector<std::vector<uint8_t>>& modifiers) {
  std::vector<uint8_t> data = {3, 0, 'B', 'o', 'x'};
  PutU32(data, ModifierChain::kModelResource);
  PutU32(data, attributes);
  for (int i = 0; i < ((attributes & 1) ? 4 : 0) + ((attributes & 2) ? 6 : 0); ++i) {
    PutF32(data, 0.5f * static_cast<float>(i + 1));
  }
  // Name and two words take 13 bytes, padded to 16, or 53 padded to 56 with both bounds. The
  // nested blocks after the count then start at a multiple of four, as PutBlock needs.
  data.resize((data.size() + 3) & ~size_t{3});
  PutU32(data, count);
  for (const auto& modifier : modifiers) PutBlock(data, 0xffffff31, modifier);
  return data;
}

TEST(ModifierChains, NameBoundsAndModifiers) {
  const std::vector<std::vector<uint8_t>> two = {{1, 2, 3, 4, 5}, {6}};
  for (uint32_t attributes : {0u, 1u, 2u, 3u}) {
    const std::vector<uint8_t> data = ChainData(attributes, 2, two);
    ModifierChain chain;
    ASSERT_TRUE(ReadModifierChain({kModifierChainBlock, data, {}}, chain)) << attributes;
    EXPECT_FALSE(chain.damaged);
    EXPECT_EQ(chain.name, "Box");
    EXPECT_EQ(chain.type, ModifierChain::kModelResource);
    ASSERT_EQ(chain.modifiers.size(), 2u);
    EXPECT_EQ(chain.modifiers[0].data.size(), 5u);
    EXPECT_EQ(chain.modifiers[1].data[0], 6);
    EXPECT_EQ(chain.bounding_sphere[3], (attributes & 1) ? 2.0f : 0.0f);
    // The box's last value is the tenth written when a sphere comes first, 5.0, and the sixth
    // without one, 3.0.
    EXPECT_EQ(chain.bounding_box[5], (attributes & 2) ? ((attributes & 1) ? 5.0f : 3.0f) : 0.0f);
  }
}

TEST(ModifierChains, HostileCountsAndCuts) {
  // A count far beyond the bytes, a cut inside the second modifier, and a cut before the count.
  const std::vector<uint8_t> lying = ChainData(0, 0xffffffff, {{1}});
  std::vector<uint8_t> cut = ChainData(3, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  // The second modifier's four data bytes need no padding, so this takes three real ones.
  cut.resize(cut.size() - 3);
  ModifierChain chain;
  ASSERT_TRUE(ReadModifierChain({kModifierChainBlock, lying, {}}, chain));
  EXPECT_TRUE(chain.damaged);
  EXPECT_EQ(chain.modifiers.size(), 1u);
  ASSERT_TRUE(ReadModifierChain({kModifierChainBlock, cut, {}}, chain));
  EXPECT_TRUE(chain.damaged);
  EXPECT_EQ(chain.modifiers.size(), 1u);

  const std::vector<uint8_t> whole = ChainData(3, 1, {});
  // With no modifiers the count comes last, and half of it is cut off. Unlike a broken modifier,
  // that fails the whole read.
  const std::span<const uint8_t> no_count = std::span(whole).first(whole.size() - 2);
  EXPECT_FALSE(ReadModifierChain({kModifierChainBlock, no_count, {}}, chain));
  EXPECT_FALSE(ReadModifierChain({0xffffff15, whole, {}}, chain));
}

}  // namespace
}  // namespace dovra
