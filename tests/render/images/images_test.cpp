// Image XObjects and inline images of every depth, mask and codec.

#include "codecs/flate/flate.h"
#include "codecs/jbig2/filters.h"
#include "codecs/jpeg/decode_filter.h"
#include "codecs/jpx/filters.h"
#include "codecs/lzw/lzw.h"
#include "io/files/path_name.h"
#include "io/streams/memory_streams.h"
#include "render/images/image_cache.h"
#include "render/images/image_resource.h"
#include "render/images/jpx_source.h"
#include "render/images/opi_proxy.h"
#include "render/resources/resource_fixture.h"
#include "support/jpx_files.h"
#include "zolf/content_stream.h"
#include "zolf/save.h"

namespace zolf::test {
namespace {

// Scales the unit square that an image fills up to the 100 by 100 page. The trailing space lets an
// operator follow directly.
const std::string kWholePage = "100 0 0 100 0 0 cm ";
// Ends just before the depth, so a test appends the number and further entries to it, as in kGray
// + "8/Mask[60 130]".
const std::string kGray = "/ColorSpace/DeviceGray/BitsPerComponent ";
const std::string kRgb = "/ColorSpace/DeviceRGB/BitsPerComponent ";

// Draws an image over the whole page and reads back the middle of its four quarters. A colour is
// three digits for red, green and blue, each from 0 to 4 in quarters of full strength: sample 40
// reads 1, 80 reads 2, C0 reads 3. Bare page is white, 444, so what an image leaves unpainted
// shows as that.
class Images : public ResourceTest {
 protected:
  // Leaves out colour space and depth, because JPEG 2000 images and stencils are tested without
  // them.
  static std::string Square(int side) {
    return "/Subtype/Image/Width " + std::to_string(side) + "/Height " + std::to_string(side);
  }
  // The image is two by two, so the digits hold two rows, and each row starts on a new byte. The
  // spaces in them only set rows or samples apart for the reader.
  static std::string Image(const std::string& entries, const std::string& digits) {
    return HexStream(Square(2) + entries, digits);
  }

  // In the order of the samples of an image of two by two.
  std::string Quarters() { return ColorsAt({{25, 75}, {75, 75}, {25, 25}, {75, 25}}); }

  // The image is object 1. A stencil is green.
  std::string Show(const std::string& image, std::vector<std::string> others = {}) {
    // The image goes in front so that it becomes object 1, which the resources name. The first of
    // the others is then object 2 and the next object 3, and image entries such as /SMask 2 0 R
    // count on that.
    others.insert(others.begin(), image);
    EXPECT_EQ(Draw(kWholePage + "0 1 0 rg /I Do", "/XObject<</I 1 0 R>>", others), kNoError);
    // An image that is meant to be reported cannot go through here. Short data can, since it is
    // logged and not reported.
    EXPECT_EQ(reports, Codes{});
    return Quarters();
  }

