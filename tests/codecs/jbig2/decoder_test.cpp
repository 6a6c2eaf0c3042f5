#include "codecs/jbig2/decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "codecs/jbig2/entries.h"
#include "codecs/jbig2/filters.h"
#include "codecs/jbig2/globals_cache.h"
#include "codecs/jbig2/mmr.h"
#include "codecs/jbig2/mq_decoder.h"
#include "codecs/jbig2/samples.h"
#include "io/streams/memory_streams.h"
#include "runtime/limits.h"
#include "runtime/thread.h"
#include "support/library.h"

namespace zolf::jbig2 {
namespace {

constexpr uint8_t kDictionary = 0, kText = 6, kPatterns = 16, kHalftone = 22, kKeptGeneric = 36,
                  kGeneric = 38, kRefinement = 42, kEndOfStripe = 50, kCodeTable = 53;
constexpr std::nullopt_t kEndOfList = std::nullopt;

const Neighbours kNominal = {{2, -1}};  // of templates 2 and 3
const Picture kEll = {"#.", "#.", "##"};
const Picture kTee = {"###", ".#.", ".#."};

// Empty when the data is rejected.
Picture Decode(const Data& data, const Data& global_data = {}, uint64_t read_bytes = UINT64_MAX) {
  JBIG2Globals globals(global_data);
  const std::optional<JBIG2Image> image = JBIG2DecodeEmbedded(globals, data, read_bytes);
  return image ? PictureOf(image->rows, image->width, false) : Picture();
}

Data GenericData(const Picture& picture, int number = 2, const Neighbours& adaptive = kNominal) {
  return Join({{static_cast<uint8_t>(number << 1)},
               OffsetBytes(adaptive),
               ArithmeticWriter().Generic(picture, TemplatePixels(number, adaptive)).Finish()});
}

Data DictionaryHeader(uint16_t flags, uint32_t exported, uint32_t added,
                      const Neighbours& adaptive = {}) {
  return Join(
      {BigEndian(flags, 2), OffsetBytes(adaptive), BigEndian(exported, 4), BigEndian(added, 4)});
}

// Exports an L, a symbol without width, and a T.
Data ArithmeticDictionary(uint8_t page) {
  const Neighbours pixels = TemplatePixels(2, kNominal);
  ArithmeticWriter writer;
  writer.Integer("DH", 3)
      .Integer("DW", 2)
      .Generic(kEll, pixels)
      .Integer("DW", -2)
      .Integer("DW", 3)
      .Generic(kTee, pixels);
  writer.Integer("DW", kEndOfList).Integer("EX", 0).Integer("EX", 3);
  return MakeSegment(1, kDictionary, {},
                     Join({DictionaryHeader(2 << 10, 3, 3, kNominal), writer.Finish()}), page);
}

// The L at S = 1 and the T one pixel behind it, both at T = 2, on a page of 8 by 8.
Data ArithmeticText(uint16_t flags, uint32_t count = 2) {
  ArithmeticWriter writer;
  writer.Integer("DT", 0)
      .Integer("DT", 2)
      .Integer("FS", 1)
      .SymbolId(0, 2)
      .Integer("DS", 2)
      .SymbolId(2, 2)
      .Integer("DS", kEndOfList);
  return MakeSegment(
      2, kText, {1},
      Join({RegionInformation(8, 8), BigEndian(flags, 2), BigEndian(count, 4), writer.Finish()}));
}

// Code 0 and two bits stand for a first S from 0 to 3. The range lines are never used; the upper
// one may be given a code of `upper_code_bits` bits.
Data FirstSTable(uint8_t upper_code_bits = 0) {
  if (upper_code_bits == 0)
    return Join({{0x12}, BigEndian(0, 4), BigEndian(4, 4), PackBits("01 10  00 00")});
  std::string upper_prefix;
  for (int bit = 4; bit >= 0; --bit) upper_prefix += (upper_code_bits >> bit & 1) ? '1' : '0';
  return Join(
      {{0x18}, BigEndian(0, 4), BigEndian(4, 4), PackBits("00001 10  00000 " + upper_prefix)});
}

// The L comes uncompressed and a black row as MMR, which a spare byte follows. The text places
// both in one strip, whatever `count` it gives. Its first S has a table of its own.
Data HuffmanStream(uint32_t count = 2, uint16_t text_tables = 0x0003, uint16_t dictionary_flags = 1,
                   const Data& table = FirstSTable()) {
  const Data dictionary =
      Join({DictionaryHeader(dictionary_flags, 2, 2), PackBits("0  110 111111  0 0011"),
            PackBits("001 00110101 11  000 00000000"), PackBits("10  110 111111  0 0000"),
            PackedRows(kEll), PackBits("0 0000  0 0010")});
  // Run code 1 is the only one, so both symbols get codes of one bit.
  const Data id_codes = PackBits("0000 0001" + std::string(33 * 4, '0') + "0 0");
  const Data text = Join({RegionInformation(6, 3), BigEndian(0x11, 2), BigEndian(text_tables, 2),
                          BigEndian(count, 4), id_codes, PackBits("0  0  0 01  1  11010  0  01")});
  return Join({PageSegment(6, 3), MakeSegment(1, kDictionary, {}, dictionary),
               MakeSegment(2, kCodeTable, {}, table), MakeSegment(3, kText, {1, 2}, text)});
}

// Four patterns of 2 by 1 on a black ground, in a grid that is one cell too narrow for it.
Data HalftoneStream(bool mmr) {
  const Data patterns =
      Join({{2 << 1, 2, 1},
            BigEndian(3, 4),
            ArithmeticWriter().Generic({"...##.##"}, TemplatePixels(2, {{-2, 0}})).Finish()});
  // The grey values 0, 1 and 2, Gray-coded.
  const Neighbours pixels = TemplatePixels(2, kNominal);
  const std::string end_of_block = " 000000000001 000000000001";
  const Data planes =
      mmr ? Join({PackBits("010 1" + end_of_block), PackBits("000010 1" + end_of_block)})
          : ArithmeticWriter().Generic({"..#"}, pixels).Generic({".##"}, pixels).Finish();
  const uint8_t flags = 0xc0 | (mmr ? 1 : 2 << 1);
  const Data region = Join({RegionInformation(8, 1),
                            {flags},
                            BigEndian(3, 4),
                            BigEndian(1, 4),
                            Data(8),
                            {2, 0, 0, 0},
                            planes});
  return Join({PageSegment(8, 1), MakeSegment(1, kPatterns, {}, patterns),
               MakeSegment(2, kHalftone, {1}, region)});
}

// A dictionary that refines the T, and joins it to an L in a second symbol; then a page of both.
Data AggregateStream() {
  ArithmeticWriter symbols;
  symbols.Integer("DH", 3)
      .Integer("DW", 3)
      .Integer("AI", 1)
      .SymbolId(2, 3)
      .Integer("RDX", 0)
      .Integer("RDY", 0);
  symbols.Refinement({"###", ".#.", "###"}, kTee, 1);
  symbols.Integer("DW", 2).Integer("AI", 2).Integer("DT", 0).Integer("DT", 0).Integer("FS", 0);
  symbols.SymbolId(3, 3).Integer("RI", 0).Integer("DS", 1).SymbolId(0, 3).Integer("RI", 1);
  symbols.Integer("RDW", 0).Integer("RDH", 0).Integer("RDX", 0).Integer("RDY", 0).Refinement(
      {"..", "#.", "##"}, kEll, 1);
  symbols.Integer("DS", kEndOfList).Integer("DW", kEndOfList).Integer("EX", 4).Integer("EX", 1);
  const Data text = ArithmeticWriter()
                        .Integer("DT", 0)
                        .Integer("DT", 0)
                        .Integer("FS", 0)
                        .Integer("DS", kEndOfList)
                        .Finish();
  return Join({PageSegment(5, 3), ArithmeticDictionary(1),
               MakeSegment(2, kDictionary, {1},
                           Join({DictionaryHeader(0x1802, 1, 2, kNominal), symbols.Finish()})),
               MakeSegment(3, kText, {2},
                           Join({RegionInformation(5, 3), {0, 0x10}, BigEndian(1, 4), text}))});
}

TEST(Jbig2DecoderTest, DecodesTheArithmeticTestSequenceOfAnnexH) {
  const Data coded = {0x84, 0xc7, 0x3b, 0xfc, 0xe1, 0xa1, 0x43, 0x04, 0x02, 0x20,
                      0x00, 0x00, 0x41, 0x0d, 0xbb, 0x86, 0xf4, 0x31, 0x7f, 0xff,
                      0x88, 0xff, 0x37, 0x47, 0x1a, 0xdb, 0x6a, 0xdf, 0xff, 0xac};
  MqDecoder decoder(coded);
  MqContext context = 0;
  for (const uint64_t wanted :
       {0x00020051000000c0ul, 0x0352872aaaaaaaaaul, 0x82c02000fcd79ef6ul, 0xbf7fed904f46a3bful}) {
    uint64_t decisions = 0;
    for (int i = 0; i < 64; ++i) decisions = decisions << 1 | decoder.Decode(context);
    EXPECT_EQ(decisions, wanted);
  }
}

TEST(Jbig2DecoderTest, StandardTablesAreCompleteCodesOverUnbrokenRanges) {
  for (int number = 1; number <= 15; ++number) {
    uint32_t code_space = 0;
    std::optional<int32_t> next;
    for (const HuffmanLine& line : StandardHuffmanLines(number)) {
      code_space += 1024u >> line.prefix_bits;
      if (line.kind != HuffmanLine::kUpwards) continue;
      EXPECT_EQ(line.bound, next.value_or(line.bound)) << "B." << number;
      if (line.range_bits < 32) next = line.bound + (1 << line.range_bits);
    }
    EXPECT_EQ(code_space, 1024u) << "B." << number;
  }
}

// Codes as T.88 prints them for table B.8: 11111100 and three bits, 111111100 and one bit, then
// the out-of-band code 01.
TEST(Jbig2DecoderTest, StandardTablesGiveThePrintedCodes) {
  const uint8_t bits[] = {0xfc, 0x1f, 0xca};
  ByteReader reader(bits);
  const HuffmanTable table = HuffmanTable::Standard(8);
  EXPECT_EQ(table.Decode(reader), -15);
  EXPECT_EQ(table.Decode(reader), -6);
  EXPECT_EQ(table.Decode(reader), std::nullopt);
}

// Bits that match no code are read on until they pass the longest code's values, and only then
// are bad data (with an assertion); before that, the end of the data ends the search.
TEST(Jbig2DecoderTest, ACodeThatMatchesNothingIsReadUntilItPassesTheLongest) {
  const HuffmanLine only[] = {{8, 0, 5}};  // the one code 00000000
  const HuffmanTable table{std::span(only)};
  const auto failure = [&](Data bits) -> std::optional<Failure::Kind> {
    ByteReader reader(bits);
    try {
      EXPECT_EQ(table.Decode(reader), 5);
      return std::nullopt;
    } catch (const Failure& failure) {
      return failure.kind;
    }
  };
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  EXPECT_EQ(failure({0x00}), std::nullopt);
  EXPECT_EQ(reports, 0);
  // 00000001 and 10000000 could still go on.
  EXPECT_EQ(failure({0x01}), Failure::Kind::kEndOfData);
  EXPECT_EQ(failure({0x80}), Failure::Kind::kEndOfData);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(failure({0x01, 0x00}), Failure::Kind::kBadCode);  // 256 after 16 bits
  EXPECT_EQ(failure({0x80, 0x00}), Failure::Kind::kBadCode);  // 256 after 9 bits
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 2);
}

TEST(Jbig2DecoderTest, DecodesEveryGenericTemplate) {
  const Picture picture = Noise(203, 20, 1);
  const std::pair<int, Neighbours> kCases[] = {{0, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}},
                                               {0, {{-1, 0}, {-70, 0}, {127, -3}, {-2, -2}}},
                                               {1, {{3, -1}}},
                                               {1, {{-9, 0}}},
                                               {2, {{2, -1}}},
                                               {2, {{0, -5}}},
                                               {3, {{2, -1}}},
                                               {3, {{40, -1}}}};
  for (const auto& [number, adaptive] : kCases) {
    const Data region = Join({RegionInformation(203, 20), GenericData(picture, number, adaptive)});
    EXPECT_EQ(Decode(Join({PageSegment(203, 20), MakeSegment(1, kGeneric, {}, region)})), picture)
        << number;
  }
}

