#include "codecs/jpeg/encoding/encoder.h"

#include <cmath>
#include <filesystem>
#include <regex>

#include "codecs/filter_entries.h"
#include "codecs/filter_tools.h"
#include "codecs/jpeg/encode_filter.h"
#include "codecs/jpeg/encoding/quality.h"
#include "codecs/jpeg/resampling_taps.h"
#include "codecs/jpeg/samples.h"
#include "codecs/jpeg/scaled_decoder.h"
#include "io/file_systems/disk.h"
#include "io/files/path_name.h"
#include "io/streams/stream_entries.h"
#include "runtime/format_names.h"
#include "runtime/limits.h"
#include "support/failing_allocator.h"
#include "support/files.h"
#include "support/library.h"
#include "zolf/file_sys.h"

namespace zolf::jpeg {
namespace {

// Smooth colours, with a little grain that is the same in every channel.
std::string Picture(size_t width, size_t height, size_t colors, int grain = 9) {
  std::minstd_rand random(3);
  std::string pixels;
  for (size_t i = 0; i < width * height; ++i) {
    const size_t row = i / width;
    const double level = 120 + random() % (grain + 1), x = i % width, y = row;
    for (size_t c = 0; c < colors; ++c)
      pixels += static_cast<char>(
          static_cast<int>(level + 110 * std::sin(x / 23 + c) * std::cos(y / 17)));
  }
  return pixels;
}

double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(uint8_t(a[i]) - uint8_t(b[i]));
  return sum / a.size();
}

std::string Encoded(const DCTEncodeParams& params, const std::string& pixels) {
  return test::EncodeWith([&](StmPtr out) { return DCTEncodeStmOpen(std::move(out), params); },
                          pixels, 1001);
}

std::string OurPixels(const std::string& image) {
  const test::Decoded decoded =
      test::ReadInPieces(*DCTDecodeStmOpen(OpenMemoryReader(AsBytes(image))));
  EXPECT_EQ(decoded.error, kNoError);
  return decoded.data;
}

std::string RefereesPixels(const std::string& image, size_t size) {
  const test::TempFolder folder;
  test::WriteFile(folder / "image.jpg", image);
  const auto [status, output] = test::RunCommand("djpeg -strict " + folder / "image.jpg");
  EXPECT_EQ(status, 0);
  return output.substr(output.size() - std::min(size, output.size()));
}

TEST(JpegEncoder, EveryFormGivesTheSamePicture) {
  const std::pair<Process, uint8_t> forms[] = {{Process::kExtended, 0},
                                               {Process::kProgressive, 0},
                                               {Process::kProgressive, 1},
                                               {Process::kProgressive, 2}};
  for (const uint8_t colors : {1, 2, 3, 4}) {
    for (const auto& [h, v] : {std::pair{1, 1}, {2, 1}, {2, 2}, {1, 4}}) {
      SCOPED_TRACE(testing::Message() << +colors << " colours, " << h << "x" << v);
      DCTEncodeParams params = {
          101, 75, colors, 0.1f, 1, {h, 1, 1, h}, {v, 1, 1, v}, Process::kBaseline, true};
      const std::string source = Picture(params.columns, params.rows, colors);
      const std::string baseline = OurPixels(Encoded(params, source));
      EXPECT_LT(MeanDifference(baseline, source), 3);
      for (const auto& form : forms) {
        std::tie(params.process, params.refinements) = form;
        const std::string image = Encoded(params, source);
        EXPECT_EQ(MeanDifference(OurPixels(image), baseline), 0);
        if (colors == 2) continue;
        const std::string refereed = RefereesPixels(image, source.size());
        EXPECT_TRUE(colors == 4 || MeanDifference(refereed, source) < 3);
      }
    }
  }
}

TEST(JpegEncoder, CopesWithExtremeImages) {
  const auto round_trip = [](DCTEncodeParams params, const std::string& pixels) {
    return MeanDifference(OurPixels(Encoded(params, pixels)), pixels);
  };
  const DCTEncodeParams refined = {
      .colors = 1, .quality_factor = 0, .process = Process::kProgressive, .refinements = 2};
  DCTEncodeParams params = refined;
  params.columns = params.rows = 1600;  // more flat blocks than one end-of-band run holds
  EXPECT_LT(round_trip(params, std::string(1600 * 1600, '\xFF')), 1);
  {
    const std::string flat(1600 * 1600, '\xFF');
    EXPECT_LT(MeanDifference(RefereesPixels(Encoded(params, flat), flat.size()), flat), 1);
    std::string noisy = test::SampleData(1600 * 1600);
    for (size_t i = 0; i < noisy.size(); i += 7) noisy[i] = '\xFF';
    const std::string image = Encoded(params, noisy);
    EXPECT_LT(MeanDifference(RefereesPixels(image, noisy.size()), OurPixels(image)), 1);
  }
  params.columns = params.rows = 200;
  EXPECT_LT(round_trip(params, test::SampleData(200 * 200)), 1);
  EXPECT_LT(round_trip({200, 200, 1, 0}, test::SampleData(200 * 200)), 1);
  EXPECT_LT(round_trip({3, 65535, 3, 0.1f, 1, {2, 1, 1}, {2, 1, 1}}, Picture(3, 65535, 3)), 3);
}

TEST(JpegEncoder, WorkersAndPiecesDoNotChangeTheBytes) {
  GXJPEGEncodeParams params = {1100, 803, 3, PixelLayout::kRGB};
  params.quantisers = JPEGQualityMakeTables(params.width, params.height, 0.2f, false);
  const std::string source = Picture(params.width, params.height, 3);
  const auto encode = [&](size_t workers, size_t piece, bool fit = false) {
    params.workers = workers;
    Bytes image;
    StmPtr out = OpenMemoryWriter(image);
    JPEGEncoder encoder(*out, params);
    if (fit) encoder.FitTables();
    if (piece == 0) encoder.EncodeImage(AsBytes(source));
    for (size_t i = 0; encoder.bytes_missing() > 0; i += piece)
      encoder.WritePixels(AsBytes(std::string_view(source).substr(i, piece)));
    EXPECT_THROW(encoder.WriteSegment(kApp0, {}), Exception);
    EXPECT_THROW(encoder.WritePixels(AsBytes("x")), Exception);
    out.Close();
    return std::string(AsChars(image));
  };
  const std::string fitted = encode(1, 0), fixed = encode(1, 777);
  EXPECT_TRUE(encode(5, 0) == fitted);
  EXPECT_TRUE(encode(5, 2000000) == fixed);
  EXPECT_TRUE(encode(1, 777, true) == fitted);
  EXPECT_TRUE(encode(5, 2000000, true) == fitted);
  EXPECT_LT(fitted.size(), fixed.size());
  EXPECT_TRUE(RefereesPixels(fixed, source.size()) == RefereesPixels(fitted, source.size()));
}

// The markers of a stream after its start, with each scan's components and tables, band and
// shifts: "DB DD EE C2 C4 DA 0:00 1:10 0-0 00 ... D9".
std::string Layout(std::string_view image) {
  std::string layout;
  const auto hex = [&](int value, const char* before) {
    char text[8];
    std::snprintf(text, sizeof text, "%s%02X", before, value);
    layout += text;
  };
  const auto byte = [&](size_t at) { return uint8_t(image[at]); };
  for (size_t i = 2; i + 1 < image.size();) {
    const uint8_t marker = byte(i + 1);
    if (byte(i) != kMarkerPrefix || marker == kStuffedZero) {
      ++i;
      continue;
    }
    hex(marker, " ");
    if (IsRestart(marker) || marker == kEoi) {
      i += 2;
      continue;
    }
    const size_t length = byte(i + 2) << 8 | byte(i + 3);
    const size_t body = i + 4;
    if (marker == kSos) {
      const size_t count = byte(body);
      for (size_t c = 0; c < count; ++c) {
        layout += " " + std::to_string(byte(body + 1 + 2 * c));
        hex(byte(body + 2 + 2 * c), ":");
      }
      const size_t end = body + 1 + 2 * count;
      layout += " " + std::to_string(byte(end)) + "-" + std::to_string(byte(end + 1));
      hex(byte(end + 2), " ");
    }
    i += 2 + length;
  }
  return layout.substr(1);
}

TEST(JpegEncoder, WritesTheScansAndRestartsOfEachForm) {
  struct Case {
    GXJPEGEncodeParams params;
    const char* layout;
  };
  const auto params = [](size_t components, Process process, uint8_t refinements, size_t height) {
    constexpr PixelLayout kLayouts[] = {PixelLayout::kGrey, PixelLayout::kGrey, PixelLayout::kRGB,
                                        PixelLayout::kCMYK};
    GXJPEGEncodeParams made = {16,      height,      components,   kLayouts[components - 1],
                               process, refinements, {2, 1, 1, 2}, {2, 1, 1, 2}};
    made.quantisers = JPEGQualityMakeTables(16, height, 0.5f, true);
    made.workers = 2;
    return made;
  };
  const Case cases[] = {
      // Ten rows of MCUs, in bands of two: the markers count round from D0.
      {params(1, Process::kBaseline, 0, 80),
       "DB DD EE C0 C4 DA 0:00 0-63 00 D0 D1 D2 D3 D4 D5 D6 D7 D0 D9"},
      {params(3, Process::kExtended, 0, 16), "DB DD EE C1 C4 DA 0:00 1:11 2:22 0-63 00 D9"},
      {params(4, Process::kProgressive, 0, 16),
       "DB DD EE C2 C4 DA 0:00 1:10 2:10 3:00 0-0 00 DA 0:00 1-5 00 DA 1:02 1-5 00 DA 2:02 1-5 00 "
       "DA 3:00 1-5 00 DA 0:01 6-63 00 DA 1:03 6-63 00 DA 2:03 6-63 00 DA 3:01 6-63 00 D9"},
      {params(3, Process::kProgressive, 1, 16),
       "DB DD EE C2 C4 DA 0:00 1:10 2:10 0-0 00 DA 0:00 1-5 01 DA 1:03 1-5 01 DA 2:03 1-5 01 "
       "DA 0:01 6-63 01 DA 1:03 6-63 01 DA 2:03 6-63 01 DA 0:02 1-63 10 DA 1:02 1-63 10 "
       "DA 2:02 1-63 10 D9"},
      {params(1, Process::kProgressive, 2, 16),
       "DB DD EE C2 C4 DA 0:00 0-0 01 DA 0:00 1-5 02 DA 0:01 6-63 02 DA 0:02 1-63 21 DA 0:00 0-0 "
       "10 "
       "DA 0:02 1-63 10 D9"},
  };
  for (const Case& c : cases) {
    const std::string source = Picture(c.params.width, c.params.height, c.params.component_count);
    for (const size_t piece : {size_t{0}, size_t{100}}) {
      Bytes image;
      StmPtr out = OpenMemoryWriter(image);
      JPEGEncoder encoder(*out, c.params);
      if (piece == 0) encoder.EncodeImage(AsBytes(source));
      for (size_t i = 0; encoder.bytes_missing() > 0; i += piece)
        encoder.WritePixels(AsBytes(std::string_view(source).substr(i, piece)));
      out.Close();
      EXPECT_EQ(Layout(AsChars(image)), c.layout);
    }
  }
}

// The filter's own APP14 segment gives the transform that it asks for; without it the encoder
// writes one that names the layout, which for one colour that is to be transformed is grey.
TEST(DctEncode, TheApp14SegmentNamesTheTransform) {
  const auto transforms = [](const std::string& image) {
    std::string found;
    for (size_t at = image.find("\xff\xee"); at != std::string::npos;
         at = image.find("\xff\xee", at + 2)) {
      const size_t length = uint8_t(image[at + 2]) << 8 | uint8_t(image[at + 3]);
      const uint8_t flags = uint8_t(image[at + 4 + length - 2 - 5]);
      found += std::to_string(image[at + 2 + length - 1]) + (flags ? "+" : " ");
    }
    return found;
  };
  const struct {
    uint8_t colors;
    uint8_t transform;
    bool app14;
    const char* found;  // each segment's transform, "+" where the encoder wrote it
  } kCases[] = {
      {1, 1, true, "0 "},  {1, 1, false, "1+"}, {1, 0, false, "0+"}, {2, 1, true, "0 "},
      {2, 1, false, "0+"}, {3, 1, true, "1 "},  {3, 1, false, "1+"}, {3, 0, false, "0+"},
      {4, 1, true, "2 "},  {4, 2, false, "2+"}, {4, 0, true, "0 "},  {1, 2, false, "1+"},
  };
  for (const auto& test : kCases) {
    DCTEncodeParams params = {8, 8, test.colors, 0.5f, test.transform};
    params.write_app14 = test.app14;
    EXPECT_EQ(transforms(Encoded(params, Picture(8, 8, test.colors))), test.found)
        << +test.colors << " colours, transform " << +test.transform << ", APP14 " << test.app14;
  }
}

// The Huffman tables of the segments, each as its class and slot, its counts of codes of each
// length and its values.
std::vector<std::string> HuffmanTables(const std::string& image) {
  std::vector<std::string> tables;
  for (size_t at = 2; at + 4 <= image.size() && uint8_t(image[at + 1]) != 0xDA;) {
    const size_t length = size_t(uint8_t(image[at + 2])) << 8 | uint8_t(image[at + 3]);
    for (size_t t = at + 4; uint8_t(image[at + 1]) == 0xC4 && t < at + 2 + length;) {
      std::string table = std::to_string(uint8_t(image[t])) + ":";
      size_t values = 0;
      for (size_t i = 1; i <= 16; ++i) {
        values += uint8_t(image[t + i]);
        table += " " + std::to_string(uint8_t(image[t + i]));
      }
      table += " /";
      for (size_t i = 0; i < values; ++i) table += " " + std::to_string(uint8_t(image[t + 17 + i]));
      tables.push_back(table);
      t += 17 + values;
    }
    at += 2 + length;
  }
  return tables;
}

// Only a baseline image in grey or in YCbCr gets the JFIF segment that it asks for, and only with a
// unit that the segment knows; a density of 0 stands for 100 by 100 without a unit.
TEST(DctEncode, WritesTheJfifSegmentWhereItBelongs) {
  using Density = DCTEncodeParams::Density;
  const auto jfif = [](const std::string& image) {
    const size_t at = image.find("\xff\xe0");
    if (at == std::string::npos) return std::string("none");
    if (at != 2) return std::string("after other segments");
    const size_t length = uint8_t(image[at + 2]) << 8 | uint8_t(image[at + 3]);
    std::string fields;
    for (const char byte : image.substr(at + 4 + 5, length - 2 - 5))
      fields += std::to_string(uint8_t(byte)) + " ";
    return image.substr(at + 4, 5) == std::string("JFIF\0", 5) ? fields : "not JFIF";
  };
  const struct {
    Process process;
    uint8_t colors;
    uint8_t transform;
    Density density;
    const char* fields;  // version, unit, densities and thumbnail size, or "none"
  } kCases[] = {
      {Process::kBaseline, 1, 1, {1, 300, 72}, "1 2 1 1 44 0 72 0 0 "},
      {Process::kBaseline, 3, 1, {2, 0, 50}, "1 2 0 0 100 0 100 0 0 "},
      {Process::kBaseline, 1, 0, {0, 0, 0}, "1 2 0 0 100 0 100 0 0 "},
      {Process::kBaseline, 1, 1, {3, 72, 72}, "none"},
      {Process::kBaseline, 3, 0, {1, 72, 72}, "none"},
      {Process::kBaseline, 2, 1, {1, 72, 72}, "none"},
      {Process::kBaseline, 4, 1, {1, 72, 72}, "none"},
      {Process::kExtended, 1, 1, {1, 72, 72}, "none"},
      {Process::kProgressive, 3, 1, {1, 72, 72}, "none"},
  };
  for (const auto& test : kCases) {
    DCTEncodeParams params = {16, 8, test.colors, 0.5f, test.transform};
    params.process = test.process;
    params.jfif = test.density;
    const std::string image = Encoded(params, Picture(16, 8, test.colors));
    EXPECT_EQ(jfif(image), test.fields)
        << +test.colors << " colours, process " << static_cast<int>(test.process) << ", unit "
        << test.density.unit;
    params.jfif.reset();
    EXPECT_EQ(jfif(Encoded(params, Picture(16, 8, test.colors))), "none");
  }
}

// The note of a failure that the opener handled, from a source file that matches `file`.
std::regex HandlerNote(const char* file, KSErrorCode code) {
  char rest[64];
  std::snprintf(rest, sizeof rest, " line [0-9]+ \\(err 0x%x\\)\n", static_cast<unsigned>(code));
  return std::regex(std::string("HANDLER ") + file + rest);
}

// A large image gets tables fitted to it like a small one, whatever the pieces it comes in.
TEST(DctEncode, FitsTheTablesOfALargeImage) {
  constexpr uint16_t kWidth = 1500, kHeight = 1000;
  const std::string source = Picture(kWidth, kHeight, 3);
  const DCTEncodeParams params = {kWidth, kHeight, 3, 0.1f};
  const std::string image = Encoded(params, source);
  const std::vector<std::string> tables = HuffmanTables(image);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_NE(tables[0].rfind("0: 0 0 7 1 1 1 1 1 0 0 0 0 0 0 0 0 /", 0), 0u) << tables[0];
  EXPECT_NE(tables[2].rfind("16: 0 2 1 3 3 2 4 2 6 7 3 4 2 6 2 115 /", 0), 0u) << tables[2];
  EXPECT_TRUE(test::EncodeWith([&](StmPtr out) { return DCTEncodeStmOpen(std::move(out), params); },
                               source, 65536) == image);
  EXPECT_LT(MeanDifference(RefereesPixels(image, source.size()), source), 3);
}

// Without memory for the whole image, the filter codes bands of rows as they come, which cannot be
// read twice: it writes the fixed tables, the first specification for the first component's
// tables and the second for the others'. Bands of fewer than 8192 bytes are not coded that way:
// the opening fails for want of memory. With the memory, the image gets tables fitted to it,
// though the filter keeps the symbols of its rows and not their pixels.
TEST(DctEncode, CodesBandsAsTheyComeWithoutMemoryForTheImage) {
  static test::RefusingSizes memory(256);  // only a block of about the image's size
  memory.Restart();
  const auto refusing_the_image = [&](const DCTEncodeParams& params, const std::string& source) {
    memory.refused_from = source.size();
    const std::string image = Encoded(params, source);
    memory.refused_from = SIZE_MAX;
    return image;
  };

  // A flat top, so that the detailed rows below need codes that the top never used.
  constexpr uint16_t kWidth = 1500, kHeight = 1500, kFlatRows = 1000;
  const std::string source = std::string(size_t{kWidth} * kFlatRows * 3, '\x80') +
                             Picture(kWidth, kHeight - kFlatRows, 3, 60);
  const DCTEncodeParams params = {kWidth, kHeight, 3, 0.1f};
  const std::string image = refusing_the_image(params, source);
  const std::vector<std::string> tables = HuffmanTables(image);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[0], "0: 0 0 7 1 1 1 1 1 0 0 0 0 0 0 0 0 / 4 5 3 2 6 1 0 7 8 9 10 11");
  EXPECT_EQ(tables[1], "1: 0 2 2 3 1 1 1 1 1 0 0 0 0 0 0 0 / 1 0 2 3 4 5 6 7 8 9 10 11");
  EXPECT_EQ(tables[2].rfind("16: 0 2 1 3 3 2 4 2 6 7 3 4 2 6 2 115 / 1 2 3 17 4 0 5 33 ", 0), 0u);
  EXPECT_EQ(tables[3].rfind("17: 0 2 2 1 2 3 5 5 4 5 6 4 8 3 3 109 / 1 0 2 17 3 4 33 ", 0), 0u);
  EXPECT_LT(MeanDifference(RefereesPixels(image, source.size()), source), 3);
  EXPECT_LT(MeanDifference(OurPixels(image), source), 3);
  const std::string fitted = Encoded(params, source);
  EXPECT_NE(HuffmanTables(fitted)[0].rfind("0: 0 0 7 1 1 1 1 1 0 ", 0), 0u);
  EXPECT_LT(fitted.size(), image.size());