  // The small square after Q proves that parsing resumed right behind EI, and its black proves
  // that Q took back the green fill and the scaling. It ends at 9, clear of the sampled point at
  // 25, 25. Reports are left for the caller to check.
  std::string ShowInline(const std::string& image) {
    EXPECT_EQ(Draw("q " + kWholePage + "0 1 0 rg BI " + image + " EI Q 0 0 9 9 re f"), kNoError);
    EXPECT_EQ(ColorsAt({{5, 5}}), "000") << "what follows " << image;
    return Quarters();
  }
};

// A square whose quarters have the four pixels.
std::string Enlarged(const std::string& pixels, int side) {
  // The string always holds four pixels, so a quarter of its length is the bytes of one pixel: 3
  // for 8-bit RGB, 2 for 16-bit gray.
  const size_t size = pixels.size() / 4;
  std::string samples;
  for (int y = 0; y < side; ++y) {
    // Integer division picks the quarter. With a side of 32, x 20 and y 5 give 0 * 2 + 1, the
    // second pixel; x 20 and y 16 give 1 * 2 + 1, the fourth.
    for (int x = 0; x < side; ++x)
      samples += pixels.substr((2 * y / side * 2 + 2 * x / side) * size, size);
  }
  return samples;
}

// Red, green, blue and black. The length is given because the text holds zero bytes, at which a
// plain literal would be cut off.
const std::string kFourColors("\xFF\0\0\0\xFF\0\0\0\xFF\0\0\0", 12);

// One component is labelled gray and any other count sRGB. A test that needs a label at odds with
// its components calls LosslessJpx itself.
std::string EncodeJpx(const std::string& samples, uint32_t side, uint32_t colors, uint32_t bits) {
  const uint32_t space = colors == 1 ? jpx::kGreyscale : jpx::kSRgb;
  const std::string file = LosslessJpx(side, side, colors, bits, space, samples);
  EXPECT_FALSE(file.empty());
  return file;
}

// Needs the cjpeg tool on the path. The samples are 8-bit RGB, as the binary PPM header says, and
// the options go to the tool unchanged. The result is read before the folder goes out of scope.
std::string EncodeJpeg(const std::string& samples, int side, const std::string& options = "") {
  const TempFolder folder;
  const std::string size = std::to_string(side);
  WriteFile(folder / "in.ppm", "P6 " + size + " " + size + " 255\n" + samples);
  EXPECT_EQ(
      RunCommand("cjpeg " + options + " -outfile " + folder / "out.jpg" + " " + folder / "in.ppm")
          .status,
      0);
  return ReadFile(folder / "out.jpg");
}

// At 1 bit, 40 starts with the bits 01 and the other six are padding. At 2 bits, B0 holds 2 and 3,
// so 2 of 3 reads as digit 3. In 1-bit RGB, 88 is 100 010 and two bits of padding: red, then
// green. The third number of the Decode array is ignored, and the palette index 3, past the last
// entry 2, is drawn as entry 2.
TEST_F(Images, EveryDepthIsUnpackedWithItsRowPadding) {
  EXPECT_EQ(Show(Image(kGray + "1", "40 80")), "000 444 444 000");
  EXPECT_EQ(Show(Image(kGray + "2", "10 B0")), "000 111 333 444");
  EXPECT_EQ(Show(Image(kGray + "4", "04 8F")), "000 111 222 444");
  EXPECT_EQ(Show(Image(kGray + "8/Decode[1 0 7]", "0040 80FF")), "444 333 222 000");
  EXPECT_EQ(Show(Image(kGray + "16", "00FF4000 8000FF00")), "000 111 222 444");
  EXPECT_EQ(Show(Image(kRgb + "1", "88 20")), "400 040 004 000");
  EXPECT_EQ(Show(Image("/ColorSpace[/Indexed/DeviceRGB 2<FF000000FF000000FF>]/BitsPerComponent 2",
                       "10 B0")),
            "400 040 004 004");
}

// The space has two components, a count that no device space has. The function only pushes a zero
// behind its two inputs, so A becomes red, B becomes green and blue stays 0: 8000 8000 is drawn as
// 220.
TEST_F(Images, SixteenBitsNeedNoProfileForTheirComponents) {
  const std::string tint = Stream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{0}");
  EXPECT_EQ(Show(Image("/ColorSpace[/DeviceN[/A/B]/DeviceRGB 2 0 R]/BitsPerComponent 16",
                       "FFFF0000 0000FFFF 80008000 00000000"),
                 {tint}),
            "400 040 220 000");
}

TEST_F(Images, EveryKindOfMaskLetsThePageThrough) {
  // A 0 bit paints and a 1 bit lets the page through: 40 80 paints the first and last quarters.
  // The red string is four pixels of full red.
  const std::string stencil = Image("/ImageMask true", "40 80"), red = "FF0000FF0000FF0000FF0000";
  EXPECT_EQ(Show(stencil), "040 444 444 040");
  EXPECT_EQ(Show(Image("/ImageMask true/Decode[1 0]", "40 80")), "444 040 040 444");
  // Image and mask need not agree in size: one red pixel is cut out by a mask of two by two.
  EXPECT_EQ(Show(HexStream(Square(1) + kRgb + "8/Mask 2 0 R", "FF0000"), {stencil}),
            "400 444 444 400");
  // Both ends of a key range count. 40 is 64 and 80 is 128, so both fall within 60 to 130 and
  // vanish, while 00 and C0 are drawn. The next line shows that pairs beyond the image's one
  // component are ignored.
  EXPECT_EQ(Show(Image(kGray + "8/Mask[60 130]", "0040 80C0")), "000 444 444 333");
  EXPECT_EQ(Show(Image(kGray + "8/Mask[60 130 0 0 0 0]", "0040 80C0")), "000 444 444 333");
  // The key is compared at the full 16 bits: 4000 is 16384 and vanishes, while 4001 is drawn
  // although its high byte is the same.
  EXPECT_EQ(Show(Image(kGray + "16/Mask[16384 16384]", "00004000 40018000")), "000 444 111 222");

  // Opacities of full, half, none and full. The image names a stencil as well, which would hide
  // the second quarter entirely; the 422 there shows that the soft mask wins.
  const std::string soft = Image(kGray + "8", "FF80 00FF");
  EXPECT_EQ(Show(Image(kRgb + "8/SMask 2 0 R/Mask 3 0 R", red), {soft, stencil}),
            "400 422 444 400");
  // With a Matte the colours are already multiplied by their opacity. The second pixel is red 80
  // under mask 8 of 15, so the division gives back nearly full red, and red over white at about
  // half opacity reads 422. Without the division, red would be weaker.
  EXPECT_EQ(Show(Image(kRgb + "8/SMask 2 0 R", "FF0000 800000 000000 FF0000"),
                 {Image(kGray + "4/Matte[0 0 0]", "F8 0F")}),
            "400 422 444 400");
}

// Colours and mask come from one reading, so where the mask's data end, so do the colours'.
TEST_F(Images, PremultipliedColoursAreReadBesideTheirMask) {
  // Six bytes make one pixel, three components of 16 bits, so a row has 12 bytes.
  const std::string colors = "FFFF00000000 808000000000 000000000000 FFFF00000000";
  EXPECT_EQ(
      Show(Image(kRgb + "16/SMask 2 0 R", colors), {Image(kGray + "8/Matte[0 0 0]", "FF88 00FF")}),
      "400 422 444 400");
  // The colours still have both rows, but the mask now has only the two bytes of its first.
  const CosValue stream =
      Load(Image(kRgb + "16/SMask 2 0 R", colors), {Image(kGray + "8/Matte[0 0 0]", "FF88")});
  const Ref<const vexel::Image> image = AcquireImageXObject(Scope(), stream, {}).image;
  ASSERT_TRUE(image && image->info().mask);
  // The request covers the whole image at its own size, so the rows come back unscaled.
  const vexel::ImageRequest whole = {{0, 0, 2, 2}, 2, 2};
  const Ref<vexel::ImageRows> color_rows = image->producer()->Open(whole),
                              mask_rows = image->info().mask->producer()->Open(whole);
  ASSERT_TRUE(color_rows && mask_rows);
  const uint8_t* row = color_rows->Row(0);
  ASSERT_TRUE(row);
  // The rows keep the stored 16 bits and the stored products: red is still 8080 and has not been
  // divided by its opacity of 88.
  EXPECT_EQ(std::string(row, row + 12), std::string("\xFF\xFF\0\0\0\0\x80\x80\0\0\0\0", 12));
  EXPECT_EQ(color_rows->Row(1), nullptr);
  row = mask_rows->Row(0);
  ASSERT_TRUE(row);
  EXPECT_EQ(std::string(row, row + 2), "\xFF\x88");
  EXPECT_EQ(mask_rows->Row(1), nullptr);
}

// Of a 16-bit sample beside one of 8 bits or fewer, the high byte is drawn.
TEST_F(Images, PremultipliedSamplesOfMixedDepthsAreDrawnAtEightBits) {
  // The expected values are bytes, since the digits of the other tests are too coarse to tell a
  // high byte from a rounded sample.
  struct Pair {
    std::string colors, mask;
    uint8_t red, green, blue;
  };
  const std::string kDeep = "10FF80FF00FF 10FF80FF00FF 10FF80FF00FF 10FF80FF00FF";
  // Colours are products, so a pixel is the sample plus white times what the mask leaves. Mask
  // 10FF counts as 10, or 16: red is 16 + 239 = 255 and the others are 239. Mask bit 1 is opaque
  // and leaves the high bytes 16, 128 and 0. Mask 8 of 15 is 136 of 255 and leaves 119, so 16, 128
  // and 0 become 135, 247 and 119.
  const std::vector<Pair> pairs = {
      {Image(kRgb + "8/SMask 2 0 R", "100000 100000 100000 100000"),
       Image(kGray + "16/Matte[0 0 0]", "10FF10FF 10FF10FF"), 255, 239, 239},
      {Image(kRgb + "16/SMask 2 0 R", kDeep), Image(kGray + "1/Matte[0 0 0]", "C0 C0"), 16, 128, 0},
      {Image(kRgb + "16/SMask 2 0 R", kDeep), Image(kGray + "4/Matte[0 0 0]", "88 88"), 135, 247,
       119},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(Draw(kWholePage + "/I Do", "/XObject<</I 1 0 R>>", {pair.colors, pair.mask}),
              kNoError);
    // The middle pixel: row 50, column 50, at 100 pixels a row and three bytes a pixel.
    const uint8_t* pixel = &Pixels()[(50 * 100 + 50) * 3];
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3),
              (std::vector<int>{pair.red, pair.green, pair.blue}))
        << pair.mask;
  }
}

