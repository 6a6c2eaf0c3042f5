/*
 * Decodes JPEG images and compares pixels and error codes with results found independently: the
 * output of djpeg for photographs, and levels worked out by hand for images joined from single
 * segments. In the hand-made images a block has one level, so one sample tells what became of it,
 * and a block that was lost shows the middle level 128. The damage tests cut, patch or reorder
 * such bytes. Many tests decode with different thread counts, on which sound pixels must not
 * depend.
 */
#include <gtest/gtest.h>

#include <random>

#include "codecs/jpeg/samples.h"
#include "support/library.h"

namespace zolf::jpeg {
namespace {

const Data kStart = {kMarkerPrefix, kSoi};
const Data kEnd = {kMarkerPrefix, kEoi};

Data RestartMarker(int number) { return {kMarkerPrefix, static_cast<uint8_t>(kRst0 + number)}; }

// The largest difference from the pixels that end a PNM file.
int Distance(const Data& pixels, const Data& pnm) {
  // The pixels are matched from the end of the file, so its header need not be parsed; up to 20
  // extra bytes pass for one. Output that is empty or of the wrong size gives 256, more than two
  // bytes can differ, and so exceeds the limits in the tests.
  if (pixels.empty() || pnm.size() < pixels.size() || pnm.size() > pixels.size() + 20) return 256;
  const uint8_t* wanted = &pnm[pnm.size() - pixels.size()];
  int distance = 0;
  for (const uint8_t sample : pixels) distance = std::max(distance, std::abs(sample - *wanted++));
  return distance;
}

// Gives 0 for an image that decodes and the code of the Exception otherwise. Exceptions of other
// types pass through and fail the test.
int FailureOf(const Data& image, const DecoderOptions& options = {}) {
  try {
    Decode(image, options);
  } catch (const Exception& exception) {
    return exception.code();
  }
  return 0;
}

// Works on a copy, so the segment can be used again and patches can be nested. An offset past the
// end throws instead of writing there.
Data Patched(Data bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// One level for each block across a grey image.
Data BlockLevels(const Data& image, const DecoderOptions& options = {}) {
  const Data pixels = Decode(image, options);
  Data levels;
  // The image must be one block high: an eighth of its bytes is then its width. Four blocks make
  // 32 * 8 = 256 bytes, and x takes the values 0, 8, 16 and 24.
  for (size_t x = 0; x < pixels.size() / 8; x += 8) levels.push_back(pixels[x]);
  return levels;
}

TEST(JpegDecoderTest, AgreesWithDjpeg) {
  for (const std::string colour : {"-grayscale", "-rgb", "-sample 1x1", "-sample 2x1",
                                   "-sample 1x2", "-sample 2x2", "-sample 4x1", "-sample 3x2"}) {
    for (const char* form :
         {" -quality 100", " -quality 3 -progressive", " -optimize -restart 3B"}) {
      // Neither side is a multiple of 8 (77 = 9 * 8 + 5, 35 = 4 * 8 + 3), so blocks at the right
      // and bottom edges are partly cut off.
      const Data image = Photograph(77, 35, colour + form);
      // -nosmooth makes djpeg replicate the chroma; its smoothing would otherwise count as a
      // difference wherever chroma is subsampled. The allowance of 3 covers unequal rounding in
      // the transform and the colour conversion.
      EXPECT_LE(Distance(Decode(image), Filtered("djpeg -dct int -nosmooth", image)), 3)
          << colour << form;
    }
  }
}

TEST(JpegDecoderTest, EveryFormOfAnImageGivesTheSameBytesOnAnyNumberOfThreads) {
  const Data baseline = Photograph(1100, 700, "-sample 2x2");
  const Data wanted = Decode(baseline, {.performance = {.thread_count = 1}});
  // The image is 69 MCUs wide. Intervals of 23 end with each row of MCUs, while those of 7 run
  // across the row ends, so rows cannot simply be cut apart at the markers.
  for (const std::string form : {"-optimize", "-progressive", "-restart 1", "-restart 23B",
                                 "-restart 7B", "-progressive -restart 5B"}) {
    // jpegtran rearranges the coefficients without changing them, so the pixels have to agree
    // exactly and no tolerance is needed.
    const Data image = Filtered("jpegtran " + form, baseline);
    for (const size_t threads : {1u, 5u}) {
      EXPECT_TRUE(Decode(image, {.performance = {.thread_count = threads}}) == wanted)
          << form << ", " << threads;
    }
  }
}

// Rows this wide are made in strips: no seam may show between them, on any number of threads.
TEST(JpegDecoderTest, WideRowsGiveTheSameBytesInStrips) {
  for (const char* colour : {"-sample 2x2", "-sample 2x1", "-sample 1x1", "-sample 4x1"}) {
    // With 2x2 sampling, 136 rows are eight and a half rows of MCUs, so the last one is cut off
    // halfway.
    const Data image = Photograph(5700, 136, colour);
    const Data wanted = Decode(image, {.performance = {.thread_count = 1}});
    EXPECT_LE(Distance(wanted, Filtered("djpeg -dct int -nosmooth", image)), 3) << colour;
    EXPECT_TRUE(Decode(image, {.performance = {.thread_count = 5}}) == wanted) << colour;
  }
}

TEST(JpegDecoderTest, OtherKernelsAndReducedSizesStayClose) {
  const Data image = Photograph(64, 48, "-sample 1x1");
  // Chroma is not subsampled here, so djpeg needs no -nosmooth.
  const Data full = Filtered("djpeg -dct int", image);
  EXPECT_LE(Distance(Decode(image, {.performance = {.simd = false}}), full), 3);
  EXPECT_LE(Distance(Decode(image, {.performance = {.coarse_transform = true}}), full), 6);
  EXPECT_LE(
      Distance(Decode(image, {.mode = OutputMode::kEighth}), Filtered("djpeg -scale 1/8", image)),
      3);
  EXPECT_LE(Distance(Decode(image, {.mode = OutputMode::kThreeQuarters}),
                     Filtered("djpeg -scale 6/8", image)),
            3);
  // djpeg lets the higher frequencies count at these sizes, so the picture here has none.
  Data ramp = {'P', '5', ' ', '1', '6', ' ', '1', '6', ' ', '2', '5', '5', '\n'};
  // Each step across adds 5 and each step down 7, so the largest value is 20 + 75 + 105 = 200 and
  // nothing wraps.
  for (int i = 0; i < 256; ++i) ramp.push_back(static_cast<uint8_t>(20 + i % 16 * 5 + i / 16 * 7));
  const Data smooth = Filtered("cjpeg -quality 95", ramp);
  EXPECT_LE(
      Distance(Decode(smooth, {.mode = OutputMode::kHalf}), Filtered("djpeg -scale 1/2", smooth)),
      2);
  EXPECT_LE(Distance(Decode(smooth, {.mode = OutputMode::kQuarter}),
                     Filtered("djpeg -scale 1/4", smooth)),
            3);
}

// The transforms reduce only sequential frames whose chroma has a sample for each block, beside
// luminance of one block or two by two to the MCU; other frames refuse them.
TEST(JpegDecoderTest, ReducesOnlyFramesOfTheSimpleLayout) {
  const struct {
    const char* options;
    bool reduced;
  } cases[] = {
      {"-grayscale", true},
      {"-sample 1x1", true},
      {"-sample 2x2", true},
      {"-sample 2x1", false},
      {"-sample 1x2", false},
      {"-sample 4x2", false},
      {"-sample 2x2,2x2,1x1", false},
      {"-grayscale -progressive", false},
      {"-sample 2x2 -progressive", false},
  };
  for (const auto& [options, reduced] : cases) {
    const Data image = Photograph(40, 24, options);
    for (const OutputMode mode :
         {OutputMode::kThreeQuarters, OutputMode::kHalf, OutputMode::kQuarter}) {
      EXPECT_EQ(FailureOf(image, {.mode = mode}), reduced ? 0 : eGXJPEGErrorSamplingNotSupported)
          << options;
    }
    // An eighth takes one sample from a block and is available for each layout in the table,
    // progressive ones included.
    EXPECT_EQ(FailureOf(image, {.mode = OutputMode::kEighth}), 0) << options;
  }
}

TEST(JpegDecoderTest, ConvertsToEachColorKind) {
  // Padded RGB puts 255 before the three samples. Going from four components to RGB scales the
  // first three by the fourth: with 51 / 255 = 1/5, the samples 200, 100 and 0 become 40, 20 and
  // 0, and 85, 191 and 155 become 17, 38 and 31.
  const struct {
    Data image;
    ColorKind kind;
    Data pixel;
  } kCases[] = {
      {FlatImage({90}), ColorKind::kPaddedRgb, {255, 90, 90, 90}},
      {FlatImage({100, 128, 178}), ColorKind::kAutomatic, {170, 64, 100}},
      {FlatImage({100, 128, 178}), ColorKind::kGray, {100}},
      {FlatImage({100, 128, 178}), ColorKind::kUnconvertedThree, {100, 128, 178}},
      {FlatImage({100, 128, 178}, App14Segment(0)), ColorKind::kRgb, {100, 128, 178}},
      {FlatImage({10, 20}), ColorKind::kNative, {10, 20}},
      {FlatImage({200, 100, 0, 51}), ColorKind::kAutomatic, {200, 100, 0, 51}},
      {FlatImage({200, 100, 0, 51}), ColorKind::kRgb, {40, 20, 0}},
      {FlatImage({100, 128, 178, 51}, App14Segment(2)), ColorKind::kCmyk, {85, 191, 155, 51}},
      {FlatImage({100, 128, 178, 51}, App14Segment(2)), ColorKind::kRgb, {17, 38, 31}},
  };
  for (const auto& test : kCases) {
    JPEGDecoder decoder(SourceOf(test.image));
    // The output kind is chosen after the header has been read and before the first pixels are
    // decoded.
    decoder.SetOutputColorSpace(test.kind);
    const Data pixels = DecodeAll(decoder);
    EXPECT_EQ(Data(pixels.end() - static_cast<ptrdiff_t>(test.pixel.size()), pixels.end()),
              test.pixel);
  }
}

TEST(JpegDecoderTest, HandsCoefficientsToCallbacksWithTablesFromElsewhere) {
  // A stream of tables alone, between its own SOI and EOI. The image below carries none and
  // depends on it.
  const Data tables = Join({kStart, FlatQuantTable(), FlatHuffmanTables(), kEnd});
  const Data image =
      Join({kStart, FlatFrame(1, 2), FlatScanHeader({1}), FlatBlocks({130, 120}), kEnd, {1, 2, 3}});
  JPEGDecoder decoder(SourceOf(image),
                      {.mode = OutputMode::kCoefficients, .tables = SourceOf(tables)});
  Block blocks[2] = {};
  decoder.DecodeImage({.get_buffer = [&](BandRect, OutputDescriptor& out) {
    out = OutputDescriptor::Interleaved(reinterpret_cast<uint8_t*>(blocks), 1, 0);
    return true;
  }});
  EXPECT_EQ(blocks[0], Block{2});
  // FlatBlocks writes level - 128 as the DC difference, and a DC value is predicted from the block
  // before it. The second block therefore holds 2 + (120 - 128) = -6, not -8.
  EXPECT_EQ(blocks[1], Block{2 - 8});
  // The three bytes that follow EOI.
  EXPECT_EQ(decoder.GetTrailingByteCount(), 3u);
}

TEST(JpegDecoderTest, RefusesBadHeaders) {
  // Byte 4 of the segment holds the precision in its upper half and the table number in its lower.
  // 0x20 is an unknown precision, 0x04 a number past the four tables, and 0x01 stores the table
  // where the frame does not look.
  const Data quant = FlatQuantTable();
  // Bytes 5 to 20 count the codes of each length, and the values start at 21. Nine codes of three
  // bits, set in byte 7, are one more than can exist; 255 and 2 in bytes 8 and 9 exceed the 256
  // values of a table.
  const Data huffman = FlatHuffmanTables();
  // Byte 4 is the precision and bytes 5 and 6 the height, so a 0 in byte 6 empties an image of
  // eight rows. Bytes 11 and 14 are the sampling factors of the first two components, and 3
  // against 2 across is no whole ratio.
  const Data frame = FlatFrame(3);
  // Bytes 5 and 6 of the scan hold the first component's number and its choice of Huffman tables.
  // No component of the frame has number 9.
  const Data scan = Join({FlatScanHeader({1, 2, 3}), FlatBlocks({1, 2, 3})});
  Data many_scans = FlatFrame(3, 1, kSof2);
  // The loop adds 101 scans.
  for (int i = 0; i <= 100; ++i) many_scans = Join({many_scans, scan});
  // 65535 by 65535 samples in a progressive frame, whose coefficients must be held until the last
  // scan: at two bytes each, about 8.6 GB.
  const Data huge_frame = Segment(kSof2, {8, 255, 255, 255, 255, 1, 1, 0x11, 0});
  const std::pair<Data, int> kCases[] = {
      {Join({quant, huffman, frame, scan}), 0},
      {Join({Segment(kDht, {}), Segment(0xDD, {0, 0, 9, 9}), quant, huffman, frame, scan}), 0},
      {Join({Patched(quant, 4, 0x04), huffman, frame, scan}), eGXJPEGErrorUndefinedTable},
      {Join({quant, Patched(Patched(huffman, 8, 255), 9, 2), frame, scan}),
       eGXJPEGErrorBadHuffmanData},
      {Join({kStart, quant, huffman, frame, scan}), eGXJPEGErrorBadMarkerSequence},
      {Join({quant, huffman, frame, FlatScanHeader({1, 1, 3}), FlatBlocks({1, 2, 3})}), 0},
      {Join({Patched(quant, 4, 0x20), huffman, frame, scan}), eGXJPEGErrorBadPrecision},
      {Join({Patched(quant, 4, 0x01), huffman, frame, scan}), eGXJPEGErrorUndefinedTable},
      {Join({quant, Patched(Patched(huffman, 7, 9), 8, 3), frame, scan}),
       eGXJPEGErrorBadHuffmanData},
      {Join({quant, Patched(huffman, 21, 0x10), frame, scan}), eGXJPEGErrorBadHuffmanCode},
      // No value of 8-bit samples needs more than 11 bits.
      {Join({quant, Patched(huffman, 32, 12), frame, scan}), eGXJPEGErrorBadHuffmanCode},
      {Join({quant, Patched(huffman, 50, 0x0c), frame, scan}), eGXJPEGErrorBadHuffmanCode},
      {Join({quant, huffman, Patched(frame, 1, 0xc9), scan}), eGXJPEGErrorBadMarkerSequence},
      {Join({quant, huffman, Patched(frame, 4, 12), scan}), eGXJPEGErrorBadPrecision},
      {Join({quant, huffman, Patched(frame, 6, 0), scan}), eGXJPEGErrorEmptyImage},
      {Join({quant, huffman, Patched(Patched(frame, 11, 0x31), 14, 0x21), scan}),
       eGXJPEGErrorBadSampling},
      {Join({quant, huffman, frame, frame, scan}), eGXJPEGErrorBadFrameHeader},
      {Join({quant, huffman, frame, Patched(scan, 6, 0x01)}), eGXJPEGErrorUndefinedTable},
      {Join({quant, huffman, frame, Patched(scan, 5, 9)}), eGXJPEGErrorBadScanHeader},
      {Join({quant, huffman, scan}), eGXJPEGErrorScanBeforeFrame},
      {Join({quant, huffman, many_scans}), eGXJPEGErrorTooManyScans},
      {Join({quant, huffman, huge_frame, FlatScanHeader({1})}), eGXJPEGErrorInsufficientMemory},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    // SOI and EOI are put round each case here, so the case that brings its own kStart has two SOI
    // markers in a row.
    const Data image = Join({kStart, kCases[i].first, kEnd});
    int code = 0;
    try {
      // Errors may come from the constructor or from the first band, so both stand inside the try.
      JPEGDecoder(SourceOf(image)).GetCurrentBand();
    } catch (const Exception& exception) {
      code = exception.code();
    }
    EXPECT_EQ(code, kCases[i].second) << "case " << i;
  }
  EXPECT_EQ(FailureOf(FlatImage({1}), {.max_width = 7}), eGXJPEGErrorImageTooLarge);
}

// The frame header of a 12-bit image is read as it stands, so that the image can be described;
// its samples are refused rather than read as 8-bit ones.
TEST(JpegDecoderTest, DescribesButDoesNotDecodeOtherPrecisions) {
  const Data image =
      Join({kStart, FlatQuantTable(), FlatHuffmanTables(), Patched(FlatFrame(1, 2), 4, 12),
            FlatScanHeader({1}), FlatBlocks({130, 120}), kEnd});
  JPEGDecoder decoder(SourceOf(image));
  EXPECT_EQ(decoder.header().frame().precision, 12);
  EXPECT_EQ(decoder.GetInfo().width, 16u);
  EXPECT_EQ(decoder.GetInfo().component_count, 1u);
  int code = 0;
  try {
    decoder.GetCurrentBand();
  } catch (const Exception& exception) {
    code = exception.code();
  }
  EXPECT_EQ(code, eGXJPEGErrorBadPrecision);
}

TEST(JpegDecoderTest, AComponentKeepsTheQuantisersOfItsFirstScan) {
  const Data image =
      Join({kStart, FlatQuantTable(8), FlatHuffmanTables(), FlatFrame(2), FlatScanHeader({1}),
            FlatBlocks({138}), FlatQuantTable(16), FlatScanHeader({2}), FlatBlocks({138}), kEnd});
  JPEGDecoder decoder(SourceOf(image));
  decoder.SetOutputColorSpace(ColorKind::kNative);
  const Data pixels = DecodeAll(decoder);
  // Both scans code a difference of 10. With quantiser 8 that is 10 levels above 128; with 16,
  // which replaces the table between the scans, it is 20. Had the second table reached back to the
  // first component, both would read 148.
  EXPECT_EQ(pixels[0], 138);
  EXPECT_EQ(pixels[1], 148);
}

// Restart intervals of one block each after the first: a bad code, then levels 30 and 40.
Data IntervalsAfterABadCode() {
  return Join({RestartMarker(0),
               {0x0f, 1, 2, 3},
               RestartMarker(1),
               FlatBlocks({30}),
               RestartMarker(2),
               FlatBlocks({40}),
               kEnd});
}

TEST(JpegDecoderTest, DamageStaysWithinItsRestartInterval) {
  // A restart interval of one block resets the DC prediction before each block, so the levels
  // given to FlatBlocks come out unchanged.
  const Data head = Join({kStart, FlatQuantTable(), FlatHuffmanTables(), FlatFrame(1, 4),
                          Segment(kDri, {0, 1}), FlatScanHeader({1}), FlatBlocks({10})});
  // RST2 arrives where RST0 is due, so the two intervals between them are blank and 40 lands in
  // the last block.
  const Data lost_intervals = Join({head, RestartMarker(2), FlatBlocks({40}), kEnd});
  EXPECT_EQ(BlockLevels(lost_intervals), (Data{10, 128, 128, 40}));
  EXPECT_EQ(BlockLevels(Join({head, kEnd})), (Data{10, 128, 128, 128}));
  // With EOI in place the absent blocks are just left blank; without it the data counts as cut off
  // and the decode fails.
  EXPECT_EQ(FailureOf(head), eGXJPEGErrorScanDecodeFailed);

  const Data bad_code = Join({head, IntervalsAfterABadCode()});
  EXPECT_EQ(FailureOf(bad_code), eGXJPEGErrorBadHuffmanCode);
  // A callback that returns true lets the decode go on: the damaged block is blank, and the
  // intervals after it keep their levels.
  EXPECT_EQ(BlockLevels(bad_code, {.on_error = [](GXJPEGError) { return true; }}),
            (Data{10, 128, 30, 40}));
}

// A decoder that takes no damage gives the band that holds a bad code, blank from the code on, and
// fails at the next.
TEST(JpegDecoderTest, AStrictDecoderFailsAfterTheDamagedBand) {
  // Eight pixels wide and 32 high: the four blocks lie one below the other, so that each falls
  // into a row of its own.
  const Data frame = Segment(kSof0, {8, 0, 32, 0, 8, 1, 1, 0x11, 0});
  const Data image =
      Join({kStart, FlatQuantTable(), FlatHuffmanTables(), frame, Segment(kDri, {0, 1}),
            FlatScanHeader({1}), FlatBlocks({10}), IntervalsAfterABadCode()});
  JPEGDecoder decoder(SourceOf(image), {.on_error = [](GXJPEGError) { return false; }});
  decoder.SetOutputColorSpace(ColorKind::kNative);
  // 0xee marks the rows that the decoder did not write. It differs from the levels used and from
  // the 128 of a blank block.
  Data pixels(8 * 32, 0xee);
  int failure = 0;
  try {
    decoder.DecodeToPlanes(OutputDescriptor::Interleaved(pixels.data(), 1, 8), 32);
  } catch (const Exception& exception) {
    failure = exception.code();
  }
  EXPECT_EQ(failure, eGXJPEGErrorBadHuffmanCode);
  // The samples are the first of each block. The second block was delivered blank, and the third
  // and fourth were not touched before the failure.
  EXPECT_EQ((Data{pixels[0], pixels[8 * 8], pixels[16 * 8], pixels[24 * 8]}),
            (Data{10, 128, 0xee, 0xee}));
}

// The markers count round their eight numbers, so the number of the marker found tells how many
// intervals went missing together with their markers since the one due; those are left blank.
TEST(JpegDecoderTest, ResynchronisesOnRestartMarkersOfTheWrongNumber) {
  const Data head =
      Join({kStart, FlatQuantTable(), FlatHuffmanTables(), FlatFrame(1, 10), Segment(kDri, {0, 1}),
            FlatScanHeader({1}), FlatBlocks({10}), RestartMarker(0), FlatBlocks({20})});
  for (int number = 0; number < kRestartMarkerCount; ++number) {
    // RST1 is due: RST0 again means that seven intervals are lost.
    const size_t lost = (number + kRestartMarkerCount - 1) % kRestartMarkerCount;
    Data wanted(10, 128);
    wanted[0] = 10;
    wanted[1] = 20;
    wanted[2 + lost] = 30;
    EXPECT_EQ(BlockLevels(Join({head, RestartMarker(number), FlatBlocks({30}), kEnd})), wanted)
        << number;
  }

  // Intervals of four MCUs, two to an MCU row. Cutting the data from RST1 up to RSTn leaves
  // intervals 2 to n blank, and every later one in its own place.
  const Data image = Photograph(64, 48, "-grayscale -restart 4B");
  const auto marker_at = [&image](int number) {
    // Finds the first marker of that number; the numbers repeat after eight intervals. Inside
    // coded data an 0xff that is no marker is followed by 0, so the pair cannot be mistaken.
    for (size_t at = 2; at + 1 < image.size(); ++at) {
      if (image[at] == kMarkerPrefix && image[at + 1] == kRst0 + number) return at;
    }
    return image.size();
  };
  for (const DecoderOptions& options : {DecoderOptions{.performance = {.thread_count = 1}},
                                        DecoderOptions{.performance = {.thread_count = 4}}}) {
    const Data whole = Decode(image, options);
    for (const int number : {3, 5, 7}) {
      Data cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(marker_at(1)));
      cut.insert(cut.end(), image.begin() + static_cast<ptrdiff_t>(marker_at(number)), image.end());
      Data wanted = whole;
      for (int interval = 2; interval <= number; ++interval) {
        for (size_t y = 0; y < 8; ++y) {
          // Interval 5 starts in pixel row 5 / 2 * 8 = 16 at column 32, which is byte 16 * 64 + 32
          // = 1056.
          const size_t first = (interval / 2 * 8 + y) * 64 + interval % 2 * 32;
          std::fill_n(wanted.begin() + static_cast<ptrdiff_t>(first), 32, 128);
        }
      }
      EXPECT_TRUE(Decode(cut, options) == wanted) << number;
    }
  }
}

// Rows that are decoded apart are first found by their restart markers, and so short data is found
// before any of them is decoded.
TEST(JpegDecoderTest, ShortDataIsCorruptWhenRowsAreCutApart) {
  Data image = Photograph(1100, 1000, "-grayscale -restart 1");
  image.resize(image.size() / 2);
  EXPECT_EQ(FailureOf(image, {.performance = {.thread_count = 4}}), eGXJPEGErrorCorruptScanData);
  EXPECT_EQ(FailureOf(image, {.performance = {.thread_count = 1}}), eGXJPEGErrorScanDecodeFailed);
  // A callback that hears of the short data and stops ends the decode with what it heard, as rows
  // found apart would; on one thread the row that runs out fails.
  std::vector<GXJPEGError> heard;
  const JPEGErrorCallback stop = [&](GXJPEGError error) {
    heard.push_back(error);
    return false;
  };
  EXPECT_EQ(FailureOf(image, {.on_error = stop, .performance = {.thread_count = 4}}),
            eGXJPEGErrorCorruptScanData);
  EXPECT_EQ(FailureOf(image, {.on_error = stop, .performance = {.thread_count = 1}}),
            eGXJPEGErrorScanDecodeFailed);
  // Both decodes append to the same list, so the callback was called once in each, and with the
  // same error, although the codes thrown differ.
  EXPECT_EQ(heard,
            (std::vector<GXJPEGError>{eGXJPEGErrorCorruptScanData, eGXJPEGErrorCorruptScanData}));
}

TEST(JpegDecoderTest, ATruncatedProgressiveImageKeepsWhatItsScansGave) {
  Data image = Photograph(64, 64, "-progressive");
  const Data whole = Decode(image);
  // The cut takes EOI and the end of the last scan data, which refines coefficients that earlier
  // scans have already given.
  image.resize(image.size() - 60);
  const Data cut = Decode(image);
  const auto last_row = [](const Data& pixels) {
    return Data(pixels.end() - 64 * 3, pixels.end());
  };
  // A scan runs from top to bottom, so the upper half has to be exact. The last row may lack
  // refinement, but has to stay near the whole image; blank rows would not.
  EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 32 * 64 * 3, cut.begin()));
  EXPECT_LE(Distance(last_row(cut), last_row(whole)), 60);
}