TEST(Jbig2DecoderTest, CombinesRegionsAcrossWordsAndClipsThem) {
  const auto region = [](uint8_t number, const std::string& row, uint8_t combination) {
    return MakeSegment(
        number, kGeneric, {},
        Join({RegionInformation(static_cast<uint32_t>(row.size()), 1, 62, 0, combination),
              GenericData({row})}));
  };
  const char* const kWanted[] = {"###.", "#...", ".##.", "#..#", "#.#."};
  for (uint8_t combination = 0; combination < 5; ++combination) {
    const Data data =
        Join({PageSegment(66, 1), region(1, "##..", 0), region(2, "#.#.###", combination)});
    EXPECT_EQ(Decode(data), Picture{std::string(62, '.') + kWanted[combination]});
  }
}

TEST(Jbig2DecoderTest, RegionsNeedRowsAndAKnownOperator) {
  for (uint8_t combination = 5; combination < 8; ++combination) {
    const Data region = Join({RegionInformation(2, 1, 0, 0, combination), GenericData({"#."})});
    EXPECT_EQ(Decode(Join({PageSegment(2, 1), MakeSegment(1, kGeneric, {}, region)})), Picture())
        << int{combination};
  }
  // Nor is a region without rows: it has no bitmap to draw.
  EXPECT_EQ(Decode(Join(
                {PageSegment(2, 1),
                 MakeSegment(1, kGeneric, {}, Join({RegionInformation(2, 0), GenericData({})}))})),
            Picture());
  // The fill flag beside the operator is no part of it, and a page that lets no region choose its
  // own operator gives its default to each, here XOR on a black ground.
  const struct {
    uint8_t page;
    uint8_t region;
  } cases[] = {{0x44, 0x08 | 2}, {0x14, 0x08}};
  for (const auto& c : cases) {
    const Data region = Join({RegionInformation(2, 1, 0, 0, c.region), GenericData({"#."})});
    EXPECT_EQ(Decode(Join({PageSegment(2, 1, c.page), MakeSegment(1, kGeneric, {}, region)})),
              Picture{".#"})
        << int{c.page};
  }
}

