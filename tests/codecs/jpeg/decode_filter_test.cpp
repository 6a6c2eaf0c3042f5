/*
 * Opens JPEG decoding streams over memory and checks what their readers meet: the pixels for
 * combinations of App14 segment and caller's options, the errors, the log on stderr and the bytes
 * left in the source. Flat images of known levels settle the questions of colour, while
 * photographs are compared with what Decode makes of the same image. Read and Window share one
 * position in the stream, so they are tried alone and by turns.
 */
#include "codecs/jpeg/decode_filter.h"

#include <cstdio>

#include "codecs/filter_entries.h"
#include "codecs/jpeg/samples.h"
#include "io/streams/memory_streams.h"
#include "support/failing_allocator.h"
#include "support/library.h"

namespace zolf::jpeg {
namespace {

constexpr int kNotGiven = DCTDecodeParams::kTransformNotGiven;

Data ReadAll(const StmPtr& stream) {
  Bytes bytes;
  // A null stream gives no bytes, so a refused image can stand in a table of cases as an empty
  // pixel.
  if (stream) stream->ReadAll(bytes);
  return Data(bytes.begin(), bytes.end());
}

class NeverReady final : public Stream {
 public:
  NeverReady() : Stream(kStreamReads) {}
  ByteSpan Underflow() override { Raise(kErrBytesNotReady); }
};

TEST(DctDecodeFilterTest, App14OverridesTheColorTransformEntry) {
  const Data three = {100, 128, 178};
  const Data four = {100, 128, 178, 51};
  // Cr lies 50 above its middle of 128, so red is 100 + 1.402 * 50 = 170 and green 100 - 0.714 *
  // 50 = 64; Cb is at its middle and leaves blue at 100.
  const Data rgb = {170, 64, 100};
  // The first three are the complements of the converted colour, 255 - 170, 255 - 64 and 255 -
  // 100; the fourth sample passes unchanged.
  const Data cmyk = {85, 191, 155, 51};
  // A transform in App14 beats the entry, unless the segment carries kNoTransformChoice; then the
  // entry decides. With neither, three components are converted and four are not. Two components
  // stay as they are even when the entry asks for a conversion, and a transform of 3 gets no
  // pixels.
  const struct {
    Data levels, app14;
    int entry;
    Data pixel;
  } kCases[] = {
      {three, {}, kNotGiven, rgb},
      {three, {}, 0, three},
      {three, App14Segment(0), 1, three},
      {three, App14Segment(1), 0, rgb},
      {three, App14Segment(1, App14::kNoTransformChoice), 0, three},
      {three, App14Segment(0, App14::kNoTransformChoice), 1, rgb},
      {three, App14Segment(0, App14::kNoTransformChoice), kNotGiven, rgb},
      {three, App14Segment(3), 1, {}},
      {four, {}, kNotGiven, four},
      {four, {}, 1, cmyk},
      {four, App14Segment(0), 1, four},
      {four, App14Segment(2), kNotGiven, cmyk},
      {four, App14Segment(0, App14::kNoTransformChoice), 1, cmyk},
      {{7, 9}, {}, 1, {7, 9}},
  };
  for (const auto& test : kCases) {
    const Data image = FlatImage(test.levels, test.app14);
    Data pixels =
        ReadAll(DCTDecodeStmOpen(OpenMemoryReader(image), {.color_transform = test.entry}));
    // The image is 8 by 8 pixels of one colour, so a 64th of the output is its first pixel. Empty
    // output stays empty.
    pixels.resize(pixels.size() / 64);
    EXPECT_EQ(pixels, test.pixel) << "case " << &test - kCases;
  }
}

// The opener of the function table takes the colour transform from the field after the size,
// however short the record says it is.
TEST(DctDecodeFilterTest, TheTablesOpenerReadsTheTransformOfAnyRecord) {
  const Data image = FlatImage({100, 128, 178});
  const struct {
    size_t size;
    int16_t transform;
    Data pixel;
  } kCases[] = {{16, 1, {170, 64, 100}},
                {8, 1, {170, 64, 100}},
                {1, 1, {170, 64, 100}},
                {8, 0, {100, 128, 178}},
                {16, 0, {100, 128, 178}}};
  for (const auto& test : kCases) {
    const KSDCTDecodeParamsRec params = {.size = test.size, .color_transform = test.transform};
    KSDCTInfoRec info = {.size = sizeof info};
    // Declared before the decoder, the source is destroyed after it, so the raw pointer handed to
    // the opener stays valid for as long as the decoder lives.
    const StmPtr source = OpenMemoryReader(image);
    const StmPtr decoder(KSStmOpenDCTDecode(source.get(), false, &params, &info));
    Data pixels = ReadAll(decoder);
    pixels.resize(pixels.size() / 64);
    EXPECT_EQ(pixels, test.pixel) << "case " << &test - kCases;
    EXPECT_EQ(info.color_transform, static_cast<uint32_t>(test.transform));
  }
}

TEST(DctDecodeFilterTest, App14ChoosesTheUpsamplingUnlessTheCallerInsists) {
  // Chroma has to be subsampled here, or the choice of upsampling would change no pixel.
  const Data plain = Photograph(40, 16, "-sample 2x1");
  const auto decode = [&](const Data& app14, int upsampling) {
    Data image = plain;
    // The segment goes in behind the two bytes of the SOI marker, ahead of the others.
    image.insert(image.begin() + 2, app14.begin(), app14.end());
    return ReadAll(DCTDecodeStmOpen(OpenMemoryReader(image), {.upsampling = upsampling}));
  };
  // Without an App14 segment, 0 replicates and 2 smooths; these two results are the yardsticks for
  // the cases below.
  const Data replicated = decode({}, 0);
  const Data smoothed = decode({}, 2);
  EXPECT_NE(smoothed, replicated);
  EXPECT_NE(decode({}, 3), smoothed);
  // The values 1 and 2 give way to the segment: one without kReplicateChroma smooths, one with it
  // replicates. The value -1 insists on replication even where the segment would have allowed
  // smoothing.
  EXPECT_EQ(decode(App14Segment(1), 1), smoothed);
  EXPECT_EQ(decode(App14Segment(1, App14::kReplicateChroma), 2), replicated);
  EXPECT_EQ(decode(App14Segment(1), -1), replicated);
}

TEST(DctDecodeFilterTest, DescribesTheImageAndKeepsChosenSegments) {
  const Data kept = Segment(kApp0 + 2, {1, 2, 3});
  const Data image = FlatImage({1, 2, 3, 4}, Join({Segment(kApp0, {9}), kept, App14Segment(2)}));
  DCTDecodeInfo info;
  const DCTDecodeParams params = {
      .keep_marker = [](uint8_t marker, ByteSpan) { return marker != kApp0; }};
  ASSERT_TRUE(DCTDecodeStmOpen(OpenMemoryReader(image), params, &info));
  EXPECT_EQ(
      std::tuple(info.width, info.height, info.component_count, info.color_transform, info.process),
      std::tuple(8, 8, 4, 2, 0));
  EXPECT_EQ(info.quality_factor, 0.075f);
  // The callback turns down APP0 alone, yet App14 is not in the list either. A saved segment is
  // kept whole, with its marker and length.
  EXPECT_EQ(info.saved_markers, Vector<Bytes>{Bytes(kept)});
}

TEST(DctDecodeFilterTest, AnUncachedFilterLeavesWhatFollowsTheImage) {
  for (const char* form : {"", "-progressive", "-restart 1"}) {
    const Data image = Photograph(50, 30, form);
    const Data content = Join({image, {'E', 'I'}});
    const StmPtr source = OpenMemoryReader(content);
    EXPECT_EQ(ReadAll(DCTDecodeStmOpen(source.Share(), {}, nullptr, /*uncached=*/true)),
              Decode(image));
    EXPECT_EQ(ReadAll(source), (Data{'E', 'I'}));
  }
}

TEST(DctDecodeFilterTest, DeliversTheRowsBeforeATruncationAndThenFails) {
  Data image = Photograph(1100, 700, "");
  const Data whole = Decode(image);
  // These two bytes are the EOI marker.
  image.resize(image.size() - 2);
  EXPECT_TRUE(ReadAll(DCTDecodeStmOpen(OpenMemoryReader(image))) == whole) << "EOI is not needed";

  image.resize(image.size() / 2);
  const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
  const Data rows = ReadAll(filter);
  // A baseline scan runs from top to bottom, so half of the data holds roughly half of the rows.
  // The bound of 45 percent leaves room for parts that compress unequally and for a last band that
  // is not delivered.
  EXPECT_GT(rows.size(), whole.size() * 45 / 100);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), whole.begin()));
  EXPECT_EQ(filter->error(), kErrJpegCodec);
}