  const struct {
    uint16_t width;
    uint8_t colors;
    bool opens;
  } kBands[] = {{1024, 1, true}, {1023, 1, false}, {342, 3, true},
                {341, 3, false}, {256, 4, true},   {255, 4, false}};
  for (const auto& band : kBands) {
    const std::string pixels = Picture(band.width, 20, band.colors);
    memory.refused_from = pixels.size();
    Bytes out;
    testing::internal::CaptureStderr();
    StmPtr filter = DCTEncodeStmOpen(OpenMemoryWriter(out), {band.width, 20, band.colors, 0.1f});
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bool(filter), band.opens) << band.width << " x " << +band.colors;
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(std::regex_match(logged, HandlerNote("encode_filter\\.cpp", kErrJpegNoMemory)),
              !band.opens)
        << logged;
    if (filter) {
      EXPECT_TRUE(filter->Write(AsBytes(pixels)));
      ASSERT_EQ(filter.Close(), kNoError);
      EXPECT_EQ(HuffmanTables(std::string(AsChars(out)))[0].rfind("0: 0 0 7 1 1 1 1 1 0 ", 0), 0u);
      EXPECT_LT(MeanDifference(OurPixels(std::string(AsChars(out))), pixels), 3);
    }
    memory.refused_from = SIZE_MAX;
  }
}