TEST_F(Images, AKeyIsAppliedBeforeTheImageIsReduced) {
  std::string stripes;
  // The width is even, so the alternation makes upright stripes one pixel wide. Two columns fall
  // on each page pixel, one masked to white and one black, which average to 222. Were the image
  // reduced first, 80 and 00 would mix to 40, the key of 128 would miss it, and the page would
  // show 111.
  for (int i = 0; i < 200 * 200; ++i) stripes += "\x80\0"[i % 2];
  EXPECT_EQ(Show(Stream(Square(200) + kGray + "8/Mask[128 128]", stripes)), "222 222 222 222");
}

TEST_F(Images, JpegIsDrawnAtAnySize) {
  // One side is enlarged to the page and the other reduced tenfold. The quarters are flat, so the
  // loss in coding does not reach the sampled points.
  for (const int side : {32, 1000}) {
    const std::string jpeg = EncodeJpeg(Enlarged(kFourColors, side), side);
    EXPECT_EQ(Show(Stream(Square(side) + kRgb + "8/Filter/DCTDecode", jpeg)), "400 040 004 000");
  }
}

// An image drawn at a quarter of its size may be reduced as it is decoded, but only where the
// decoder can: other JPEG images are decoded whole and scaled as their samples would be.
TEST_F(Images, JpegsThatCannotBeReducedAreScaledAsTheirSamples) {
  std::string fine;
  // The three samples of a pixel are alike, at x * 7 + y * 13 cut to a byte: x 40 in the first row
  // gives 280, stored as 24. Such steep steps make a different way of scaling visible in the
  // pixels.
  for (int i = 0; i < 400 * 400 * 3; ++i)
    fine += static_cast<char>(i / 3 % 400 * 7 + i / 1200 * 13);
  // The deduced return type copies the pixels, so the first picture is still there to compare
  // after the second Draw.
  const auto drawn = [&](const std::string& image) {
    EXPECT_EQ(Draw(kWholePage + "/I Do", "/XObject<</I 1 0 R>>", {image}), kNoError);
    return Pixels();
  };
  for (const char* options : {"-progressive", "-sample 2x1"}) {
    const std::string jpeg = EncodeJpeg(fine, 400, options);
    Bytes samples;
    // Decodes the whole JPEG apart from drawing. These samples, drawn as a plain image, are the
    // reference, so the loss in coding is the same on both sides.
    DCTDecodeStmOpen(OpenMemoryReader(AsBytes(jpeg)))->ReadAll(samples);
    ASSERT_EQ(samples.size(), fine.size());
    EXPECT_TRUE(drawn(Stream(Square(400) + kRgb + "8/Filter/DCTDecode", jpeg)) ==
                drawn(Stream(Square(400) + kRgb + "8", std::string(AsChars(samples)))))
        << options;
  }
}

TEST_F(Images, JpegKeepsItsOwnSizeBehindAnotherFilter) {
  std::string runs;
  // A length byte of 0 announces one literal byte, so the JPEG passes through the run-length
  // filter unchanged at twice its length. The dictionary claims a side of 50 while the JPEG has
  // 32; rows taken as 50 pixels wide would shift the quarters.
  for (const char byte : EncodeJpeg(Enlarged(kFourColors, 32), 32)) runs += {'\0', byte};
  EXPECT_EQ(Show(Stream(Square(50) + kRgb + "8/Filter[/RunLengthDecode/DCTDecode]", runs)),
            "400 040 004 000");
}

TEST_F(Images, FaxAndRunLengthDataAreDecoded) {
  // Eight white and eight black pixels, and a second row like the first.
  EXPECT_EQ(Show(Stream("/Subtype/Image/Width 16/Height 2" + kGray +
                            "1/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns 16>>",
                        "\x33\x17")),
            "444 000 444 000");
  // A length byte of FF repeats the next byte 257 - 255 = 2 times, which is one row here, and 80
  // ends the data.
  EXPECT_EQ(Show(Stream(Square(2) + kGray + "8/Filter/RunLengthDecode", "\xFF\x40\xFF\xC0\x80")),
            "111 111 333 333");
}

