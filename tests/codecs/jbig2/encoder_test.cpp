#include "codecs/jbig2/encoder.h"

#include <gtest/gtest.h>

#include "codecs/jbig2/entries.h"
#include "codecs/jbig2/samples.h"
#include "runtime/memory.h"
#include "support/library.h"

namespace zolf::jbig2 {
namespace {

Data Encode(const Data& image, const JBIG2EncodeParams& params) {
  const Bytes coded = JBIG2EncodeImage(image, params).value();
  return Data(coded.begin(), coded.end());
}

Data Take(uint8_t* buffer, const uint32_t& length) {
  const Data bytes(buffer, buffer + length);
  KSfree(buffer);
  return bytes;
}

uint32_t SizeOf(const Data& data) { return static_cast<uint32_t>(data.size()); }

TEST(Jbig2EncoderTest, WritesExactlyTheseBytes) {
  const struct {
    uint32_t width, height;
    Data image, coded;
  } kCases[] = {
      {16, 2, {0, 0, 0, 0}, {0x9f, 0xff, 0xac}},
      {0, 0, {}, {0xff, 0x7f, 0xff, 0xac}},
      {8, 1, {0x00}, {0x7f, 0xff, 0xac}},
      {8, 1, {0xff}, {0xff, 0x7f, 0xff, 0xac}},
      {8, 2, {0xaa, 0x55}, {0xba, 0x03, 0xff, 0xac}},
      {16, 2, {0xf0, 0x0f, 0x0f, 0xf0}, {0xfc, 0x08, 0xd9, 0xb2, 0xff, 0xac}},
  };
  for (const auto& test : kCases) {
    const Data region = Join({RegionInformation(test.width, test.height, 0, 0, 2),
                              {0, 3, 0xff, 0xfd, 0xff, 2, 0xfe, 0xfe, 0xfe},
                              test.coded});
    EXPECT_EQ(Encode(test.image, {test.width, test.height, true}),
              Join({PageSegment(test.width, test.height), MakeSegment(1, 38, {}, region)}));
  }
  // The bits beyond the width do not keep a page from being blank.
  EXPECT_EQ(Encode({0x80, 0xff}, {.width = 1, .height = 2, .omit_blank = true}), PageSegment(1, 2));
  // A file: its header, then the end of the page takes the number that the region would have.
  EXPECT_EQ(
      Encode(
          {0, 0},
          {.width = 9, .height = 1, .black_is_1 = true, .stand_alone = true, .omit_blank = true}),
      Join({{0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a, 0x03},
            PageSegment(9, 1),
            MakeSegment(1, 49, {}, {})}));
}

TEST(Jbig2EncoderTest, ImagesComeBackExactFromJbig2decAndFromUs) {
  for (const uint32_t width : {1u, 31u, 64u, 65u, 700u}) {
    const Picture picture = Noise(width, 60, width);
    const Data rows = PackedRows(picture);
    const Data file =
        Encode(rows, {.width = width, .height = 60, .black_is_1 = true, .stand_alone = true});
    const Data pbm = Filtered("jbig2dec -q -t pbm -o /dev/stdout /dev/stdin", file);
    ASSERT_GT(pbm.size(), rows.size());
    EXPECT_EQ(PictureOf(ByteSpan(pbm).last(rows.size()), width, true), picture);

    uint32_t length = 0, got_width = 0, got_height = 0;
    const Data coded = Take(
        JBIG2EncodeBuffer(rows.data(), SizeOf(rows), width, 60, 0, false, false, &length), length);
    const Data back = Take(JBIG2DecodeToBuffer(nullptr, 0, coded.data(), SizeOf(coded), &got_width,
                                               &got_height, &length),
                           length);
    EXPECT_EQ(PictureOf(back, got_width, true), picture);
  }
}

TEST(Jbig2EncoderTest, RefusesImagesThatAreShorterThanTheirSize) {
  const uint8_t image[5] = {};
  uint32_t length = 1;
  EXPECT_EQ(JBIG2EncodeBuffer(image, 5, 10, 3, 0, true, false, &length), nullptr);
  EXPECT_EQ(JBIG2EncodeBuffer(image, 5, 1 << 19, 1 << 16, 0, true, false, &length),
            nullptr);  // 2^32 bytes
  EXPECT_EQ(length, 0u);
}

TEST(Jbig2EncoderTest, FilesAreJoinedAndTakenApart) {
  const Data globals = MakeSegment(7, 62, {}, {1, 2, 3}, 0);
  const Data page = Encode({0xaa}, {8, 1});
  uint32_t first = 0, length = 0;
  EXPECT_EQ(Take(JBIG2MakeFile(nullptr, 9, page.data(), SizeOf(page), &length), length).size(),
            13 + page.size());
  Data file = Take(
      JBIG2MakeFile(globals.data(), SizeOf(globals), page.data(), SizeOf(page), &length), length);
  file = Join({file, MakeSegment(8, 51, {}, {}, 0)});
  EXPECT_EQ(JBIG2FindGlobals(file.data(), SizeOf(file), &first, &length), kJBIG2Found);
  EXPECT_EQ(std::pair(first, length), std::pair(13u, SizeOf(globals)));
  EXPECT_EQ(JBIG2FindPage(file.data(), SizeOf(file), 1, &first, &length), kJBIG2Found);
  EXPECT_EQ(std::pair(first, length), std::pair(13 + SizeOf(globals), SizeOf(page)));

  // The encoder's own files have no page count.
  const Data own = Encode({0xaa}, {.width = 8, .height = 1, .stand_alone = true});
  EXPECT_EQ(JBIG2FindPage(own.data(), SizeOf(own), 1, &first, &length), kJBIG2Found);
  EXPECT_EQ(std::pair(first, length), std::pair(9u, SizeOf(own) - 9));

  EXPECT_EQ(JBIG2FindPage(file.data(), SizeOf(file), 2, &first, &length), kJBIG2NotFound);
  EXPECT_EQ(JBIG2FindGlobals(file.data(), 20, &first, &length), kJBIG2NotFound);
  EXPECT_EQ(JBIG2FindGlobals(file.data(), 7, &first, &length), kJBIG2NotAFile);
  EXPECT_EQ(JBIG2FindGlobals(nullptr, 0, &first, &length), kJBIG2NoFile);

  // A cut segment: the search for its own page fails, the search for a later one raises.
  Data cut = Join({file, MakeSegment(9, 62, {}, {1, 2, 3, 4}, 1)});
  cut.resize(cut.size() - 2);
  EXPECT_EQ(JBIG2FindPage(cut.data(), SizeOf(cut), 1, &first, &length), kJBIG2Found);
  EXPECT_EQ(length, SizeOf(page));
  Data cut_page_one =
      Join({Take(JBIG2MakeFile(nullptr, 0, page.data(), SizeOf(page), &length), length),
            MakeSegment(9, 62, {}, {1, 2, 3, 4}, 1)});
  cut_page_one.resize(cut_page_one.size() - 2);
  EXPECT_EQ(JBIG2FindPage(cut_page_one.data(), SizeOf(cut_page_one), 1, &first, &length),
            kJBIG2NotFound);
  EXPECT_RAISES(kErrJBIG2EndOfData,
                JBIG2FindPage(cut_page_one.data(), SizeOf(cut_page_one), 2, &first, &length));

  // A segment header that the end cuts short: where the part that is there names another page,
  // the page ends before it; where it names the page, or stops before naming any, the search has
  // passed the end.
  const Data one_page = Take(JBIG2MakeFile(nullptr, 0, page.data(), SizeOf(page), &length), length);
  const struct {
    Data next;
    size_t kept;
    int32_t status;
    uint32_t length;
  } kCutHeaders[] = {
      {MakeSegment(9, 51, {}, {}, 0), 9, kJBIG2Found, SizeOf(page)},
      {MakeSegment(9, 62, {}, {1, 2, 3, 4}, 1), 8, kJBIG2PastTheEnd, 0},
      {MakeSegment(9, 51, {}, {}, 0), 5, kJBIG2PastTheEnd, 0},
  };
  for (const auto& test : kCutHeaders) {
    const Data cut_header =
        Join({one_page, Data(test.next.begin(), test.next.begin() + test.kept)});
    EXPECT_EQ(JBIG2FindPage(cut_header.data(), SizeOf(cut_header), 1, &first, &length), test.status)
        << test.kept;
    EXPECT_EQ(std::pair(first, length), std::pair(13u, test.length)) << test.kept;
  }
}

}  // namespace
}  // namespace zolf::jbig2