TEST(Jbig2DecoderTest, RefinesKeptRegionsAndThePage) {
  const Picture rough = Noise(70, 9, 2);
  const Picture fine = Noise(70, 9, 3);
  const Data generic = Join({RegionInformation(70, 9), GenericData(rough)});
  const Data with_template_0 = Join({RegionInformation(70, 9),
                                     {0},
                                     Data(4, 0xff),
                                     ArithmeticWriter().Refinement(fine, rough, 0).Finish()});
  const Data with_template_1 =
      Join({RegionInformation(70, 9), {1}, ArithmeticWriter().Refinement(fine, rough, 1).Finish()});
  const Data page = PageSegment(70, 9);
  EXPECT_EQ(Decode(Join({page, MakeSegment(1, kKeptGeneric, {}, generic),
                         MakeSegment(2, kRefinement, {1}, with_template_0)})),
            fine);
  EXPECT_EQ(Decode(Join({page, MakeSegment(1, kGeneric, {}, generic),
                         MakeSegment(2, kRefinement, {}, with_template_1)})),
            fine);
  EXPECT_EQ(Decode(Join({page, MakeSegment(1, kGeneric, {}, generic),
                         MakeSegment(2, kRefinement, {1}, with_template_1)})),
            Picture());
}

TEST(Jbig2DecoderTest, UnknownSizesEndWithTheRowCountAndTheLastStripe) {
  const Data region = Join({{0, 0, 0, 1, kGeneric, 0, 1},
                            Data(4, 0xff),
                            RegionInformation(3, 0xffffffff),
                            GenericData(kTee),
                            BigEndian(2, 4)});
  const Data data = Join({PageSegment(3, 0xffffffff, 0, 0x8010), region,
                          MakeSegment(2, kEndOfStripe, {}, BigEndian(2, 4))});
  EXPECT_EQ(Decode(data), (Picture{"###", ".#.", "..."}));
}

// The search for the end of an open length starts from an empty window, so fax coded data that
// begins with a zero byte ends there. Only the immediate generic region, and not its lossless form,
// may leave its length open.
TEST(Jbig2DecoderTest, AnOpenLengthEndsAtTheFirstMarker) {
  const struct {
    Data flags_and_data;
    size_t length;  // of all that follows the region information, the row count included
  } kCases[] = {
      {{0x01, 0x00}, 6},
      {{0x01, 0x12, 0x00, 0x00}, 8},
      {{0x01, 0x12, 0x00, 0x34, 0x00, 0x00}, 10},
      {{0x04, 0x02, 0xff, 0xff, 0xac}, 9},
      {{0x00, 3, 0xff, 0xfd, 0xff, 2, 0xfe, 0xfe, 0xfe, 0x00, 0xff, 0xac}, 16},
  };
  SegmentHeader header;
  header.type = SegmentType::kGenericRegion;
  header.immediate = true;
  header.data_length = kUnknownSize;
  for (const auto& test : kCases) {
    const Data data = Join(
        {RegionInformation(3, kUnknownSize), test.flags_and_data, BigEndian(5, 4), {0xaa, 0xbb}});
    ByteReader reader(data);
    EXPECT_EQ(ReadSegmentData(reader, header).size(), kRegionInformationSize + test.length)
        << testing::PrintToString(test.flags_and_data);
  }

  constexpr uint8_t kLosslessGeneric = kGeneric + 1;
  const Data page = PageSegment(3, 3);
  const Data known =
      MakeSegment(1, kLosslessGeneric, {}, Join({RegionInformation(3, 3), GenericData(kTee)}));
  EXPECT_EQ(Decode(Join({page, known})), kTee);
  const Data open = Join({{0, 0, 0, 1, kLosslessGeneric, 0, 1},
                          Data(4, 0xff),
                          RegionInformation(3, kUnknownSize),
                          GenericData(kTee),
                          BigEndian(3, 4)});
  EXPECT_EQ(Decode(Join({page, open})), Picture());
}