// An image that the filter codes gets tables fitted to it, not the fixed ones.
TEST(DctEncode, FitsTheTablesToTheImage) {
  for (const uint8_t colors : {1, 3}) {
    const std::string source = Picture(96, 64, colors);
    const std::string image = Encoded({96, 64, colors}, source);
    const std::vector<std::string> tables = HuffmanTables(image);
    ASSERT_EQ(tables.size(), colors == 1 ? 2u : 4u);
    EXPECT_NE(tables[0].rfind("0: 0 0 7 1 1 1 1 1 0 0 0 0 0 0 0 0 /", 0), 0u) << tables[0];
    EXPECT_NE(tables[colors == 1 ? 1 : 2].rfind("16: 0 2 1 3 3 2 4 2 6 7 3 4 2 6 2 115 /", 0), 0u);
    EXPECT_LT(MeanDifference(OurPixels(image), source), 3);
    EXPECT_LT(MeanDifference(RefereesPixels(image, source.size()), source), 3);
  }
  // A flat image still gets a code for every symbol that a block could need, the first of them for
  // a DC difference of category 0 and for the end of block, which are all that it uses.
  for (const uint16_t width : {96, 1500}) {
    const std::string flat(size_t{width} * 64 * 3, '\x80');
    const std::string image = Encoded({width, 64, 3}, flat);
    const std::vector<std::string> tables = HuffmanTables(image);
    ASSERT_EQ(tables.size(), 4u);
    for (const std::string& table : tables) {
      const size_t slash = table.find(" / ");
      const std::string values = table.substr(slash + 3);
      EXPECT_EQ(std::count(values.begin(), values.end(), ' ') + 1,
                std::stoi(table) >= 16 ? 162 : 12)
          << table;
      EXPECT_EQ(values.rfind("0 ", 0), 0u) << table;
    }
    EXPECT_EQ(RefereesPixels(image, flat.size()), flat);
  }
}

