/*
 * Runs a picture through the JBIG2 encoding and decoding streams and feeds the decoder damaged
 * segments, judging both by what a caller of the stream sees: the bytes delivered, the failed
 * flag, the place where the source is left and the note on stderr.
 */
#include "codecs/jbig2/filters.h"

#include "codecs/jbig2/samples.h"
#include "io/streams/memory_streams.h"

namespace zolf::jbig2 {
namespace {

TEST(Jbig2FiltersTest, DeliverExactlyTheRowsAndTakeExactlyTheLength) {
  const Picture picture = Noise(203, 300, 1);
  Bytes coded;
  StmPtr encoder = JBIG2EncodeStmOpen(OpenMemoryWriter(coded), {.width = 203, .height = 300});
  encoder->Write(PackedRows(picture));
  encoder->Write("beyond the page");
  ASSERT_EQ(encoder.Close(), kNoError);
  const size_t length = coded.size();
  coded.Append("what follows");

  const StmPtr source = OpenMemoryReader(coded);
  const StmPtr decoder = JBIG2DecodeStmOpen(source.Share(), {.encoded_length = length});
  Bytes rows;
  // A row of 203 pixels packs into (203 + 7) / 8 = 26 bytes; the text written after the last row
  // must not add to the count.
  ASSERT_EQ(decoder->ReadAll(rows), 26u * 300);
  EXPECT_EQ(PictureOf(rows, 203, true), picture);
  EXPECT_FALSE(decoder->failed());
  // A decoder that read past encoded_length would have moved the shared source beyond this byte.
  EXPECT_EQ(source->Get(), 'w');
}

TEST(Jbig2FiltersTest, DamageInTheDataOrTheGlobalsFailsTheStream) {
  const Data page = PageSegment(8, 1);
  // Region information takes 17 bytes, so a region segment with one byte of data breaks off inside
  // it.
  const Data cut_short = Join({page, MakeSegment(1, 38, {}, {0})});
  for (const StmPtr& decoder :
       {JBIG2DecodeStmOpen(OpenMemoryReader(cut_short)),
        JBIG2DecodeStmOpen(OpenMemoryReader(page), {.globals = OpenMemoryReader(page)})}) {
    EXPECT_EQ(decoder->Get(), kEndOfData);
    EXPECT_TRUE(decoder->failed());
  }
}

// A raise inside the codec fails the stream and leaves the note of its handler.
TEST(Jbig2FiltersTest, ARaiseOfTheCodecIsNotedWhereItIsHandled) {
  const Data page = PageSegment(8, 1);
  const Data cut_short = Join({page, MakeSegment(1, 38, {}, {0})});
  testing::internal::CaptureStderr();
  const StmPtr decoder = JBIG2DecodeStmOpen(OpenMemoryReader(cut_short));
  EXPECT_EQ(decoder->Get(), kEndOfData);
  EXPECT_TRUE(decoder->failed());
  const std::string noted = testing::internal::GetCapturedStderr();
  EXPECT_EQ(noted.rfind("HANDLER filters.cpp line ", 0), 0u) << noted;
  EXPECT_NE(noted.find(" (err 0x"), std::string::npos) << noted;
  EXPECT_EQ(noted.back(), '\n');
}

}  // namespace
}  // namespace zolf::jbig2