// Where a file's header gives the number of pages, the page information is not counted and the
// first one describes the page; embedded data, and files that do not count, have exactly one.
TEST(Jbig2DecoderTest, OnlyAFileThatCountsItsPagesMayRepeatThePageInformation) {
  const Data first = PageSegment(2, 1, 0x04);
  const Data second = MakeSegment(1, 48, {}, Join({BigEndian(3, 4), BigEndian(2, 4), Data(11)}));
  const auto file = [](uint8_t flags, const Data& segments) {
    return Join({Data(kFileId.begin(), kFileId.end()),
                 {flags},
                 (flags & kFilePageCountUnknown) ? Data() : BigEndian(1, 4),
                 segments});
  };
  const struct {
    Data data;
    Picture picture;
  } kCases[] = {
      {file(kFileIsSequential, Join({first, second})), {"##"}},
      {file(kFileIsSequential, first), {"##"}},
      {file(kFileIsSequential | kFilePageCountUnknown, Join({first, second})), Picture()},
      {file(kFileIsSequential | kFilePageCountUnknown, first), {"##"}},
      {Join({first, second}), Picture()},
  };
  for (const auto& test : kCases)
    EXPECT_EQ(Decode(test.data), test.picture) << testing::PrintToString(test.data);
  EXPECT_EQ(Decode(file(kFileIsSequential, MakeSegment(1, 49, {}, {}))), Picture());
}

// A region is drawn on the page at 32-bit coordinates: one whose far side passes them is bad data,
// while one that merely lies beyond the page leaves it as it was.
TEST(Jbig2DecoderTest, ARegionWhoseFarSidePasses32BitsIsBadData) {
  const Data page = PageSegment(3, 3);
  const auto region = [](uint32_t x, uint32_t y) {
    return MakeSegment(1, kGeneric, {}, Join({RegionInformation(3, 3, x, y), GenericData(kTee)}));
  };
  const Picture white = {"...", "...", "..."};
  EXPECT_EQ(Decode(Join({page, region(0xfffffff0, 0)})), white);
  EXPECT_EQ(Decode(Join({page, region(0, 0xfffffffc)})), white);
  EXPECT_EQ(Decode(Join({page, region(0xfffffffc, 0)})), white);
  EXPECT_RAISES(kErrBadParameter, Decode(Join({page, region(0xfffffffd, 0)})));
  EXPECT_RAISES(kErrBadParameter, Decode(Join({page, region(0, 0xffffffff)})));
}

TEST(Jbig2DecoderTest, PlacesSymbolsByTheirCorner) {
  const std::string white(8, '.');
  const std::string black(8, '#');
  const std::pair<uint16_t, Picture> kCases[] = {
      {0x0010, {white, white, ".#..###.", ".#...#..", ".##..#..", white, white, white}},
      {0x0020, {".#..###.", ".#...#..", ".##..#..", white, white, white, white, white}},
      {0x0050,
       {white, "..#.....", "..#.....", "..##....", white, "..###...", "...#....", "...#...."}},
      {0x0060,
       {white, ".#......", ".#......", ".##.....", white, "###.....", ".#......", ".#......"}},
      // XOR on a black ground, with the gap narrowed by one.
      {0x7f10, {black, black, "#.#...##", "#.##.###", "#..#.###", black, black, black}},
  };
  for (const auto& [flags, wanted] : kCases) {
    EXPECT_EQ(Decode(Join({PageSegment(8, 8), ArithmeticText(flags)}), ArithmeticDictionary(0)),
              wanted)
        << flags;
  }
  // The count of instances ends the region, whatever the data behind it would place.
  EXPECT_EQ(Decode(Join({PageSegment(8, 8), ArithmeticText(0x0010, 1)}), ArithmeticDictionary(0)),
            (Picture{white, white, ".#......", ".#......", ".##.....", white, white, white}));
  EXPECT_EQ(Decode(Join({PageSegment(8, 8), ArithmeticText(0x0010, 0)}), ArithmeticDictionary(0)),
            Picture(8, white));
}

// An out-of-band value where an instance wants a number reads as 0 and ends the strip.
TEST(Jbig2DecoderTest, AnOutOfBandValueOfAnInstanceEndsItsStrip) {
  ArithmeticWriter writer;
  writer.Integer("DT", 0).Integer("DT", 2).Integer("FS", 1).SymbolId(0, 2);
  writer.Integer("RI", kEndOfList).Integer("DS", 2);
  writer.Integer("DT", 0).Integer("FS", 3).SymbolId(2, 2).Integer("RI", 0);
  writer.Integer("DS", kEndOfList);
  // Refinement with template 1, which has no adaptive pixels; the top-left corner.
  const Data text = MakeSegment(
      2, kText, {1},
      Join({RegionInformation(8, 8), BigEndian(0x8012, 2), BigEndian(2, 4), writer.Finish()}));
  const std::string white(8, '.');
  EXPECT_EQ(Decode(Join({PageSegment(8, 8), text}), ArithmeticDictionary(0)),
            (Picture{white, white, ".#..###.", ".#...#..", ".##..#..", white, white, white}));
}

// A refined instance takes its size from the symbol and the two steps, and needs a pixel each way.
TEST(Jbig2DecoderTest, ARefinedInstanceNeedsAWidthAndAHeight) {
  const auto refine = [](int width_step, int height_step, const Picture& refined) {
    ArithmeticWriter writer;
    writer.Integer("DT", 0).Integer("DT", 2).Integer("FS", 1).SymbolId(0, 2).Integer("RI", 1);
    // The reference moves by half the width step, which the x step takes back.
    writer.Integer("RDW", width_step).Integer("RDH", height_step).Integer("RDX", 1);
    writer.Integer("RDY", 0).Refinement(refined, kEll, 1).Integer("DS", kEndOfList);
    const Data text = MakeSegment(
        2, kText, {1},
        Join({RegionInformation(8, 8), BigEndian(0x8012, 2), BigEndian(1, 4), writer.Finish()}));
    return Decode(Join({PageSegment(8, 8), text}), ArithmeticDictionary(0));
  };
  const std::string white(8, '.');
  EXPECT_EQ(refine(-1, 0, {"#", "#", "#"}),
            (Picture{white, white, ".#......", ".#......", ".#......", white, white, white}));
  EXPECT_EQ(refine(-2, 0, {}), Picture());
  EXPECT_EQ(refine(0, -3, {}), Picture());
  EXPECT_EQ(refine(-3, 1, {}), Picture());
}