TEST(JpegDecoderTest, MutatedImagesFailCleanlyAndAlikeOnAnyNumberOfThreads) {
  // The fixed seed makes the same mutations in each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (const char* form :
       {"-sample 2x2", "-progressive", "-restart 1", "-progressive -restart 2B"}) {
    const Data sound = Photograph(40, 40, form);
    for (int round = 0; round < 300; ++round) {
      Data image = sound;
      // The right side of an assignment is evaluated first, so the new byte is drawn before its
      // place and the sequence does not depend on the compiler.
      for (int i = 0; i < 3; ++i) image[random() % image.size()] = static_cast<uint8_t>(random());
      // The result is ignored, since failing with an Exception is as good as decoding. The size
      // limits keep a mutated frame header from asking for a huge image.
      FailureOf(image, {.max_width = 500, .max_height = 500});
    }
  }
  const Data sound = Photograph(1100, 1000, "-grayscale -restart 1");
  for (int round = 0; round < 20; ++round) {
    Data image = sound;
    // The first 1000 bytes, with the headers, stay as they are, and the place drawn leaves room
    // for the second byte of the marker.
    const size_t at = 1000 + random() % (image.size() - 1002);
    image[at] = kMarkerPrefix;
    // The ten values are the eight restart markers, then SOI and EOI.
    image[at + 1] = static_cast<uint8_t>(kRst0 + random() % 10);
    const DecoderOptions one = {.performance = {.thread_count = 1}};
    const DecoderOptions many = {.performance = {.thread_count = 4}};
    // The error code has to agree as well as the pixels: a marker out of place must be judged
    // alike whether rows are decoded in turn or apart.
    ASSERT_EQ(FailureOf(image, one), FailureOf(image, many));
    if (FailureOf(image, one) == 0) {
      EXPECT_TRUE(Decode(image, one) == Decode(image, many));
    }
  }
}

}  // namespace
}  // namespace zolf::jpeg
