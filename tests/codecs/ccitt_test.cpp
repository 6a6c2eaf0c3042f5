/*
 * Checks fax encoding and decoding against libtiff, against each other and against bit strings
 * written by hand. Decoder and Encoder turn parameters into openers, which EncodeWith and
 * DecodeWith run over data. Page draws an image, and Tiff wraps a strip in a file so that the
 * tiffcp tool can convert it. The later tests cover damaged rows, uncompressed mode, random damage
 * and a stream closed in the middle of a row.
 */
#include "codecs/ccitt/ccitt.h"

#include "filter_tools.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {
namespace {

using namespace std::string_literals;

// The parameters are captured by value, so a test may change its own copy afterwards, and one
// opener can be used for several streams.
FilterOpener Decoder(const CcittParams& params) {
  return [=](StmPtr source) { return CCITTFaxDecodeStmOpen(std::move(source), params); };
}

FilterOpener Encoder(const CcittParams& params) {
  return [=](StmPtr sink) { return CCITTFaxEncodeStmOpen(std::move(sink), params); };
}

// Runs of every code's length in both colours, then rows that resemble the ones above them.
std::string Page(int columns, int rows) {
  std::minstd_rand random(3);
  const size_t row_bytes = (columns + 7) / 8;
  std::string page(row_bytes * rows, '\0');
  std::vector<int> edges;
  for (int y = 0; y < rows; ++y) {
    // Runs go from 0 to 63 one by one, then up in steps of 64 with a small remainder: row 64 has
    // 65 and row 109 has 46 * 64 + 4 = 2948.
    const int run = y < 64 ? y : (y - 63) * 64 + y % 7;
    // These rows hold a run of 0 bits, an equal run of 1 bits, a single 0, and 1 bits to the end.
    // The longest needs 2 * 2948 + 1 columns, so narrower pages cut the runs off.
    if (y < 110) edges = {run, 2 * run, 2 * run + 1};
    // From row 110 on, each edge moves by at most four columns from the row above. Edges may cross
    // or leave the page, since the count below needs neither order nor range.
    for (int& edge : edges) edge += y < 110 ? 0 : static_cast<int>(random() % 9) - 4;
    if (y >= 110) edges.push_back(static_cast<int>(random() % columns));
    // Two edges are dropped at every fifth row, so some runs of the row above end without a match.
    // At least two edges are left each time.
    if (y % 5 == 0 && y >= 110) edges.erase(edges.begin(), edges.begin() + 2);
    for (int x = 0; x < columns; ++x) {
      const auto before =
          std::count_if(edges.begin(), edges.end(), [&](int at) { return at <= x; });
      // An odd number of edges up to x makes the pixel 1. The high bit is the leftmost pixel, and
      // unused bits at the end of a row stay 0.
      page[y * row_bytes + x / 8] |= static_cast<char>(before % 2 << (7 - x % 8));
    }
  }
  return page;
}

// Spaces only separate the codes for the reader, and the last byte is filled up with zero bits.
std::string FromBits(std::string bits) {
  std::erase(bits, ' ');
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    bytes[i / 8] |= static_cast<char>((bits[i] - '0') << (7 - i % 8));
  return bytes;
}

// A little-endian TIFF file of one strip, in which 1 is black.
std::string Tiff(int columns, int rows, int compression, int fax_options,
                 const std::string& strip) {
  // This copies the first bytes of the value as they lie in memory, which gives little-endian
  // output only on a little-endian machine.
  const auto put = [](uint32_t value, int size) {
    return std::string(reinterpret_cast<const char*>(&value), size);
  };
  // A TIFF directory must list its tags in ascending order. Tag 292 comes last and applies to
  // compression 3 alone, so the count can leave it out for the others.
  const std::pair<int, size_t> tags[] = {
      {256, columns}, {257, rows}, {259, compression},  {262, 0},
      {273, 8},       {278, rows}, {279, strip.size()}, {292, fax_options}};
  // The directory has to start at an even offset, so a strip of odd length gets one more byte,
  // which tag 279 does not count.
  const std::string data = strip + std::string(strip.size() % 2, '\0');
  const size_t count = std::size(tags) - (compression == 3 ? 0 : 1);
  std::string file = "II*\0"s + put(8 + data.size(), 4) + data + put(count, 2);
  for (size_t i = 0; i < count; ++i)
    file += put(tags[i].first, 2) + put(4, 2) + put(1, 4) + put(tags[i].second, 4);
  return file + put(0, 4);
}

// The strip of the file that tiffcp makes, which it puts between the header and the directory.
std::string ConvertedByLibtiff(const std::string& tiff, const std::string& compression) {
  const TempFolder folder;
  WriteFile(folder / "in.tif", tiff);
  // The row count of 9999 is more than the image has, which keeps it in a single strip.
  EXPECT_EQ(RunCommand("cd " + folder.path() + " && tiffcp -L -r 9999 -c " + compression +
                       " in.tif out.tif")
                .status,
            0);
  const std::string file = ReadFile(folder / "out.tif");
  // If the output is shorter than a header, the offset stays 8 and the result is empty, so the
  // comparison fails without reading out of bounds.
  uint32_t directory = 8;
  if (file.size() >= 8) std::memcpy(&directory, &file[4], 4);
  return file.substr(std::min<size_t>(8, file.size()), directory - 8);
}

TEST(Ccitt, AgreesWithLibtiffBothWays) {
  constexpr int kColumns = 6003;
  constexpr int kRows = 200;
  const std::string page = Page(kColumns, kRows);
  const struct {
    const char* name;
    int compression, options, k;
  } codings[] = {{"g4", 4, 0, -1}, {"g3:1d", 3, 0, 0}, {"g3:2d", 3, 1, 4}, {"g3:2d:fill", 3, 5, 2}};
  // Each coding is tested in both directions: libtiff's strip is decoded here, and the strip
  // encoded here is unpacked by libtiff.
  for (const auto& [name, compression, options, k] : codings) {
    SCOPED_TRACE(name);
    const CcittParams params = {.k = k,
                                .columns = kColumns,
                                .rows = kRows,
                                .encoded_byte_align = options > 3,
                                .end_of_block = k < 0,
                                .end_of_line = k >= 0,
                                .black_is_1 = true};
    const std::string theirs = ConvertedByLibtiff(Tiff(kColumns, kRows, 1, 0, page), name);
    EXPECT_EQ(DecodeWith(Decoder(params), theirs), Decoded{page});
    const std::string ours = EncodeWith(Encoder(params), page);
    // Comparing inside EXPECT_TRUE keeps the 150,200 bytes of a page out of the failure message.
    EXPECT_TRUE(ConvertedByLibtiff(Tiff(kColumns, kRows, compression, options, ours), "none") ==
                page);
  }
}

TEST(Ccitt, RoundTripsWithEveryChoiceAndStopsAfterItsData) {
  // A width of 8 fills its byte exactly, while 1, 61 and 300 leave 7, 3 and 4 bits unused at the
  // end of a row.
  for (const int columns : {1, 8, 61, 300}) {
    const std::string page = Page(columns, 150);
    for (const int k : {-1, 0, 1, 4}) {
      for (int flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE(testing::Message() << columns << " " << k << " " << flags);
        const CcittParams params = {
            k, columns, 150, !!(flags & 1), !!(flags & 2), !!(flags & 4), !!(flags & 8)};
        const std::string encoded = EncodeWith(Encoder(params), page, 7);
        ASSERT_EQ(DecodeWith(Decoder(params), encoded), Decoded{page});

        // Three bytes follow the data. The decoder reads through a share of the source, so what it
        // has not consumed can be read from the source afterwards.
        const StmPtr source = MakeStream<TrickleSource>(encoded + " EI", 3);
        Bytes image(page.size());
        Decoder(params)(source.Share())->Read(image);
        // Fill bits for an end-of-line code that never comes may take a byte of their own.
        const std::string rest = ReadInPieces(*source).data;
        EXPECT_TRUE(rest == " EI" || (flags % 8 == 5 && rest == "\0 EI"s));
      }
    }
  }
}

TEST(Ccitt, DamagedRows) {
  const std::string eol = "000000000001 ";
  const std::string good = eol + "1011 011 ";  // four white, four black
  const std::string bad = eol + "10100 ";      // nine white
  const std::string data = FromBits(good + bad + bad + good + bad + good);
  CcittParams params = {.columns = 8, .end_of_block = false, .end_of_line = true};
  // Nine white pixels do not fit in eight columns. With no row count, the first damaged row just
  // ends the image; with six rows expected, it is an error.
  EXPECT_EQ(DecodeWith(Decoder(params), data), Decoded{"\xF0"});
  params.rows = 6;
  EXPECT_EQ(DecodeWith(Decoder(params), data), (Decoded{"\xF0", kErrFileIO}));
  params.damaged_rows_before_error = 2;
  // The first damaged row repeats the row above and the second, right after it, comes out white.
  // The third exceeds the limit of two although a good row lies between, so the damage is counted
  // over the whole image.
  EXPECT_EQ(DecodeWith(Decoder(params), data), (Decoded{"\xF0\xF0\xFF\xF0", kErrFileIO}));

  std::string empty_runs;
  // A white and a black run of length zero follow each other 100 times without moving along the
  // row. The row is refused even though a white run of eight then completes it.
  for (int i = 0; i < 100; ++i) empty_runs += "00110101 0000110111 ";
  EXPECT_EQ(DecodeWith(Decoder({.columns = 8, .rows = 1}), FromBits(empty_runs + "10011")),
            (Decoded{"", kErrFileIO}));
}

TEST(Ccitt, UncompressedModeOnlyWhenAllowed) {
  // The pixels 1, 01 and 001, then an exit before a white run of two.
  const std::string data = FromBits("000000001111 1 01 001 00000010 0111");
  CcittParams params = {.columns = 8, .rows = 1, .end_of_block = false, .black_is_1 = true};
  EXPECT_EQ(DecodeWith(Decoder(params), data), (Decoded{"", kErrFileIO}));
  params.uncompressed = true;
  // The pixels 101001 and the two white ones give 10100100, which is A4.
  EXPECT_EQ(DecodeWith(Decoder(params), data), Decoded{"\xA4"});
}

TEST(Ccitt, NoiseNeverGivesPartOfARow) {
  std::minstd_rand random(1);
  for (int round = 0; round < 600; ++round) {
    const CcittParams params = {.k = round % 3 - 1,
                                .columns = 37,
                                .rows = 20,
                                .end_of_line = round % 2 == 0,
                                .uncompressed = true,
                                .damaged_rows_before_error = 99};
    std::string data = EncodeWith(Encoder(params), Page(37, 20));
    for (int i = 0; i < 4; ++i) data[random() % data.size()] = static_cast<char>(random());
    // A row of 37 columns takes five bytes. Whether decoding ends in an error is left open; only
    // whole rows may come out.
    EXPECT_EQ(DecodeWith(Decoder(params), data).data.size() % 5, 0u);
  }
}

TEST(Ccitt, HalfARowFailsTheClose) {
  StmPtr encoder = CCITTFaxEncodeStmOpen(StmPtr(KSCountStmNew()), {.columns = 16});
  // A row of 16 columns is two bytes, so three bytes are a row and a half, and the missing half is
  // reported on closing.
  encoder->Write("abc");
  EXPECT_EQ(encoder.Close(), kErrFileWrite);
  EXPECT_FALSE(CCITTFaxDecodeStmOpen(OpenMemoryReader({}), {.columns = 0}));
}

}  // namespace
}  // namespace zolf::test