// Takes turns at borrowing the whole window and reading `read` bytes, until either finds the end.
Data ReadByTurns(Stream& stream, size_t read) {
  Data out;
  for (bool borrow = true;; borrow = !borrow) {
    if (borrow) {
      const ByteSpan window = stream.Window();
      if (window.empty()) break;
      out.insert(out.end(), window.begin(), window.end());
      // The window is taken whole, so the following Read has to start with the byte after it.
      stream.Consume(window.size());
    } else {
      Data piece(read);
      const size_t count = stream.Read(piece);
      out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(count));
      // A short count marks the end. When the data ends exactly with a full piece, the empty
      // window of the next turn ends the loop instead.
      if (count < read) break;
    }
  }
  return out;
}

TEST(DctDecodeFilterTest, TheWindowShowsWholeBandsAndMixesWithReads) {
  constexpr size_t kRowSize = 1100 * 3;
  for (const char* form : {"", "-progressive", "-restart 1"}) {
    const Data image = Photograph(1100, 700, form);
    const Data whole = Decode(image);
    const StmPtr first = DCTDecodeStmOpen(OpenMemoryReader(image));
    const size_t band = first->Window().size();
    // A window holds at least the eight rows of a block and ends at the end of a row.
    EXPECT_TRUE(band >= 8 * kRowSize && band % kRowSize == 0) << band;
    // The sizes run from a single byte through 9000, which is 2.7 rows, and 60000, a little over
    // 18 rows, to 80 whole rows.
    for (const size_t read : {size_t{1}, size_t{9000}, size_t{60000}, 5 * kRowSize * 16}) {
      const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
      EXPECT_TRUE(ReadByTurns(*filter, read) == whole) << form << " " << read;
      EXPECT_FALSE(filter->failed());
    }
    const Data content = Join({image, {'E', 'I'}});
    const StmPtr source = OpenMemoryReader(content);
    const StmPtr uncached = DCTDecodeStmOpen(source.Share(), {}, nullptr, /*uncached=*/true);
    EXPECT_TRUE(ReadByTurns(*uncached, 1) == whole);
    EXPECT_EQ(ReadAll(source), (Data{'E', 'I'}));
  }

  Data image = Photograph(1100, 700, "");
  const Data whole = Decode(image);
  image.resize(image.size() / 2);
  const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
  const Data rows = ReadByTurns(*filter, 9000);
  EXPECT_GT(rows.size(), whole.size() * 45 / 100);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), whole.begin()));
  EXPECT_EQ(filter->error(), kErrJpegCodec);
}