// With one symbol to choose from, a symbol's id takes no bits at all.
TEST(Jbig2DecoderTest, ASingleSymbolHasAnEmptyId) {
  ArithmeticWriter symbols;
  symbols.Integer("DH", 3).Integer("DW", 2).Generic(kEll, TemplatePixels(2, kNominal));
  symbols.Integer("DW", kEndOfList).Integer("EX", 0).Integer("EX", 1);
  ArithmeticWriter places;
  places.Integer("DT", 0).Integer("DT", 2).Integer("FS", 1).SymbolId(0, 0);
  places.Integer("DS", 3).SymbolId(0, 0).Integer("DS", kEndOfList);
  const Data data =
      Join({PageSegment(8, 8),
            MakeSegment(1, kDictionary, {},
                        Join({DictionaryHeader(2 << 10, 1, 1, kNominal), symbols.Finish()})),
            MakeSegment(2, kText, {1},
                        Join({RegionInformation(8, 8), BigEndian(0x0010, 2), BigEndian(2, 4),
                              places.Finish()}))});
  const std::string white(8, '.');
  EXPECT_EQ(Decode(data),
            (Picture{white, white, ".#...#..", ".#...#..", ".##..##.", white, white, white}));
}

TEST(Jbig2DecoderTest, GlobalsServeSeveralImagesAndAreDecodedOnlyWhenNeeded) {
  Data global_data = Join({ArithmeticDictionary(0), MakeSegment(9, kDictionary, {}, {0xff}, 0)});
  const Data data = Join({PageSegment(8, 8), ArithmeticText(0)});
  JBIG2Globals globals(global_data);
  const Bytes first = JBIG2DecodeEmbedded(globals, data).value().rows;
  std::fill(global_data.begin(), global_data.end(), 0);
  EXPECT_EQ(JBIG2DecodeEmbedded(globals, data).value().rows, first);
}

TEST(Jbig2DecoderTest, ImagesOfAThreadThatShareGlobalsParseThemOnce) {
  PDJBIG2GlobalsCacheRelease();
  const Data global_data = Join({ArithmeticDictionary(0)});
  const Data data = Join({PageSegment(8, 8), ArithmeticText(0)});
  const auto decode = [&](const Data& globals) {
    Bytes rows;
    JBIG2DecodeStmOpen(OpenMemoryReader(data), {.globals = OpenMemoryReader(globals)})
        ->ReadAll(rows);
    return rows;
  };
  const Bytes first = decode(global_data);
  EXPECT_EQ(decode(Data(global_data)), first);
  EXPECT_EQ(JBIG2CachedGlobalsCount(), 1u);
  JBIG2Globals* const kept = &JBIG2CachedGlobals(global_data).globals();
  EXPECT_EQ(&JBIG2CachedGlobals(Data(global_data)).globals(), kept);

  // Globals that fail an image are not kept for the next.
  const Data damaged = Join({MakeSegment(0, kDictionary, {}, {0x01}, 0)});
  EXPECT_TRUE(decode(damaged).empty());
  EXPECT_EQ(JBIG2CachedGlobalsCount(), 1u);

  {
    // An entry that an image holds outlives its leaving the cache.
    const JBIG2GlobalsInUse held = JBIG2CachedGlobals(global_data);
    for (uint8_t i = 0; i < limits::kJbig2CachedGlobals + 2; ++i) JBIG2CachedGlobals(Data{i});
    EXPECT_EQ(JBIG2CachedGlobalsCount(), limits::kJbig2CachedGlobals);
    EXPECT_EQ(JBIG2DecodeEmbedded(held.globals(), data).value().rows, first);
  }
  PDJBIG2GlobalsCacheRelease();
  EXPECT_EQ(JBIG2CachedGlobalsCount(), 0u);
  EXPECT_EQ(decode(global_data), first);
}

TEST(Jbig2DecoderTest, DecodesHuffmanAggregateAndHalftoneCoding) {
  EXPECT_EQ(Decode(HuffmanStream()), (Picture{".#..##", ".#....", ".##..."}));
  // Huffman coding reads a strip to its end; the count is only looked at between strips.
  EXPECT_EQ(Decode(HuffmanStream(1)), (Picture{".#..##", ".#....", ".##..."}));
  EXPECT_EQ(Decode(AggregateStream()), (Picture{"###..", ".#.#.", "#####"}));
  EXPECT_EQ(Decode(HalftoneStream(false)), Picture{"...##.##"});
  EXPECT_EQ(Decode(HalftoneStream(true)), Picture{"...##.##"});
}

// A selector value that names no table is bad data; a custom table that is missing refuses the
// segment once all its selectors are read.
TEST(Jbig2DecoderTest, ATableSelectorWithoutATableIsBadData) {
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  EXPECT_RAISES(kErrBadParameter, Decode(HuffmanStream(2, 0x0002)));  // first S
  EXPECT_RAISES(kErrBadParameter, Decode(HuffmanStream(2, 0x2003)));  // refined y
  EXPECT_EQ(Decode(HuffmanStream(2, 0x000f)), Picture());
  EXPECT_RAISES(kErrBadParameter, Decode(HuffmanStream(2, 0x008f)));
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 3);  // one for each value that names no table
}

// A dictionary's header refuses the unused size selectors itself, before any table is chosen; an
// arithmetic dictionary takes symbols from dictionaries alone.
TEST(Jbig2DecoderTest, ADictionaryRefusesWhatItsHeaderCannotUse) {
  static int reports;
  reports = 0;
  current_thread->globals->assert_hook = [](const char*, int32_t, const char*) { ++reports; };
  EXPECT_EQ(Decode(HuffmanStream(2, 0x0003, 1 | 2 << 2)), Picture());  // height step
  EXPECT_EQ(Decode(HuffmanStream(2, 0x0003, 1 | 2 << 4)), Picture());  // width step
  current_thread->globals->assert_hook = nullptr;
  EXPECT_EQ(reports, 0);

  const Data text = ArithmeticText(0);
  const Data dictionary = ArithmeticDictionary(1);
  EXPECT_NE(Decode(Join({PageSegment(8, 8), dictionary, text})), Picture());
  // The same dictionary, referring to a code table that comes before it.
  const Data table = MakeSegment(0, kCodeTable, {}, FirstSTable());
  const Data referring = Join({Data(dictionary.begin(), dictionary.begin() + 5),
                               {1 << 5, 0},
                               Data(dictionary.begin() + 6, dictionary.end())});
  EXPECT_EQ(Decode(Join({table, PageSegment(8, 8), referring, text})), Picture());

  // Only the arithmetic form catches the end of its data: there, a dictionary without coded data
  // is refused, while a Huffman one and a header that ends early raise.
  const Data header = DictionaryHeader(2 << 10, 1, 1, kNominal);
  EXPECT_EQ(Decode(Join({PageSegment(8, 8), MakeSegment(1, kDictionary, {}, header)})), Picture());
  EXPECT_RAISES(kErrJBIG2EndOfData,
                Decode(Join({PageSegment(8, 8), MakeSegment(1, kDictionary, {}, {0x08})})));
  EXPECT_RAISES(kErrJBIG2EndOfData,
                Decode(Join({PageSegment(8, 8),
                             MakeSegment(1, kDictionary, {}, DictionaryHeader(1, 1, 1))})));
}