// The tables are fitted to the MCUs 0, 10, 20... of each row: what lies between them changes the
// scan but not the tables.
TEST(DctEncode, FitsTheTablesToEveryTenthColumnOfMcus) {
  constexpr uint16_t kWidth = 200, kHeight = 32;
  const std::string source = Picture(kWidth, kHeight, 1, 0);
  const auto with_noise_at = [&](size_t mcu_column) {
    std::string pixels = source;
    std::minstd_rand random(5);
    for (size_t y = 0; y < kHeight; ++y) {
      for (size_t x = mcu_column * 8; x < mcu_column * 8 + 8; ++x)
        pixels[y * kWidth + x] = static_cast<char>(random());
    }
    return Encoded({kWidth, kHeight, 1, 0.1f}, pixels);
  };
  const std::string plain = Encoded({kWidth, kHeight, 1, 0.1f}, source);
  for (const size_t column : {1, 9, 11, 24}) {
    const std::string image = with_noise_at(column);
    EXPECT_NE(image, plain) << column;
    EXPECT_EQ(HuffmanTables(image), HuffmanTables(plain)) << column;
  }
  for (const size_t column : {0, 10, 20})
    EXPECT_NE(HuffmanTables(with_noise_at(column)), HuffmanTables(plain)) << column;
  const std::string noisy = with_noise_at(9);
  EXPECT_LT(MeanDifference(RefereesPixels(noisy, source.size()), OurPixels(noisy)), 1);
}

// The DC differences are counted in the order the sampled MCUs' blocks lie side by side: with 2x2
// luma, the top blocks of MCUs 0 and 10 come before their bottom ones.
TEST(JpegEncoder, CountsTheSampledBlocksRowByRow) {
  constexpr size_t kWidth = 176, kHeight = 16;
  GXJPEGEncodeParams params = {kWidth,    kHeight,  3, PixelLayout::kNative, Process::kBaseline, 0,
                               {2, 1, 1}, {2, 1, 1}};
  for (QuantSpec& table : params.quantisers) table.fill(8);  // a flat block's DC is its level
  std::string pixels(kWidth * kHeight * 3, '\x80');
  for (size_t y = 8; y < kHeight; ++y) {
    for (const size_t x0 : {0, 160}) {
      for (size_t x = x0; x < x0 + 16; ++x) pixels[(y * kWidth + x) * 3] = char(128 + 100);
    }
  }
  Bytes image;
  StmPtr out = OpenMemoryWriter(image);
  JPEGEncoder(*out, params).EncodeImage(AsBytes(pixels));
  out.Close();
  // DC values 0 0 0 0 100 100 100 100: seven differences of category 0 and one of 7, each count one
  // more so that every category has a code.
  SymbolCounts counts = {};
  std::fill_n(counts.begin(), 12, 1);
  counts[0] += 7;
  counts[7] += 1;
  const HuffmanSpec spec = OptimalSpec(counts);
  std::string expected = "0:";
  size_t values = 0;
  for (const uint8_t count : spec.counts) {
    expected += " " + std::to_string(count);
    values += count;
  }
  expected += " /";
  for (size_t i = 0; i < values; ++i) expected += " " + std::to_string(spec.symbols[i]);
  EXPECT_EQ(HuffmanTables(std::string(AsChars(image))).at(0), expected);
}