// Reads alone, each smaller than a band, get rows decoded straight into them and the rest of the
// band after them.
TEST(DctDecodeFilterTest, ReadsSmallerThanABandGetTheSameBytes) {
  for (const char* form : {"", "-progressive", "-restart 1"}) {
    const Data image = Photograph(1100, 700, form);
    const Data whole = Decode(image);
    for (const size_t read : {size_t{100}, size_t{9000}, size_t{60000}, size_t{200000}}) {
      const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
      Data out;
      Data piece(read);
      // The loop ends at a count of 0, so a short last piece is still added.
      for (size_t count; (count = filter->Read(piece)) > 0;)
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(count));
      EXPECT_TRUE(out == whole) << form << " " << read;
      EXPECT_FALSE(filter->failed());
    }
  }
  Data image = Photograph(1100, 700, "");
  const Data whole = Decode(image);
  image.resize(image.size() / 2);
  const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
  Data rows(whole.size());
  // Read has filled the buffer before resize cuts it to the count. The one call asks for the whole
  // image, gets the rows before the damage and leaves the error on the filter.
  rows.resize(filter->Read(rows));
  EXPECT_GT(rows.size(), whole.size() * 45 / 100);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), whole.begin()));
  EXPECT_EQ(filter->error(), kErrJpegCodec);
}