// A table whose longest code has more than 27 bits is not built, and its segment fails.
TEST(Jbig2DecoderTest, RefusesATableWithCodesOfMoreThan27Bits) {
  const Picture expected = {".#..##", ".#....", ".##..."};
  EXPECT_EQ(Decode(HuffmanStream(2, 0x0003, 1, FirstSTable(27))), expected);
  EXPECT_EQ(Decode(HuffmanStream(2, 0x0003, 1, FirstSTable(28))), Picture());
}

// A grid of no columns has no cells: the region shows its default pixel, in either coding. One of
// no rows is refused.
TEST(Jbig2DecoderTest, AHalftoneGridWithoutColumnsLeavesTheDefaultPixel) {
  const Data patterns =
      Join({{2 << 1, 2, 1},
            BigEndian(3, 4),
            ArithmeticWriter().Generic({"...##.##"}, TemplatePixels(2, {{-2, 0}})).Finish()});
  const auto halftone = [&](uint8_t flags, uint32_t columns, uint32_t rows) {
    const Data region = Join({RegionInformation(8, 1),
                              {flags},
                              BigEndian(columns, 4),
                              BigEndian(rows, 4),
                              Data(8),
                              {2, 0, 0, 0},
                              {0, 0}});
    return Join({PageSegment(8, 1), MakeSegment(1, kPatterns, {}, patterns),
                 MakeSegment(2, kHalftone, {1}, region)});
  };
  EXPECT_EQ(Decode(halftone(0xc4, 0, 1)), Picture{"########"});
  EXPECT_EQ(Decode(halftone(0xc1, 0, 1)), Picture{"########"});
  EXPECT_EQ(Decode(halftone(0x44, 0, 1)), Picture{"........"});
  EXPECT_EQ(Decode(halftone(0xc4, 3, 0)), Picture());
}

// A halftone needs at least two patterns to choose from.
TEST(Jbig2DecoderTest, RefusesADictionaryOfOnePattern) {
  const auto patterns = [](uint32_t gray_max, const std::string& collective) {
    return Join({{2 << 1, 2, 1},
                 BigEndian(gray_max, 4),
                 ArithmeticWriter().Generic({collective}, TemplatePixels(2, {{-2, 0}})).Finish()});
  };
  const Data page = PageSegment(2, 1);
  EXPECT_EQ(Decode(Join({page, MakeSegment(1, kPatterns, {}, patterns(0, ".#"))})), Picture());
  EXPECT_EQ(Decode(Join({page, MakeSegment(1, kPatterns, {}, patterns(1, ".##."))})),
            Picture{".."});
}

// The end of block may come before the last row: the rows after it stay white.
TEST(Jbig2DecoderTest, MmrRowsEndAtTheEndOfBlock) {
  const std::string end_of_block = " 000000000001 000000000001";
  const auto region = [&](const std::string& rows) {
    return MakeSegment(1, kGeneric, {},
                       Join({RegionInformation(2, 3), {1}, PackBits(rows + end_of_block)}));
  };
  const Data page = PageSegment(2, 3);
  EXPECT_EQ(Decode(Join({page, region("001 00110101 11")})), (Picture{"##", "..", ".."}));
  EXPECT_EQ(Decode(Join({page, region("001 00110101 11  11  11")})), (Picture{"##", "##", "##"}));
}

// A vertical code may put a1 left of a0 on a white run: a0 moves back there and the black run that
// follows starts at a1. On a black run that is refused.
TEST(Jbig2DecoderTest, MmrVerticalCodeMayMoveLeftOnAWhiteRun) {
  const std::string end_of_block = " 000000000001 000000000001";
  const auto region = [&](const std::string& rows) {
    return MakeSegment(1, kGeneric, {},
                       Join({RegionInformation(8, 3), {1}, PackBits(rows + end_of_block)}));
  };
  const Data page = PageSegment(8, 3);
  // Row 2: white 6 and black 1, then VL3 against the white edge: a1 = 5 while a0 = 7.
  EXPECT_EQ(Decode(Join({page, region("001 0111 10 1  001 1110 010 0000010 1  1 1")})),
            (Picture{"..###...", ".....###", ".....###"}));
  // Row 2: VL1 starts black at 5, then VL3 ends it at 4.
  EXPECT_EQ(Decode(Join({page, region("001 1110 010 1  010 0000010 1  1 1")})), Picture());
}

// Against a change at pixel 0, a white vertical code may even put a1 left of the row. The black
// run that follows starts at pixel 0 when a horizontal code gives it; painting from outside the row
// is refused.
TEST(Jbig2DecoderTest, MmrVerticalCodeMayMoveLeftOfTheRow) {
  const auto region = [&](const std::string& second_row) {
    return Join(
        {PageSegment(8, 2),
         MakeSegment(
             1, kGeneric, {},
             Join({RegionInformation(8, 2), {1}, PackBits("001 00110101 010 1  " + second_row)}))});
  };
  EXPECT_EQ(Decode(region("010 001 010 1111")), (Picture{"#.......", "#......."}));
  EXPECT_EQ(Decode(region("0000010 001 011 1011")), (Picture{"#.......", "####...."}));
  EXPECT_EQ(Decode(region("010 1 1")), Picture());
  EXPECT_EQ(Decode(region("010 0001 1")), Picture());
}

// A row changes colour at most once a pixel, and a little more. Horizontal codes of empty runs
// that never move a0 are refused at once, not followed to the end of the data.
TEST(Jbig2DecoderTest, MmrRefusesARowOfEndlessChanges) {
  const auto region = [](int repeats) {
    std::string rows;
    for (int i = 0; i < repeats; ++i) rows += "001 00110101 0000110111 ";
    return Join({PageSegment(16, 1),
                 MakeSegment(1, kGeneric, {},
                             Join({RegionInformation(16, 1), {1}, PackBits(rows + "1")}))});
  };
  // A few empty runs are allowed: white 0 at the start of a row is common.
  EXPECT_EQ(Decode(region(3)), Picture{"................"});
  EXPECT_EQ(Decode(region(40)), Picture());
}