TEST(JpegQuality, TablesFollowTheFactorAndTheSize) {
  EXPECT_EQ(JPEGQualityMakeTables(640, 480, 1, false)[0][63], 64);
  EXPECT_EQ(JPEGQualityMakeTables(640, 480, 1, false)[1][1], 22);
  EXPECT_EQ(JPEGQualityMakeTables(640, 480, 1, true)[1][1], 14);
  EXPECT_EQ(JPEGQualityMakeTables(640, 480, 0.5, false)[0][0], 8);
  EXPECT_EQ(JPEGQualityMakeTables(2000, 10, 2, false)[0][0], 24);
}

TEST(DctEncode, ChecksItsParametersAndItsData) {
  const DCTEncodeParams refused[] = {{0, 8, 1},
                                     {8, 8, 5},
                                     {8, 8, 1, -1},
                                     {8, 8, 3, 1, 2},
                                     {8, 8, 3, 1, 1, {5, 1, 1}},
                                     {8, 8, 3, 1, 1, {3, 2, 1}},
                                     {8, 8, 3, 1, 1, {4, 1, 1}, {4, 1, 1}}};
  Bytes out;
  for (const DCTEncodeParams& params : refused)
    EXPECT_FALSE(DCTEncodeStmOpen(OpenMemoryWriter(out), params));

  const std::string half(64, 'x'), whole = half + std::string(64, '\0');
  EXPECT_EQ(Encoded({8, 16, 1}, half), Encoded({8, 16, 1}, whole));
  // Bytes past the image are not taken, and the writer hears so.
  Bytes longer;
  StmPtr more = DCTEncodeStmOpen(OpenMemoryWriter(longer), {8, 16, 1});
  const std::string extra = whole + "more";
  EXPECT_EQ(KSStmWrite(extra.data(), 1, static_cast<int32_t>(extra.size()), more.get()), 128);
  EXPECT_EQ(KSStmWrite("x", 1, 1, more.get()), 0);
  EXPECT_EQ(more.Close(), kNoError);
  EXPECT_EQ(AsChars(longer), Encoded({8, 16, 1}, whole));

  char room[100];
  StmPtr filter = DCTEncodeStmOpen(StmPtr(KSCharVecStmOpen(room, sizeof room, false)), {8, 16, 1});
  EXPECT_NE(filter.Close(), kNoError);
}

// A refused opening answers no stream, writes nothing, and notes why where a developer sees it: a
// bad parameter, or what the coder refused. The opener for function tables notes what it cannot
// pass on.
TEST(DctEncode, NotesARefusedOpening) {
  const struct {
    DCTEncodeParams params;
    KSErrorCode code;
  } kCases[] = {
      {{8, 8, 5}, kErrJpegBadParameter},
      {{8, 8, 0}, kErrJpegBadParameter},
      {{8, 8, 1, -1}, kErrJpegBadParameter},
      {{8, 8, 3, 1, 2}, kErrJpegBadParameter},
      {{0, 8, 1}, kErrJpegCodec},
      {{8, 8, 3, 1, 1, {5, 1, 1}}, kErrJpegCodec},
  };
  for (const auto& test : kCases) {
    Bytes out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DCTEncodeStmOpen(OpenMemoryWriter(out), test.params));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.size(), 0u);
    EXPECT_TRUE(std::regex_match(logged, HandlerNote("encode_filter\\.cpp", test.code))) << logged;
  }
  Bytes out;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(DCTEncodeStmOpen(OpenMemoryWriter(out), {8, 8, 1}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A process that the record cannot name, and a width past 16 bits; the sink stays open.
  for (const auto& [process, width] : {std::pair{3, 8}, {0, 65536}}) {
    const KSDCTEncodeParamsRec record = {.size = sizeof record,
                                         .quality_factor = 0.5f,
                                         .width = static_cast<uint32_t>(width),
                                         .height = 8,
                                         .components = 1,
                                         .process = static_cast<uint16_t>(process)};
    const StmPtr sink = OpenMemoryWriter(out);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KSStmOpenDCTEncode(sink.get(), true, &record), nullptr);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(logged, HandlerNote("filter_entries\\.cpp", kErrJpegBadParameter)))
        << logged;
    EXPECT_TRUE(sink->Write("still open"));
  }
}