TEST_F(Images, Jbig2FlateAndLzwDataAreDecoded) {
  // The encoder must be closed before the coded bytes are read, as what it still holds is written
  // then. The result is a copy, so the shared buffer can be emptied for the next codec.
  const auto encode = [](StmPtr encoder, const Bytes& coded, const std::string& samples) {
    encoder->Write(samples);
    EXPECT_EQ(encoder.Close(), kNoError);
    return std::string(AsChars(coded));
  };
  Bytes coded;
  // JBIG2 calls black 1; the image gets its samples with black as 0, like any other.
  const std::string jbig2 =
      encode(JBIG2EncodeStmOpen(OpenMemoryWriter(coded), {.width = 2, .height = 2}), coded,
             std::string("\x40\x80", 2));
  EXPECT_EQ(Show(Stream(Square(2) + kGray + "1/Filter/JBIG2Decode", jbig2)), "000 444 444 000");

  const std::string ramp("\0\x40\x80\xC0", 4);
  // The image's DecodeParms must repeat these columns. Every PNG-predicted row starts with a tag
  // byte, and another width would look for the tags in the wrong places.
  const PredictorParams png = {.predictor = 15, .columns = 2};
  coded = {};
  const std::string flate =
      encode(FlateEncodeStmOpen(OpenMemoryWriter(coded), {.prediction = png}), coded, ramp);
  EXPECT_EQ(
      Show(Stream(Square(2) + kGray + "8/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 2>>",
                  flate)),
      "000 111 222 333");
  coded = {};
  const std::string lzw = encode(LZWEncodeStmOpen(OpenMemoryWriter(coded)), coded, ramp);
  EXPECT_EQ(Show(Stream(Square(2) + kGray + "8/Filter[/LZWDecode]", lzw)), "000 111 222 333");
}

TEST_F(Images, ACancelInsideAnImageLeavesItsRestUnpainted) {
  // 1000 black rows of 600 bytes: the host is asked after the first 436 of them.
  const std::string image =
      Stream("/Subtype/Image/Width 600/Height 1000" + kGray + "8", std::string(600 * 1000, '\0'));
  MakePage(kWholePage + "/I Do", "/XObject<</I 1 0 R>>", {image});
  int asked = 0;
  // Says yes the first time it is asked. A cancel is no error: Draw still returns kNoError and the
  // summary carries the flag.
  params.should_cancel = [&] { return ++asked > 0; };
  EXPECT_EQ(Draw(), kNoError);
  EXPECT_TRUE(summary.cancelled);
  // 436 of 1000 rows cover the top 43 hundredths of the page, so y 90 is painted and y 10 is still
  // bare.
  EXPECT_EQ(ColorsAt({{50, 90}, {50, 10}}), "000 444");
}

TEST_F(Images, Jpeg2000BringsItsOwnColorsAndDepth) {
  const std::string filter = "/Filter/JPXDecode";
  // The dictionary gives neither colour space nor depth; both come from the file.
  for (const int side : {32, 500}) {
    const std::string file = EncodeJpx(Enlarged(kFourColors, side), side, 3, 8);
    EXPECT_EQ(Show(Stream(Square(side) + filter, file)), "400 040 004 000");
  }
  // Big-endian samples 0000, 4000, 8000 and FFFF. The mask below names 16384, which is 4000, so
  // keying works on the file's own 16 bits.
  const std::string deep = EncodeJpx(Enlarged({"\0\0\x40\0\x80\0\xFF\xFF", 8}, 32), 32, 1, 16);
  EXPECT_EQ(Show(Stream(Square(32) + filter, deep)), "000 111 222 444");
  EXPECT_EQ(Show(Stream(Square(32) + filter + "/Mask[16384 16384]", deep)), "000 444 222 444");

  // The file calls its samples gray, but the dictionary's palette makes them indices. They have to
  // arrive unscaled: 0 is red and 1 is blue, while as grays both would look black.
  const std::string indices = EncodeJpx(Enlarged({"\0\1\1\0", 4}, 32), 32, 1, 8);
  EXPECT_EQ(Show(Stream(Square(32) + filter + "/ColorSpace[/Indexed/DeviceRGB 1<FF00000000FF>]",
                        indices)),
            "400 004 004 400");
}

// The level decoded is the first whose size exceeds the drawn size: one that only equals it is
// passed over for the next larger.
TEST_F(Images, Jpeg2000LevelsMustExceedTheDrawnSize) {
  const std::string file = EncodeJpx(std::string(64 * 64, '\x80'), 64, 1, 8);
  const CosValue object = Load(Stream(Square(64) + "/Filter/JPXDecode", file));
  std::optional<JpxSource> source = JpxSource::Open(object);
  // Stops here when the file does not open, since the lines below dereference the source.
  ASSERT_TRUE(source);
  ASSERT_GE(source->image->max_level(), 2);
  const Ref<const vexel::ImageProducer> producer =
      NewJpxProducer(doc, object, {.width = 64, .height = 64}, *source);
  // Asks for the whole image at a drawn size and returns the width of the level that was opened,
  // which can be larger than the width asked for.
  const auto decoded_width = [&](int width, int height) {
    return producer->Open({{0, 0, 64, 64}, width, height})->width();
  };
  // Both sides must exceed: 31 by 32 takes the full 64, because the level of 32 only equals the
  // height. For 1 by 1 the level of one pixel is passed over in the same way and 2 is taken.
  const std::tuple<int, int, int> cases[] = {{64, 64, 64}, {33, 33, 64}, {32, 32, 64},
                                             {31, 31, 32}, {31, 32, 64}, {17, 17, 32},
                                             {16, 16, 32}, {15, 15, 16}, {1, 1, 2}};
  for (const auto& [width, height, decoded] : cases)
    EXPECT_EQ(decoded_width(width, height), decoded) << width << " x " << height;
}