// How the fax decoder ends a two-pixel row: nothing when it takes the data.
std::optional<Failure::Kind> MmrOutcome(const std::string& bits, bool expect_end_of_block) {
  Budget budget(UINT32_MAX);
  Bitmap bitmap(2, 1, budget);
  try {
    DecodeMmr(PackBits(bits), bitmap, expect_end_of_block);
  } catch (const Failure& failure) {
    return failure.kind;
  }
  return std::nullopt;
}

TEST(Jbig2DecoderTest, MmrCanInsistOnTheEndOfBlock) {
  const std::string end_of_block = "000000000001 000000000001";
  struct Case {
    std::string bits;
    bool expect;
    std::optional<Failure::Kind> outcome;
  };
  const Case kCases[] = {
      {"1", false, std::nullopt},
      {"1 " + end_of_block, true, std::nullopt},
      {"1 1", false, std::nullopt},
      {"1 1", true, Failure::Kind::kRejected},
      {"1 000000000000 1", true, Failure::Kind::kBadCode},
      {"1", true, Failure::Kind::kEndOfData},
      // A white run to the end of the row, then a black one beyond it.
      {"001 0111 010", false, Failure::Kind::kRejected},
      {"001 0111 0000110111", false, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MmrOutcome(c.bits, c.expect), c.outcome) << c.bits << " " << c.expect;
  }
}

// A filled region starts black: the fax coding only adds black runs to it, and arithmetic rows are
// decoded whole.
TEST(Jbig2DecoderTest, AFilledGenericRegionStartsBlack) {
  constexpr uint8_t kFilled = 0x08;
  const Data mmr = Join(
      {RegionInformation(2, 2, 0, 0, kFilled), {1}, PackBits("1 1 000000000001 000000000001")});
  EXPECT_EQ(Decode(Join({PageSegment(3, 2), MakeSegment(1, kGeneric, {}, mmr)})),
            (Picture{"##.", "##."}));
  const Data arithmetic = Join({RegionInformation(3, 3, 0, 0, kFilled), GenericData(kTee)});
  EXPECT_EQ(Decode(Join({PageSegment(3, 3), MakeSegment(1, kGeneric, {}, arithmetic)})), kTee);
}

TEST(Jbig2DecoderTest, ChecksTheFraming) {
  const Data page = PageSegment(2, 1, 0x04);
  const std::string keyword = "\r\nendstream\rendobj";
  EXPECT_EQ(Decode(Join({page, {'\n'}})), Picture{"##"});
  EXPECT_EQ(Decode(Join({page, Data(keyword.begin(), keyword.end())})), Picture{"##"});
  for (const Data& extra : {Data{'\r', '\n'}, page, MakeSegment(1, 1, {}, {}),
                            MakeSegment(1, 49, {}, {}, 2), ArithmeticText(0)}) {
    EXPECT_EQ(Decode(Join({page, extra})), Picture());
  }
  EXPECT_RAISES(kErrJBIG2EndOfData, Decode(Join({page, MakeSegment(1, kGeneric, {}, {0, 0})})));
}

// A segment numbered above 256 refers in two bytes, and one with more than four references takes
// the long form; a text region that names its dictionary several times gets its symbols each time.
TEST(Jbig2DecoderTest, ReadsEveryFormOfSegmentHeader) {
  const auto text = [](uint32_t number, uint8_t count, int code_length, const Data& references) {
    ArithmeticWriter writer;
    writer.Integer("DT", 0)
        .Integer("DT", 2)
        .Integer("FS", 1)
        .SymbolId(0, code_length)
        .Integer("DS", 2)
        .SymbolId(2, code_length)
        .Integer("DS", kEndOfList);
    const Data data =
        Join({RegionInformation(8, 8), BigEndian(0x0010, 2), BigEndian(2, 4), writer.Finish()});
    return Join({BigEndian(number, 4),
                 {kText},
                 count <= 4 ? Data{static_cast<uint8_t>(count << 5)}
                            : Join({{0xe0, 0, 0, count}, Data(count / 8 + 1)}),
                 references,
                 {1},
                 BigEndian(data.size(), 4),
                 data});
  };
  const std::string white(8, '.');
  const Picture wanted = {white, white, ".#..###.", ".#...#..", ".##..#..", white, white, white};
  const struct {
    uint32_t number;
    uint8_t count;
    int code_length;
    Data references;
  } cases[] = {
      {256, 3, 4, {1, 1, 1}},
      {300, 3, 4, {0, 1, 0, 1, 0, 1}},
      {7, 9, 5, Data(9, 1)},
      {300, 9, 5, Join({{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}})},
  };
  for (const auto& c : cases) {
    const Data data = Join({PageSegment(8, 8), ArithmeticDictionary(1),
                            text(c.number, c.count, c.code_length, c.references)});
    EXPECT_EQ(Decode(data), wanted) << c.number << " " << int{c.count};
  }
}