TEST(JpegConversion, KeepsThePictureOrRaises) {
  const std::string source = Picture(90, 60, 3);
  const std::string image =
      Encoded({90, 60, 3, 0.1f, 1, {2, 1, 1}, {2, 1, 1}, Process::kProgressive}, source);
  const auto converted = [](std::string_view data) {
    return test::ReadInPieces(*StmPtr(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(data)).get())))
        .data;
  };
  EXPECT_LT(MeanDifference(RefereesPixels(converted(image), source.size()), source), 3);
  {
    // The temporary file goes as soon as the stream has been read to its end.
    const StmPtr stream(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(image)).get()));
    const PathName path = PathName::Of(KSStmGetFile(stream.get()));
    const zolf::Block<char> shown(
        KSFileSysDisplayStringFromPath(path.GetFileSys(), path.GetKSPathName()));
    ASSERT_TRUE(shown);
    const std::string name = shown.get();
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_FALSE(test::ReadInPieces(*stream).data.empty());
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
  {
    // The stream reads its file once: a seek answers -1, and reading goes on where it was.
    const std::string whole = converted(image);
    ASSERT_GT(whole.size(), 11u);
    const StmPtr stream(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(image)).get()));
    char first[10];
    ASSERT_EQ(KSStmRead(first, 1, 10, stream.get()), 10);
    EXPECT_EQ(KSStmSeek(stream.get(), 0, 0), -1);
    EXPECT_EQ(KSStmTell(stream.get()), 10);
    EXPECT_EQ(KSStmGetc(stream.get()), static_cast<unsigned char>(whole[10]));
    // Nor can it go back once its file is gone.
    const std::string rest = test::ReadInPieces(*stream).data;
    EXPECT_TRUE(rest == whole.substr(11)) << rest.size() << " bytes of " << whole.size() - 11;
    EXPECT_EQ(KSStmSeek(stream.get(), 0, 0), -1);
  }
  {
    // A read counts the whole items it delivered: 5 bytes left are one item of 4.
    const std::string whole = converted(image);
    const StmPtr stream(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(image)).get()));
    std::string bytes(whole.size(), '\0');
    const auto head = static_cast<int32_t>(whole.size() - 5);
    ASSERT_EQ(KSStmRead(bytes.data(), 1, head, stream.get()), head);
    EXPECT_EQ(KSStmRead(bytes.data() + head, 4, 3, stream.get()), 1);
    EXPECT_TRUE(bytes == whole);
  }
  EXPECT_RAISES(kErrFileIO, converted("not an image"));
  EXPECT_RAISES(kErrFileIO, KSStmReencodeJPEG(nullptr));
  // What the decoder would read, but the conversion refuses: a quantiser of 0, and data that
  // ends before its end-of-image marker.
  std::string zero_quantiser = image;
  const size_t table = zero_quantiser.find("\xff\xdb");
  ASSERT_NE(table, std::string::npos);
  zero_quantiser[table + 5] = '\0';
  EXPECT_RAISES(kErrFileIO, converted(zero_quantiser));
  ASSERT_TRUE(image.ends_with("\xff\xd9"));
  EXPECT_RAISES(kErrFileIO, converted(image.substr(0, image.size() - 2)));
  // Bytes outside scan data are passed over only up to a limit.
  const auto after_start = [&](size_t count) {
    return image.substr(0, 2) + std::string(count, 'a') + image.substr(2);
  };
  EXPECT_EQ(converted(after_start(limits::kJpegSkippedBytes)), converted(image));
  EXPECT_RAISES(kErrFileIO, converted(after_start(limits::kJpegSkippedBytes + 1)));
  // Huffman tables that the image's own tables replace before its scans: a DC symbol of 12, two
  // codes of one bit (the all-ones code used), and a table numbered 2 before any frame.
  const std::string counts_one = std::string("\x01") + std::string(15, '\0');
  const std::string counts_two = std::string("\x02") + std::string(15, '\0');
  for (const std::string& table : {std::string("\x00", 1) + counts_one + "\x0c",
                                   std::string("\x00", 1) + counts_two + std::string("\x00\x01", 2),
                                   "\x02" + counts_one + std::string("\x00", 1)}) {
    const std::string segment = "\xff\xc4" + std::string(1, '\0') +
                                std::string(1, static_cast<char>(table.size() + 2)) + table;
    EXPECT_RAISES(kErrFileIO, converted(image.substr(0, 2) + segment + image.substr(2)));
  }
  // Progressive scans whose fields break the process's rules: a DC scan with a band past its
  // first coefficient, and an AC band that ends before it starts.
  const auto scan_fields = [](const std::string& data, size_t after) {
    const size_t scan = data.find("\xff\xda", after);
    return scan == std::string::npos ? scan : scan + 5 + 2 * static_cast<uint8_t>(data[scan + 4]);
  };
  std::string wide_dc = image;
  const size_t first = scan_fields(wide_dc, 0);
  ASSERT_NE(first, std::string::npos);
  ASSERT_EQ(wide_dc[first + 1], '\0');
  wide_dc[first + 1] = 5;
  EXPECT_RAISES(kErrFileIO, converted(wide_dc));
  std::string reversed = image;
  size_t fields = first;
  while (fields != std::string::npos && reversed[fields] == '\0') {
    fields = scan_fields(reversed, fields);
  }
  ASSERT_NE(fields, std::string::npos);
  reversed[fields + 1] = static_cast<char>(reversed[fields] - 1);
  EXPECT_RAISES(kErrFileIO, converted(reversed));
  // Sequential scans take every coefficient at full precision: a band that ends at 62, or that
  // starts at 1, and a point transform, are refused in baseline and extended frames alike.
  for (const Process process : {Process::kBaseline, Process::kExtended}) {
    const std::string sequential =
        Encoded({90, 60, 3, 0.1f, 1, {2, 1, 1}, {2, 1, 1}, process}, source);
    const size_t at = scan_fields(sequential, 0);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(sequential.substr(at, 3), std::string("\x00\x3f\x00", 3));
    EXPECT_NE(converted(sequential), "");
    for (const auto& [offset, value] : {std::pair{1, 62}, {0, 1}, {2, 1}, {2, 0x10}}) {
      std::string changed = sequential;
      changed[at + offset] = static_cast<char>(value);
      EXPECT_RAISES(kErrFileIO, converted(changed)) << offset << ' ' << value;
    }
  }
  // A JPEG extension segment, an arithmetic-coding conditioning segment, and a reserved code.
  for (const char* marker : {"\xff\xf0", "\xff\xcc", "\xff\x02"}) {
    EXPECT_RAISES(kErrFileIO, converted(image.substr(0, 2) + marker + std::string("\0\x02", 2) +
                                        image.substr(2)));
  }
  // A quantisation table after the first of the progressive scans, and APP14 segments after the
  // first scan or with extension blocks that break their limits: a scan directory of 33 entries, a
  // caption of 32 KiB, a creating application's identifier of three bytes, and a block that runs
  // past its segment.
  const auto segment = [](char marker, const std::string& body) {
    const size_t length = body.size() + 2;
    return std::string("\xff") + marker + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + body;
  };
  const std::string app14_fields = std::string(format_names::kApp14Id) + std::string(7, '\0');
  const size_t second_scan = image.find("\xff\xda", image.find("\xff\xda") + 2);
  ASSERT_NE(second_scan, std::string::npos);
  const size_t quantisers = image.find("\xff\xdb");
  const size_t quantisers_size = 2 + (static_cast<uint8_t>(image[quantisers + 2]) << 8 |
                                      static_cast<uint8_t>(image[quantisers + 3]));
  EXPECT_RAISES(kErrFileIO,
                converted(image.substr(0, second_scan) + image.substr(quantisers, quantisers_size) +
                          image.substr(second_scan)));
  EXPECT_RAISES(kErrFileIO, converted(image.substr(0, second_scan) + segment('\xee', app14_fields) +
                                      image.substr(second_scan)));
  // A block of the type and declared length whose data starts with the count of its entries.
  const auto with_block = [&](char type, size_t length, uint8_t count, size_t written) {
    std::string block = std::string(1, type) + static_cast<char>(length >> 8) +
                        static_cast<char>(length & 0xFF) + static_cast<char>(count);
    block.resize(3 + written, '\x21');
    return converted(image.substr(0, 2) + segment('\xee', app14_fields + block) + image.substr(2));
  };
  struct Block {
    char type;
    size_t length;
    uint8_t count;
    size_t written;
  };
  for (const Block block : {Block{3, 1 + 33 * 5, 33, 1 + 33 * 5}, Block{4, 32768, 1, 32768},
                            Block{5, 3, 1, 3}, Block{4, 100, 1, 50}}) {
    EXPECT_RAISES(kErrFileIO, with_block(block.type, block.length, block.count, block.written))
        << int{block.type} << ' ' << block.length;
  }
  EXPECT_NE(with_block(4, 100, 1, 100), "");
  EXPECT_NE(with_block(3, 1 + 32 * 5, 32, 1 + 32 * 5), "");
  const std::string usable = std::string("\x00", 1) + counts_one + std::string("\x00", 1);
  EXPECT_NE(
      converted(image.substr(0, 2) + "\xff\xc4" + std::string(1, '\0') +
                std::string(1, static_cast<char>(usable.size() + 2)) + usable + image.substr(2)),
      "");
}