// A palette may have more entries than one byte can index; an index past its end paints entry 0.
// A YCC codestream is drawn in RGB.
TEST_F(Images, Jpeg2000PalettesOfAnySizeAndYccAreDrawnInRgb) {
  constexpr size_t kEntries = 300;
  // One column for each of red, green and blue, with a byte per entry. Entries not set below stay
  // black.
  std::string columns[3] = {std::string(kEntries, '\0'), std::string(kEntries, '\0'),
                            std::string(kEntries, '\0')};
  columns[0][0] = '\xFF';                                    // 0: red
  columns[1][1] = '\xFF';                                    // 1: green
  columns[2][kEntries - 1] = '\xFF';                         // 299: blue
  for (std::string& column : columns) column[256] = '\xFF';  // 256: white
  JpxEncodeParams params = {.width = 32,
                            .height = 32,
                            .colors = 1,
                            .bits_per_component = 16,
                            .lossless = true,
                            .color_specs = {{.space = jpx::kSRgb}}};
  params.palette = jpx::Palette{.entries = kEntries};
  for (const std::string& column : columns) params.palette->AddColumn(8, AsBytes(column));
  const auto encode = [](const JpxEncodeParams& with, const std::string& samples) {
    const std::string file = EncodedJpx(with, samples);
    EXPECT_FALSE(file.empty());
    return file;
  };
  // The 16-bit indices 1, 299, 256 and 400. Cut to a byte, 299 would be 43, a black entry, and 256
  // would be 0, red, so blue and white prove that the whole index is used. 400 lies past the 300
  // entries and shows the red of entry 0.
  const std::string indices(std::string("\x00\x01\x01\x2B\x01\x00\x01\x90", 8));
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode", encode(params, Enlarged(indices, 32)))),
            "040 004 444 400");

  JpxEncodeParams ycc = {.width = 32,
                         .height = 32,
                         .colors = 3,
                         .bits_per_component = 8,
                         .lossless = true,
                         .color_specs = {{.space = jpx::kSYcc}}};
  // Grey, and the red and blue ends of the chroma axes.
  const std::string samples("\x80\x80\x80\x4C\x55\xFF\x1D\xFF\x6B\xFF\x80\x80", 12);
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode", encode(ycc, Enlarged(samples, 32)))),
            "222 400 004 444");
  // A space that the dictionary names holds over the colour box, so the samples are its colours.
  JpxEncodeParams rgb = ycc;
  // The two files differ only in their colour box. When the dictionary names DeviceRGB, the YCC
  // file has to look just like the one labelled sRGB.
  rgb.color_specs = {{.space = jpx::kSRgb}};
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode/ColorSpace/DeviceRGB",
                        encode(ycc, Enlarged(samples, 32)))),
            Show(Stream(Square(32) + "/Filter/JPXDecode", encode(rgb, Enlarged(samples, 32)))));
}

// Other readers draw every level of a codestream of 5 to 7 bits, so none is dropped.
TEST_F(Images, Jpeg2000OfFewBitsKeepsEveryLevel) {
  // Rows of 16 samples of 33 and 16 of 34, packed at 6 bits: 24 bits hold four samples.
  const auto four = [](uint32_t sample) {
    // For 33 the 24 bits are 861861, written high byte first as 86 18 61.
    const uint32_t bits = sample << 18 | sample << 12 | sample << 6 | sample;
    return std::string{char(bits >> 16), char(bits >> 8 & 0xFF), char(bits & 0xFF)};
  };
  std::string row;
  // Four groups are 16 samples in 12 bytes. A row of 32 samples fills 24 bytes exactly and needs
  // no padding.
  for (int i = 0; i < 4; ++i) row += four(33);
  for (int i = 0; i < 4; ++i) row += four(34);
  std::string samples;
  for (int y = 0; y < 32; ++y) samples += row;
  const std::string file = EncodeJpx(samples, 32, 1, 6);
  // The digits are of no use here, as 33 and 34 of 63 both read 2. The call draws the image and
  // checks that nothing is reported.
  Show(Stream(Square(32) + "/Filter/JPXDecode", file));
  const std::vector<uint8_t>& pixels = Pixels();
  const auto at = [&](int x, int y) { return pixels[(y * 100 + x) * 3]; };
  // Adding 31, half of 63, rounds to the nearest: 33 gives 134 and 34 gives 138. The exact match
  // shows that neighbouring values were not blended.
  EXPECT_EQ(at(25, 50), (33 * 255 + 31) / 63);
  EXPECT_EQ(at(75, 50), (34 * 255 + 31) / 63);
}

TEST_F(Images, Jpeg2000BehindOtherFiltersIsDecodedThroughThem) {
  // Filters decode from left to right, so the data are built the other way round: JPEG 2000 first,
  // then LZW, then hex. The LZW encoder must be closed before its bytes are turned into digits.
  Bytes lzw;
  StmPtr encoder = LZWEncodeStmOpen(OpenMemoryWriter(lzw));
  encoder->Write(EncodeJpx(Enlarged(kFourColors, 32), 32, 3, 8));
  ASSERT_EQ(encoder.Close(), kNoError);
  std::string hex;
  for (const uint8_t byte : lzw)
    hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
  // The parameters match the filters by position, hence the null on either side of the LZW entry.
  // The > ends the hex data.
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter[/ASCIIHexDecode/LZWDecode/JPXDecode]"
                                     "/DecodeParms[null<</EarlyChange 1>>null]",
                        hex + ">")),
            "400 040 004 000");
}

TEST_F(Images, Jpeg2000ColorsComeFromTheDictionaryTheColorBoxOrTheComponents) {
  // Calls LosslessJpx directly to put a gray label on three components, which EncodeJpx would call
  // sRGB.
  const std::string boxed = LosslessJpx(32, 32, 3, 8, jpx::kGreyscale, Enlarged(kFourColors, 32));
  ASSERT_FALSE(boxed.empty());
  // The dictionary's space holds over a colour box that says otherwise.
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode/ColorSpace/DeviceRGB", boxed)),
            "400 040 004 000");
  // A bare codestream, as scanners write, is taken as gray, RGB or CMYK by its components.
  const std::string file = EncodeJpx(Enlarged(kFourColors, 32), 32, 3, 8);
  // The codestream follows the four letters of its box type, so skipping them leaves it without
  // any box that could name a colour space.
  const std::string codestream = file.substr(file.find("jp2c") + 4);
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode", codestream)), "400 040 004 000");
}

