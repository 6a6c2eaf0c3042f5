// The CFF writer's charset, encoding and FDSelect tables: sharing, and the smallest format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontkit/cff_writer_context.h"
#include "fontkit/memory_streams.h"

namespace zolf {
namespace {

// Each test gets a fresh writer over in-memory streams, so table ids and the bytes of stream 11
// start anew. TearDown frees the writer while the memory_ and streams_ it was created with still
// exist.
class FkCffWriteTables : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_ = FkCffWriteNew(&memory_, streams_.callbacks(), kFkCffWriteVersion, kFkFigures);
    ASSERT_NE(writer_, nullptr);
  }
  void TearDown() override { FkCffWriteFree(writer_); }

  // Returns the id that CharsetEnd settles on, which may belong to an earlier or a predefined
  // charset.
  int32_t Charset(const std::vector<uint16_t>& values, bool cid = false) {
    writer_->CharsetBegin(cid);
    for (const uint16_t value : values) writer_->CharsetAdd(value);
    return writer_->CharsetEnd();
  }
  // What the tables write, through an open destination stream.
  std::string Written(void (FkCffWriter::*write)()) {
    writer_->destination = streams_.Handle(11);
    (writer_->*write)();
    writer_->destination = nullptr;
    return std::string(AsChars(streams_.Contents(11)));
  }

  FkMemCallbacks memory_ = FkLibraryMemory();
  FkMemoryStreams streams_;
  FkCffWriter* writer_ = nullptr;
};

std::vector<uint16_t> Consecutive(uint16_t first, int count) {
  std::vector<uint16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<uint16_t>(first + i));
  return values;
}

TEST_F(FkCffWriteTables, CharsetsShareAndChooseTheirFormat) {
  EXPECT_EQ(Charset(Consecutive(1, 50)), 0);  // the predefined charset 0 begins with SIDs 1 to 50
  // Ids 0 to 2 stand for the predefined charsets, so the first custom one gets 3.
  const int32_t abc = Charset({391, 392, 395});
  EXPECT_EQ(abc, 3);
  EXPECT_EQ(Charset({391, 392}), abc);             // a prefix shares
  EXPECT_EQ(Charset(Consecutive(1, 3), true), 4);  // CID-keyed charsets never take a predefined one
  // Ten SIDs in a row take 1 + 3 bytes in format 1. 300 in a row need two such ranges, 7 bytes,
  // because a range counts in one byte; format 2 takes 1 + 4. Three scattered SIDs take 1 + 6 in
  // format 0, but 10 as ranges.
  struct Case {
    std::vector<uint16_t> values;
    int64_t size;
    uint8_t format;
  } cases[] = {
      {Consecutive(391, 10), 4, 1},
      {Consecutive(400, 300), 5, 2},
      {{500, 502, 504}, 7, 0},
      {{}, 1, 0},
  };
  for (const Case& c : cases) {
    FkCffWriter* writer = writer_;
    // Without a reset, the size would include the charsets of earlier cases.
    writer->ResetTables();
    const int32_t id = Charset(c.values, true);
    EXPECT_EQ(writer->CharsetsSize(), c.size) << c.values.size();
    EXPECT_EQ(FkItem<FkWCharset>(writer->charsets, id).format, c.format) << c.values.size();
  }
  writer_->ResetTables();
  Charset(Consecutive(391, 10), true);
  writer_->CharsetsSize();
  // Format 1, first SID 0x0187, which is 391, then 9 more.
  EXPECT_EQ(Written(&FkCffWriter::WriteCharsets), std::string("\1\1\x87\x09", 4));
}

TEST_F(FkCffWriteTables, EncodingsChooseTheirFormatAndKeepSupplementsApart) {
  // A to Z cost 2 + 2 bytes as one range instead of 2 + 26 as codes; three separate codes cost 2 +
  // 3 instead of 2 + 6.
  struct Case {
    std::vector<uint8_t> codes;
    int64_t size;
  } cases[] = {{{65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,
                 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90},
                4},
               {{65, 67, 69}, 5}};
  for (const Case& c : cases) {
    writer_->ResetTables();
    writer_->EncodingBegin();
    for (const uint8_t code : c.codes) writer_->EncodingAdd(code);
    EXPECT_EQ(writer_->EncodingEnd(), 2);
    EXPECT_EQ(writer_->EncodingsSize(), c.size) << c.codes.size();
  }
  writer_->ResetTables();
  for (const uint16_t sid : {400, 401}) {
    writer_->EncodingBegin();
    writer_->EncodingAdd(65);
    writer_->EncodingSupplement(97, sid);
    writer_->EncodingEnd();
  }
  EXPECT_EQ(writer_->encodings.count, 2);
  writer_->EncodingBegin();
  writer_->EncodingAdd(65);
  writer_->EncodingSupplement(97, 401);
  EXPECT_EQ(writer_->EncodingEnd(), 3);  // equal to the second
  // Each holds format, count and one code, then a supplement count, a code and a two-byte SID.
  EXPECT_EQ(writer_->EncodingsSize(), 2 * (3 + 4));
  streams_.SetBytes(11, {});
  EXPECT_EQ(Written(&FkCffWriter::WriteEncodings),
            std::string("\x80\1\x41\1\x61\x01\x90\x80\1\x41\1\x61\x01\x91", 14));
}

TEST_F(FkCffWriteTables, FdSelectsChooseTheirFormat) {
  writer_->FdSelectBegin();
  for (const uint8_t fd : {0, 0, 0, 1, 1}) writer_->FdSelectAdd(fd);
  EXPECT_EQ(writer_->FdSelectEnd(), 0);
  // One byte per glyph gives 1 + 5; two ranges would take 11 with their count and sentinel.
  EXPECT_EQ(writer_->FdSelectsSize(), 6);
  EXPECT_EQ(Written(&FkCffWriter::WriteFdSelects), std::string("\0\0\0\0\1\1", 6));
  writer_->ResetTables();
  writer_->FdSelectBegin();
  for (int i = 0; i < 1000; ++i) writer_->FdSelectAdd(i < 600 ? 0 : 1);
  writer_->FdSelectEnd();
  EXPECT_EQ(writer_->FdSelectsSize(), 11);
  // Clears the first table's bytes, so that only the second is compared.
  streams_.SetBytes(11, {});
  // Format 3 with two ranges: FD 0 from glyph 0, FD 1 from glyph 600 (0x0258), and the sentinel
  // 1000 (0x03e8).
  EXPECT_EQ(Written(&FkCffWriter::WriteFdSelects),
            std::string("\3\0\2\0\0\0\x02\x58\1\x03\xe8", 11));
}

}  // namespace
}  // namespace zolf