// Damage met before the first band's rows, when the window asks for its size, fails the stream
// like any other.
TEST(DctDecodeFilterTest, TheWindowFailsOnDamageBeforeTheFirstBand) {
  for (const char* form : {"", "-restart 1"}) {
    Data image = Photograph(1100, 700, form);
    const Data scan = {0xff, 0xda};
    const auto start = std::search(image.begin(), image.end(), scan.begin(), scan.end());
    ASSERT_NE(start, image.end());
    // With three components the scan header takes 14 bytes from its marker on, so 6 bytes of coded
    // data remain, too few for a band.
    image.erase(start + 20, image.end());
    const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image));
    // The first turn asks for the window, so the damage is met there and not in a Read.
    ReadByTurns(*filter, 9000);
    EXPECT_EQ(filter->error(), kErrJpegCodec) << form;
  }
}

TEST(DctDecodeFilterTest, OpeningRaisesOnlyWhenALaterAttemptMaySucceed) {
  EXPECT_FALSE(DCTDecodeStmOpen(OpenMemoryReader(AsBytes("no image"))));
  EXPECT_RAISES(kErrBytesNotReady, DCTDecodeStmOpen(MakeStream<NeverReady>()));
}

// A refused image gives no stream, but the reason is logged whether or not it is passed on.
TEST(DctDecodeFilterTest, OpeningLogsWhyItFailed) {
  KSErrorCode refusal = kNoError;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(
      DCTDecodeStmOpen(OpenMemoryReader(AsBytes("no image")), {}, nullptr, false, &refusal));
  std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("HANDLER decode_filter.cpp line "), 0u) << logged;
  char ending[32];
  // The log has to show the same code that the caller received through `refusal`.
  std::snprintf(ending, sizeof ending, "(err 0x%x)\n", static_cast<unsigned>(refusal));
  EXPECT_NE(refusal, kNoError);
  EXPECT_NE(logged.find(ending), std::string::npos) << logged;

  testing::internal::CaptureStderr();
  // No place for the code is passed here, and it has to be logged all the same.
  EXPECT_RAISES(kErrBytesNotReady, DCTDecodeStmOpen(MakeStream<NeverReady>()));
  logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("(err 0x400a0013)\n"), std::string::npos) << logged;

  // An image that opens logs nothing.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(DCTDecodeStmOpen(OpenMemoryReader(FlatImage({100}, {}))));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// When the decoder's own memory runs out, the filter fails as any failed decoding does.
TEST(DctDecodeFilterTest, ADecoderWithoutMemoryFailsAsTheCodec) {
  // Blocks of one size are refused (the library adds a small header to each).
  static test::RefusingSizes memory(64);
  memory.Restart();
  // 128 blocks of 64 coefficients to a row of blocks, the whole image held.
  const Data image = Photograph(1024, 64, "-grayscale -progressive");
  // The first size is a row of 128 blocks of 64 coefficients at two bytes each, the second equals
  // eight rows of 1024 grey pixels. The last is beyond any real request and shows that the same
  // steps succeed when nothing is refused.
  const struct {
    size_t refused;
    KSErrorCode error;
  } kCases[] = {{128 * 64 * 2, kErrJpegCodec}, {8 * 1024, kErrNoMemory}, {SIZE_MAX - 64, kNoError}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.refused);
    memory.refused_from = c.refused;
    // The block may be asked for as the header is read, or later.
    KSErrorCode refusal = kNoError;
    const StmPtr filter = DCTDecodeStmOpen(OpenMemoryReader(image), {}, nullptr, false, &refusal);
    const Data rows = ReadAll(filter);
    // The refusal ends with the decoding, so that it cannot strike the memory used by the checks
    // or by the next case.
    memory.refused_from = SIZE_MAX - 64;
    // If the opening itself failed there is no filter to ask, and the code is in `refusal`.
    EXPECT_EQ(filter ? filter->error() : refusal, c.error);
    EXPECT_EQ(rows.size(), c.error ? 0u : 1024u * 64);
  }
}

}  // namespace
}  // namespace zolf::jpeg