TEST_F(Images, ExtendedSrgbJpeg2000IsReadInItsOwnRange) {
  // In e-sRGB 0.375 is black and 0.873 is the most of a primary that sRGB shows; more is clipped.
  const std::string pixels("\xDF\x60\x60\x60\xDF\x60\x60\x60\xFF\x60\x60\x60", 12);
  const std::string file = LosslessJpx(32, 32, 3, 8, jpx::kESRgb, Enlarged(pixels, 32));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(Show(Stream(Square(32) + "/Filter/JPXDecode", file)), "400 040 004 000");
}

TEST_F(Images, DamagedJpeg2000KeepsWhatDecodedAndIsLogged) {
  const std::string file = EncodeJpx(Enlarged(kFourColors, 64), 64, 3, 8);
  const std::string codestream = file.substr(file.find("jp2c") + 4);
  // Half of the codestream is cut off. The quarters still have their colours, and Show finds no
  // report, so the loss appears only in the log.
  const std::string shown =
      Show(Stream(Square(64) + "/Filter/JPXDecode", codestream.substr(0, codestream.size() / 2)));
  EXPECT_EQ(Logged(), Codes{kErrImageDataShort});
  EXPECT_EQ(shown, "400 040 004 000");
}

TEST_F(Images, ARefusedImageSaysWhy) {
  EXPECT_EQ(Draw("/I Do /J Do", "/XObject<</I 1 0 R>>", {Image("/BitsPerComponent 8", "00")}),
            kNoError);
  EXPECT_EQ(reports, (Codes{kErrBadImage, kErrXObjectNotFound}));
  // One too wide to be drawn is refused for itself, as an XObject and inline, and the content
  // goes on.
  const std::string wide = "/Width 16777217/Height 1" + kGray + "1";
  EXPECT_EQ(Draw("/I Do BI " + wide + " ID EI 0 0 9 9 re f", "/XObject<</I 1 0 R>>",
                 {Stream("/Subtype/Image" + wide, "")}),
            kNoError);
  EXPECT_EQ(reports, (Codes{kErrBadImage, kErrBadImage}));
  EXPECT_EQ(ColorsAt({{5, 5}}), "000");
}

TEST_F(Images, Jpeg2000MayHoldItsOwnSoftMask) {
  const TempFolder folder;
  // Pairs of gray and alpha: black opaque, half gray at half, black fully clear, and black at
  // half.
  WriteFile(folder / "in.pam",
            "P7\nWIDTH 32\nHEIGHT 32\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" +
                Enlarged({"\0\xFF\x80\x80\0\0\0\x80", 8}, 32));
  // Only a picture format that knows of alpha makes the tool write the channel definitions.
  const std::string commands =
      "cd " + folder / "" +
      " && opj_compress -n 2 -i in.pam -o plain.jp2"
      " && opj_decompress -i plain.jp2 -o alpha.png && opj_compress -n 2 -i alpha.png -o out.jp2";
  // The commands are joined by &&, so a failure of any tool shows in the status.
  ASSERT_EQ(RunCommand(commands).status, 0);
  const auto show = [&](const std::string& kind) {
    return Show(
        Stream(Square(32) + "/Filter/JPXDecode/SMaskInData " + kind, ReadFile(folder / "out.jp2")));
  };
  // With 0 the alpha is ignored and the plain grays are drawn.
  EXPECT_EQ(show("0"), "000 222 000 000");
  // With 1 the alpha is opacity: half gray at half over white is 0.25 + 0.5, which reads 333.
  EXPECT_EQ(show("1"), "000 333 444 222");
  // With 2 the colours are already multiplied by the alpha, so half gray at half is 0.5 + 0.5,
  // which is white. Black at half reads 222 either way.
  EXPECT_EQ(show("2"), "000 444 444 222");
}