// The DCTDecode filter delivers what it can of damaged scan data; the conversion must not pass the
// damage on as a whole image.
// A temporary file system that notes the calls it gets, a run of reads or writes as one.
struct NotingTempFileSys {
  NotingTempFileSys() {
    calls.clear();
    record = *DiskFileSys();
    record.open = record.open64 = [](KSPathName path, KSFileMode mode, KSMDFile* file) {
      calls.push_back("open " + std::to_string(mode));
      return DiskFileSys()->open64(path, mode, file);
    };
    record.close = [](KSMDFile file) {
      calls.push_back("close");
      return DiskFileSys()->close(file);
    };
    record.read = [](void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
      Note("read");
      largest_read = std::max(largest_read, size * count);
      return DiskFileSys()->read(buffer, size, count, file, error);
    };
    record.write = [](const void* buffer, size_t size, size_t count, KSMDFile file,
                      KSErrorCode* error) {
      Note("write");
      return DiskFileSys()->write(buffer, size, count, file, error);
    };
    record.remove = [](KSPathName path) {
      calls.push_back("remove");
      return DiskFileSys()->remove(path);
    };
    KSSetTempFileSys(&record);
  }
  ~NotingTempFileSys() { KSSetTempFileSys(nullptr); }

  static void Note(const std::string& call) {
    if (calls.empty() || calls.back() != call) calls.push_back(call);
  }
  inline static std::vector<std::string> calls;
  inline static size_t largest_read = 0;
  inline static KSFileSysRec record = {};
};

// The converted image is written and closed, then read back through a file opened for reading
// alone, a buffer at a time, and removed at the end or at an early close.
TEST(JpegConversion, WritesTheTemporaryFileThenReadsItBackOnItsOwn) {
  const std::string image = Encoded({300, 200, 3, 0.3f, 1}, Picture(300, 200, 3, 60));
  const NotingTempFileSys fs;
  const std::vector<std::string> written = {"open 7", "write", "close", "open 1"};
  for (const bool to_the_end : {true, false}) {
    SCOPED_TRACE(to_the_end);
    NotingTempFileSys::calls.clear();
    NotingTempFileSys::largest_read = 0;
    StmPtr stream(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(image)).get()));
    EXPECT_EQ(NotingTempFileSys::calls, written);
    std::string out(to_the_end ? 1 << 20 : 100, '\0');
    const int32_t count = KSStmRead(out.data(), 1, static_cast<int32_t>(out.size()), stream.get());
    EXPECT_EQ(out.substr(0, 2), "\xff\xd8");
    if (to_the_end) {
      EXPECT_GT(count, 4096);
      EXPECT_LT(count, 1 << 20);
      EXPECT_EQ(NotingTempFileSys::largest_read, 4096u);
    }
    EXPECT_EQ(stream.Close(), kNoError);
    std::vector<std::string> all = written;
    all.insert(all.end(), {"read", "close", "remove"});
    EXPECT_EQ(NotingTempFileSys::calls, all);
  }
  // A conversion that fails on the way closes and removes the file it had begun.
  const size_t scan = image.find("\xff\xda");
  ASSERT_NE(scan, std::string::npos);
  NotingTempFileSys::calls.clear();
  EXPECT_RAISES(
      kErrFileIO,
      KSStmReencodeJPEG(OpenMemoryReader(AsBytes(image.substr(0, scan + 40) + "\xff\xd9")).get()));
  const std::vector<std::string> calls = NotingTempFileSys::calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "open 7");
  EXPECT_EQ(std::vector(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"close", "remove"}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open 1"), 0);
}

TEST(JpegConversion, RaisesOnDamagedScanData) {
  const std::string source = Picture(64, 64, 3);
  const auto converted = [](std::string_view data) {
    return test::ReadInPieces(*StmPtr(KSStmReencodeJPEG(OpenMemoryReader(AsBytes(data)).get())))
        .data;
  };
  for (const Process process : {Process::kBaseline, Process::kProgressive}) {
    const std::string image = Encoded({64, 64, 3, 0.1f, 1, {2, 1, 1}, {2, 1, 1}, process}, source);
    const size_t scan = image.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    const size_t data =
        scan + 2 +
        (static_cast<uint8_t>(image[scan + 2]) << 8 | static_cast<uint8_t>(image[scan + 3]));
    const size_t data_end = image.find('\xff', data);
    ASSERT_NE(data_end, std::string::npos);
    EXPECT_NE(converted(image), "");
    // No scan data, and the first third of it, each followed by the end of the image.
    for (const size_t kept : {size_t{0}, (data_end - data) / 3}) {
      EXPECT_RAISES(kErrFileIO, converted(image.substr(0, data + kept) + "\xff\xd9"))
          << static_cast<int>(process) << ' ' << kept;
    }
    if (process != Process::kBaseline) continue;
    std::string garbled = image;
    std::fill_n(garbled.begin() + static_cast<std::ptrdiff_t>(data + 10), 40, '\xfe');
    EXPECT_RAISES(kErrFileIO, converted(garbled));
  }
}

// The filter gives the rows decoded before the data ran short and then fails, whether the end of
// the image follows or not: drawing makes do with those rows.
TEST(JpegConversion, DataCutShortGivesTheRowsBeforeItAndFails) {
  const std::string source = Picture(64, 1024, 3);
  const std::string image = Encoded({64, 1024, 3, 0.5f, 1, {2, 1, 1}, {2, 1, 1}}, source);
  const std::string whole = OurPixels(image);
  const size_t eoi = image.rfind("\xff\xd9");
  ASSERT_NE(eoi, std::string::npos);
  for (const std::string_view end : {"\xff\xd9", ""}) {
    const std::string cut = image.substr(0, eoi * 2 / 3) + std::string(end);
    const test::Decoded decoded =
        test::ReadInPieces(*DCTDecodeStmOpen(OpenMemoryReader(AsBytes(cut))));
    EXPECT_NE(decoded.error, kNoError);
    EXPECT_GT(decoded.data.size(), source.size() / 4);
    EXPECT_LT(decoded.data.size(), source.size());
    EXPECT_TRUE(decoded.data == whole.substr(0, decoded.data.size()));
  }
}