TEST(Jbig2DecoderTest, AFewBytesCannotAskForEndlessWorkOrMemory) {
  const Data page = PageSegment(8, 8);
  const auto dictionary = [&](uint32_t count, const Data& coded) {
    return Join(
        {page, MakeSegment(1, kDictionary, {},
                           Join({DictionaryHeader(2 << 10, count, count, kNominal), coded}))});
  };
  // Once the decoder has learnt a value, the ones behind the data's end repeat it for ever.
  ArithmeticWriter empty_classes;
  ArithmeticWriter empty_runs;
  empty_runs.Integer("DH", 0).Integer("DW", 0).Integer("DW", kEndOfList);
  for (int i = 0; i < 2000; ++i) {
    empty_classes.Integer("DH", 0).Integer("DW", kEndOfList);
    empty_runs.Integer("EX", 0);
  }
  Data reference_chain = Join({page, MakeSegment(1, 62, {}, {}), MakeSegment(2, 62, {1}, {})});
  for (uint8_t n = 3; n < 200; ++n) {
    reference_chain =
        Join({reference_chain,
              MakeSegment(n, 62, {static_cast<uint8_t>(n - 1), static_cast<uint8_t>(n - 2)}, {})});
  }
  EXPECT_EQ(Decode(reference_chain).size(), 8u);

  for (const Data& data : {
           PageSegment(0x7fffffff, 0x7fffffff),
           // Kept for a refinement, a region is decoded whole, however little of it shows.
           Join({page, MakeSegment(1, kKeptGeneric, {},
                                   Join({RegionInformation(40000, 40000), GenericData(kTee)}))}),
           // Adaptive pixels away from their places make each pixel slow to decode.
           Join({page, MakeSegment(
                           1, kKeptGeneric, {},
                           Join({RegionInformation(4096, 8192),
                                 GenericData(kTee, 0, {{-3, -1}, {-2, -2}, {3, -1}, {2, -2}})}))}),
           Join({page, {0, 0, 0, 1, kText, 0xff, 0xff, 0xff, 0xff}}),
           // More grey levels than any halftone has: each pattern is a bitmap of its own.
           Join({PageSegment(4096, 4096),
                 MakeSegment(
                     1, kPatterns, {},
                     Join({{2 << 1, 2, 1}, BigEndian(70000, 4), ArithmeticWriter().Finish()}))}),
           // A halftone grid far larger than its region, on a page that could afford its planes.
           Join({PageSegment(4096, 4096),
                 MakeSegment(1, kPatterns, {},
                             Join({{2 << 1, 2, 1}, BigEndian(3, 4), ArithmeticWriter().Finish()})),
                 MakeSegment(2, kHalftone, {1},
                             Join({RegionInformation(8, 1),
                                   {2 << 1},
                                   BigEndian(8000, 4),
                                   BigEndian(8000, 4),
                                   Data(8),
                                   {2, 0, 0, 0},
                                   {0}}))}),
           Join({page,
                 MakeSegment(1, kCodeTable, {},
                             Join({{0x7e}, BigEndian(0, 4), BigEndian(9, 4), {1, 33, 0, 0}}))}),
           Join({page, ArithmeticDictionary(1), ArithmeticText(0, 0x7fffffff)}),
           dictionary(0xffffffff, {0}),
           dictionary(1, empty_classes.Finish()),
           dictionary(1, empty_runs.Finish()),
       }) {
    EXPECT_EQ(Decode(data), Picture());
  }
}

TEST(Jbig2DecoderTest, PixelsThatAreSlowToDecodeCostMore) {
  const auto kept = [](const Neighbours& adaptive) {
    const Data region = Join({RegionInformation(4096, 1536), GenericData(kTee, 0, adaptive)});
    return Join({PageSegment(8, 8), MakeSegment(1, kKeptGeneric, {}, region)});
  };
  EXPECT_EQ(Decode(kept({{3, -1}, {-3, -1}, {2, -2}, {-2, -2}})).size(), 8u);
  EXPECT_EQ(Decode(kept({{-3, -1}, {-2, -2}, {3, -1}, {2, -2}})), Picture());
}

TEST(Jbig2DecoderTest, RegionsBeyondThePageAreNotDecoded) {
  const Data beside = Join({RegionInformation(40000, 40000, 8, 0), GenericData(kTee)});
  const Data below = Join({RegionInformation(40000, 40000, 0, 8), GenericData(kTee)});
  for (const Data& region : {beside, below}) {
    EXPECT_EQ(Decode(Join({PageSegment(8, 8), MakeSegment(1, kGeneric, {}, region)})),
              Picture(8, std::string(8, '.')));
  }
}

TEST(Jbig2DecoderTest, APageIsDecodedOnlyAsFarAsItIsRead) {
  const Picture noise = Noise(203, 20, 4);
  const Data generic = Join({RegionInformation(203, 20), GenericData(noise)});
  const Data refined = Join({RegionInformation(203, 20),
                             {1},
                             ArithmeticWriter().Refinement(Noise(203, 20, 5), noise, 1).Finish()});
  const Data striped =
      Join({PageSegment(203, 0xffffffff, 0, 0x8010), MakeSegment(1, kGeneric, {}, generic),
            MakeSegment(2, kEndOfStripe, {}, BigEndian(19, 4))});
  const std::pair<Data, Data> kStreams[] = {
      {Join({PageSegment(203, 20), MakeSegment(1, kGeneric, {}, generic)}), {}},
      {Join({PageSegment(203, 20), MakeSegment(1, kGeneric, {}, generic),
             MakeSegment(2, kRefinement, {}, refined)}),
       {}},
      {striped, {}},
      {Join({PageSegment(8, 8), ArithmeticText(0x0050)}), ArithmeticDictionary(0)},
      {HuffmanStream(), {}},
      {AggregateStream(), {}},
  };
  for (const auto& [data, global_data] : kStreams) {
    const Picture whole = Decode(data, global_data);
    ASSERT_FALSE(whole.empty());
    const uint64_t row_bytes = (whole[0].size() + 7) / 8;
    for (const size_t rows : {size_t{1}, whole.size() / 2, whole.size()}) {
      const Picture start(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(rows));
      EXPECT_EQ(Decode(data, global_data, rows * row_bytes), start) << rows;
      EXPECT_EQ(Decode(data, global_data, (rows - 1) * row_bytes + 1), start) << rows;
    }
    EXPECT_EQ(Decode(data, global_data, whole.size() * row_bytes + 1), whole);
  }

  // Two rows of a long page cost what two rows do, and a region that reaches far below the page
  // what its rows on the page do; the first row of a wide page costs all of it.
  const auto tall = [](uint32_t page_height, uint32_t region_height) {
    return Join({PageSegment(16, page_height),
                 MakeSegment(1, kGeneric, {},
                             Join({RegionInformation(16, region_height), GenericData(kTee)}))});
  };
  EXPECT_EQ(Decode(tall(8400000, 8400000), {}, 4), Decode(tall(2, 2)));
  EXPECT_EQ(Decode(tall(2, 40000000)), Decode(tall(2, 2)));
  EXPECT_EQ(Decode(PageSegment(0x7fffffff, 1), {}, 4), Picture());
}

TEST(Jbig2DecoderTest, MutatedStreamsFailCleanly) {
  std::mt19937 random(1);
  const size_t page_size = PageSegment(1, 1).size();
  for (const Data& sound :
       {HuffmanStream(), AggregateStream(), HalftoneStream(false), HalftoneStream(true)}) {
    for (int round = 0; round < 200; ++round) {
      Data data = sound;
      data[page_size + random() % (data.size() - page_size)] ^=
          static_cast<uint8_t>(1 << random() % 8);
      const KSErrorCode code = Try([&] { Decode(data); });
      EXPECT_TRUE(code == 0 || code == kErrJBIG2EndOfData || code == kErrBadParameter);
    }
  }
}

}  // namespace
}  // namespace zolf::jbig2