TEST_F(Images, FaultsAreRefused) {
  const auto read = [](const ResourceScope& scope, CosValue image) {
    AcquireImageXObject(scope, image, {});
  };
  // A case without a code must load without error. The shared objects follow the image: object 2
  // is a soft mask whose Matte has one number, which suits a gray image but not an RGB one, and
  // object 3 has 100,000 by 100,000 samples, 10 billion bytes against the 4.29 billion that 32
  // bits can count. A soft mask 1 0 R is the image itself.
  ExpectErrors(read,
               {{Stream("/Height 1" + kGray + "8", ""), kErrExpectedNumber},
                {Stream("/Width -1/Height 1" + kGray + "8", ""), kErrCosNumberOutOfRange},
                {Stream(Square(INT32_MAX) + kRgb + "8", ""), kErrBadImage},
                {Image(kGray + "3", ""), kErrBadImage},
                {Image("/BitsPerComponent 8", ""), kErrBadImage},
                {Image("/ColorSpace/Pattern/BitsPerComponent 8", ""), kErrBadImage},
                {Image(kRgb + "8/Decode[0 1]", ""), kErrBadDecodeArray},
                {Image("/ImageMask true/Decode[0 .5]", ""), kErrBadDecodeArray},
                {Image("/ImageMask true/BitsPerComponent 2", ""), kErrBadImage},
                {Image(kRgb + "8/Mask[0 255 0 255]", ""), kErrBadImage},
                {Image(kGray + "8/SMask 1 0 R", ""), kErrBadImage},
                {Image(kGray + "8/SMaskInData 1", ""), kErrBadImage},
                {Image(kGray + "8/SMaskInData/One", ""), kErrBadImage},
                {Image(kGray + "8/SMaskInData 0", "")},
                {Image(kGray + "8/SMaskInData null", "")},
                {Image(kGray + "8/SMask 2 0 R", "")},
                {Image(kRgb + "8/SMask 2 0 R", ""), kErrBadImage},
                // A soft mask is held whole, so it must fit in 32 bits.
                {Image(kGray + "8/SMask 3 0 R", ""), kErrNoMemory},
                {Stream(Square(100'000) + kGray + "8/SMaskInData 1", ""), kErrNoMemory},
                {Stream(Square(100'000) + kGray + "8/SMaskInData 2", ""), kErrBadImage}},
               {Image(kGray + "8/Matte[0]", ""), Stream(Square(100'000) + kGray + "8", "")});
}

// Files that other readers draw, so they are drawn and not refused: an image that is its own
// mask, and a stencil that names a space of one component other than a device space.
TEST_F(Images, MasksThatOtherReadersDrawAreDrawn) {
  // The image's samples serve as its own opacity. 00 is fully clear and shows the page; 40 is a
  // quarter gray at a quarter, 0.06 + 0.75, and reads 333; 80 gives 0.25 + 0.5, also 333; FF is
  // opaque white.
  EXPECT_EQ(Show(Image(kGray + "8/Mask 1 0 R", "0040 80FF")), "444 333 333 444");
  const std::string tint = Stream("/FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1", "");
  // The stencil is painted in the current green, so the named space has no effect on the result. A
  // space of three components is still refused below.
  EXPECT_EQ(
      Show(Image("/ImageMask true/ColorSpace[/Separation/Spot/DeviceGray 2 0 R]", "40 80"), {tint}),
      "040 444 444 040");
  const auto read = [](const ResourceScope& scope, CosValue image) {
    AcquireImageXObject(scope, image, {});
  };
  ExpectErrors(read, {{Image("/ImageMask true/ColorSpace/DeviceRGB", ""), kErrBadImage}});
}

TEST_F(Images, MissingDataPaintsNothingAndIsLoggedOnce) {
  // Two bytes are one row. That row is drawn and the missing one leaves the page bare.
  EXPECT_EQ(Show(Image(kGray + "8", "0000")), "000 000 444 444");
  // Drawing the same image again must not add a second entry to the log.
  Draw();
  EXPECT_EQ(Logged(), Codes{kErrImageDataShort});
  EXPECT_EQ(Show(Stream(Square(0) + kGray + "8", "")), "444 444 444 444");
  // A row of this image would take 24 million bytes and the stream has six, so not even one row is
  // complete and nothing is painted.
  EXPECT_EQ(Show(Stream(Square(4'000'000) + kRgb + "16", "little")), "444 444 444 444");
}

TEST_F(Images, TheCacheKeepsWhatComesAgainWhileItFits) {
  constexpr int kLength = 600;
  Show(Stream(Square(kLength) + kGray + "8", Enlarged({"\0\x40\x80\xC0", 4}, kLength)));
  // One drawing does not keep the whole image: less than its 360,000 bytes is in use.
  EXPECT_LT(ImageCacheBytesInUse(), kLength * kLength);
  // 4 MB has room for the image, so repeated drawing keeps it; with 0 it is never kept. The
  // colours must be the same either way.
  for (const uint64_t capacity : {4 << 20, 0}) {
    IESetImageCacheSize(capacity);
    for (int pass = 0; pass < 3; ++pass) Draw();
    EXPECT_EQ(Quarters(), "000 111 222 333");
    EXPECT_EQ(ImageCacheBytesInUse() >= kLength * kLength, capacity != 0);
  }
}

// The room grows with the memory of the machine: at least 32 MB, so that an image of 12 MB
// that comes again is kept.
TEST_F(Images, TheCacheHasRoomByTheMemoryOfTheMachine) {
  constexpr int kLength = 2048;
  const std::string image =
      Stream(Square(kLength) + kRgb + "8", std::string(kLength * kLength * 3, '@'));
  Show(image);
  // The second drawing is what makes the image one that comes again. At 2048 * 2048 * 3 it takes
  // 12,582,912 bytes.
  Draw();
  EXPECT_GE(ImageCacheBytesInUse(), uint64_t{kLength} * kLength * 3);
}

TEST_F(Images, SavingEmptiesTheCache) {
  Show(Stream(Square(2) + kGray + "8", "@@@@"));
  // Makes sure that something is cached, or the zero after saving would prove nothing.
  EXPECT_GT(ImageCacheBytesInUse(), 0u);
  const TempFolder folder;
  const PathName target = PathName::FromString((folder / "saved.pdf").c_str());
  PDDocSaveParams params{.size = sizeof params, .flags = kPDSaveFull};
  params.targetPath = target.GetKSPathName();
  PDDocSaveWithParams(doc, &params);
  EXPECT_EQ(ImageCacheBytesInUse(), 0u);
  // The open document must still draw after the save, with its samples read anew.
  Draw();
  EXPECT_EQ(Quarters(), "111 111 111 111");
}

TEST_F(Images, AnEditedImageIsNotDrawnFromTheCache) {
  Show(Stream(Square(2) + kGray + "8", "@@@@"));
  const StmPtr samples = OpenMemoryReader(AsBytes("\x80\x80\x80\x80"));
  // Replaces the data of the object that was just drawn and cached. Samples of 40 left in the
  // cache would still read 111, while the new 80 reads 222.
  CosStreamSetData(Object(1), samples.get(), 0, false, CosStreamDict(Object(1)), CosNewNull(), 4);
  Draw();
  EXPECT_EQ(Quarters(), "222 222 222 222");
}

TEST_F(Images, InlineImagesTakeAbbreviations) {
  // The four samples are the characters E, I, space and @, each near a quarter of full. They
  // contain an EI themselves, so the end of the data must come from the image's size and not from
  // a search for the operator.
  EXPECT_EQ(ShowInline("/W 2/H 2/BPC 8/CS/G ID EI @"), "111 111 111 111");
  EXPECT_EQ(ShowInline("/W 2/H 2/IM true/D[1 0]/F/AHx ID 4080>"), "444 040 040 444");
  EXPECT_EQ(ShowInline("/W 2/H 2/BPC 1/CS[/I/RGB 1<FF00000000FF>]/F/AHx ID 4080>"),
            "400 004 004 400");
  EXPECT_EQ(reports, Codes{});
}

TEST_F(Images, ABadInlineImageCostsOnlyItself) {
  // In the last case one byte is wanted, the letter a, and b stands where EI should follow. In the
  // short one a row needs two bytes and has one, so no row is painted.
  const Case cases[] = {{"/W 1/H 1/BPC 16/CS/G ID ab", kErrBadImage},
                        {"/W 1/H 1/BPC 2/IM true ID a", kErrImageMaskTooDeep},
                        {"/W 1/H 1/BPC 8/CS/Absent ID a", kErrBadColorSpace},
                        {"/W 1/H 1/BPC 8/CS/G/F/Foo ID a", kErrUnknownFilterName},
                        {"/W 2/H 2/BPC 8/CS/G/F/AHx ID 00>", kErrImageDataShort},
                        {"/W 60000/H 60000/BPC 8/CS/G/F/AHx ID 00>", kErrBadImage},
                        {"/W 1/H 1/BPC 8/CS/G ID a b c", kErrExpectedImageEnd}};
  for (const Case& each : cases) {
    // ShowInline also checks the square painted after the image, so a refusal must still find the
    // right EI and go on from there.
    EXPECT_EQ(ShowInline(each.object), "444 444 444 444");
    EXPECT_EQ(reports, Codes{each.error}) << each.object;
  }
}

TEST_F(Images, AHostReadsAnInlineImage) {
  // Nothing is drawn here; this only provides a document for the call below.
  Load("null");
  const std::string content = " /W 2/H 1/BPC 8/CS/G/F/AHx ID 6162> EI Q";
  const StmPtr stream = OpenMemoryReader(AsBytes(content));
  // Copies the samples into the string during the callback, so the test does not depend on how
  // long the buffer lives.
  const auto keep = [](const uint8_t* data, size_t size, void* text) {
    static_cast<std::string*>(text)->assign(data, data + size);
  };
  std::string samples;
  uint32_t start = 0, length = 0;
  CosObj dict;
  PDPageStmGetInlineImage(stream.get(), 0, doc->cos, CosNewNull(), &start, &length, &dict, keep,
                          &samples);
  EXPECT_EQ(samples, "ab");
  // The reported range covers the data as stored, hex digits and closing mark included, while the
  // callback got the two decoded bytes.
  EXPECT_EQ(content.substr(start, length), "6162>");
  // The dictionary keeps the abbreviated key as it was written.
  EXPECT_EQ(CosDict(dict).FindInt(atoms::W), 2);
}

TEST_F(Images, AnOpiProxyNeedsAVersionAndAFile) {
  // The version is either the key around the dictionary, as here, or a Version entry inside it, as
  // in the next line. The file may be a string or a dictionary with its own F. A missing version
  // or file gives null, but a version that is not a number raises.
  EXPECT_TRUE(IPMakeOPIProxy(Load("<</1.3<</F(a.tif)/Tags[1(a)2/N]>>>>")));
  EXPECT_TRUE(IPMakeOPIProxy(Load("<</Type/OPI/Version 2/F<</F(a.tif)>>>>")));
  EXPECT_FALSE(IPMakeOPIProxy(Load("<</Type/OPI/F(a.tif)>>")));
  EXPECT_RAISES(kErrExpectedNumber, IPMakeOPIProxy(Load("<</Type/OPI/Version/Two/F(a.tif)>>")));
  EXPECT_FALSE(IPMakeOPIProxy(Load("<</2.0<<>>>>")));
}

// Tags come in pairs of a number and a text, or an array that starts with one; the list ends at
// the first pair that is neither.
TEST_F(Images, AnOpiProxyCarriesItsFileItsBoxesAndItsTags) {
  // Gives an empty string both for a missing key and for a value of another type.
  const auto text = [](const vexel::ValueDict& proxy, std::string_view key) {
    const vexel::Value* value = proxy.Find(key);
    return value && std::holds_alternative<String>(*value) ? std::get<String>(*value) : String();
  };
  // The key must be present and hold an array. Numbers are rounded to integers and texts are taken
  // as they are, joined by spaces.
  const auto numbers = [](const vexel::ValueDict& proxy, std::string_view key) {
    std::string written;
    for (const vexel::Value& item :
         std::get<Ref<const vexel::ValueArray>>(*proxy.Find(key))->items) {
      if (!written.empty()) written += ' ';
      written += std::holds_alternative<double>(item)
                     ? std::to_string(std::lround(std::get<double>(item)))
                     : std::string(std::get<String>(item));
    }
    return written;
  };
  // Tag 2 takes the first text of its array, b. The array of tag 3 starts with a number, so that
  // pair is left out, but tag 4 behind it is still read.
  const Ref<const vexel::ValueDict> first =
      IPMakeOPIProxy(Load("<</1.3<</F(pic.tif)/ID(x)/Tags[1(a)2[(b)(x)]3[5]4(d)]>>>>"));
  ASSERT_TRUE(first);
  EXPECT_EQ(text(*first, "FileName"), "pic.tif");
  EXPECT_EQ(text(*first, "ID"), "x");
  // The dictionary has neither a size nor a crop box, and both are filled with zeros.
  EXPECT_EQ(numbers(*first, "Size"), "0 0");
  EXPECT_EQ(numbers(*first, "CropRect"), "0 0 0 0");
  EXPECT_EQ(numbers(*first, "Tags"), "1 a 2 b 4 d");
  // Here the name /N after 2 ends the list, so the sound pair 3(y) is not read. The ID comes from
  // MainImage in this version.
  const Ref<const vexel::ValueDict> second = IPMakeOPIProxy(
      Load("<</Type/OPI/Version 2/F<</F(hi.tif)>>/MainImage(m)/Size[40 30]/Tags[1(a)2/N 3(y)]>>"));
  ASSERT_TRUE(second);
  EXPECT_EQ(text(*second, "FileName"), "hi.tif");
  EXPECT_EQ(text(*second, "ID"), "m");
  EXPECT_EQ(numbers(*second, "Size"), "40 30");
  EXPECT_EQ(numbers(*second, "Tags"), "1 a");
  EXPECT_TRUE(second->Find("OPI_20"));
}

}  // namespace
}  // namespace zolf::test