// A restart marker of another number than the one due tells of intervals lost with their markers,
// which leave part of the picture unknown.
TEST(JpegConversion, RefusesIntervalsLostBeforeARestartMarker) {
  const auto converted = [](const Data& data) {
    return test::ReadInPieces(*StmPtr(KSStmReencodeJPEG(OpenMemoryReader(data).get()))).data;
  };
  const Data image = Photograph(64, 48, "-rgb -restart 1");
  const auto renumbered = [&](int number) {
    Data bytes = image;
    for (size_t at = 2; at + 1 < bytes.size(); ++at) {
      if (bytes[at] == kMarkerPrefix && bytes[at + 1] == kRst0) {
        bytes[at + 1] = static_cast<uint8_t>(kRst0 + number);
        break;
      }
    }
    return bytes;
  };
  EXPECT_FALSE(converted(renumbered(0)).empty());
  for (const int number : {1, 2, 3, 7}) {
    SCOPED_TRACE(number);
    EXPECT_RAISES(kErrFileIO, converted(renumbered(number)));
  }
}

TEST(JpegScaling, IsCloseToAveragingAFullDecode) {
  std::string picture = Picture(200, 120, 3);
  // A blank margin gives the same rows again, which are reduced once.
  std::fill_n(picture.begin(), 200 * 3 * 40, '\xff');
  const std::string image = Encoded({200, 120, 3, 0.1f}, picture);
  const std::string full = OurPixels(image);
  for (const auto& [across, down] : {std::pair<uint16_t, uint16_t>{4, 3}, {1, 2}, {5, 1}}) {
    DCTDecodeInfo info;
    const StmPtr scaled =
        JPEGScaledDecodeStmOpen(OpenMemoryReader(AsBytes(image)), {across, down}, info);
    std::vector<int> sums(info.width * info.height * 3);
    for (size_t i = 0; i < full.size(); ++i)
      sums[(i / 600 / down * info.width + i % 600 / 3 / across) * 3 + i % 3] += uint8_t(full[i]);
    std::string averages;
    for (const int sum : sums) averages += static_cast<char>(sum / (across * down));
    EXPECT_LT(MeanDifference(test::ReadInPieces(*scaled).data, averages), 1.5);
  }
}

// With the vector kernels, a reduction by 3.5 across is filtered as one by 4.
TEST(JpegScaling, FiltersAcrossByTheSnappedRatio) {
  const std::string image = Encoded({200, 8, 1, 0.1f}, Picture(200, 8, 1));
  const std::string full = OurPixels(image);
  DCTDecodeInfo info;
  const StmPtr scaled = JPEGScaledDecodeStmOpen(OpenMemoryReader(AsBytes(image)),
                                                {.horizontal_divisor = 0, .width = 57}, info);
  ASSERT_EQ(info.width, 57);
  std::string expected(57 * 8, '\0');
  for (size_t y = 0; y < 8; ++y) {
    for (size_t x = 0; x < 57; ++x) {
      const Taps taps(x, 57, 200, 4);
      taps.ApplyToPixel<1>(reinterpret_cast<const uint8_t*>(&full[y * 200 + taps.first]),
                           reinterpret_cast<uint8_t*>(&expected[y * 57 + x]));
    }
  }
  EXPECT_EQ(test::ReadInPieces(*scaled).data, expected);
}

// Nothing to reduce is the caller's mistake, also when the size asked for is the image's or more.
TEST(JpegScaling, RefusesToReduceNeitherDirection) {
  const std::string image = Encoded({40, 30, 1}, Picture(40, 30, 1));
  for (const JPEGScaleOptions scale :
       {JPEGScaleOptions{1, 1}, {0, 0, 40, 30}, {0, 1, 90, 0}, {1, 0, 0, 30}}) {
    SCOPED_TRACE(testing::Message() << scale.horizontal_divisor << " " << scale.width);
    DCTDecodeInfo info;
    EXPECT_RAISES(kErrJpegCodec,
                  JPEGScaledDecodeStmOpen(OpenMemoryReader(AsBytes(image)), scale, info));
  }
}

// A direction that keeps its size is not filtered: only the other one is reduced.
TEST(JpegScaling, FiltersOnlyTheDirectionThatIsReduced) {
  constexpr size_t kSide = 64;
  const std::string image = Encoded({kSide, kSide, 1, 0.1f}, Picture(kSide, kSide, 1, 60));
  const std::string full = OurPixels(image);
  const auto sample = [&](size_t x, size_t y) { return uint8_t(full[y * kSide + x]); };
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "across");
    DCTDecodeInfo info;
    const StmPtr scaled = JPEGScaledDecodeStmOpen(
        OpenMemoryReader(AsBytes(image)),
        {static_cast<uint16_t>(down ? 1 : 2), static_cast<uint16_t>(down ? 2 : 1)}, info);
    ASSERT_EQ(info.width * info.height, kSide * kSide / 2);
    std::string expected;
    for (size_t y = 0; y < info.height; ++y) {
      for (size_t x = 0; x < info.width; ++x) {
        const Taps taps = down ? Taps(y, kSide / 2, kSide, 2) : Taps(x, kSide / 2, kSide, 2);
        int32_t sum = Taps::kHalf;
        for (size_t k = 0; k < taps.weights.size(); ++k)
          sum += taps.weights[k] * (down ? sample(x, taps.first + k) : sample(taps.first + k, y));
        expected += static_cast<char>(Taps::Sample(sum));
      }
    }
    EXPECT_EQ(MeanDifference(test::ReadInPieces(*scaled).data, expected), 0);
  }
}

// Reduced thousands of times, each sample weighs next to nothing; the grey must stay as it is.
TEST(JpegScaling, KeepsTheLevelOfAVeryWideReduction) {
  const std::string image = Encoded({20000, 8, 1}, std::string(20000 * 8, '\x80'));
  DCTDecodeInfo info;
  const StmPtr scaled = JPEGScaledDecodeStmOpen(OpenMemoryReader(AsBytes(image)),
                                                {.horizontal_divisor = 0, .width = 1}, info);
  ASSERT_EQ(info.width, 1);
  const std::string pixels = test::ReadInPieces(*scaled).data;
  ASSERT_FALSE(pixels.empty());
  for (const char sample : pixels) EXPECT_NEAR(uint8_t(sample), 128, 2);
}

}  // namespace
}  // namespace zolf::jpeg
