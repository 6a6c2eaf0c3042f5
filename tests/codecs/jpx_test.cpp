/*
 * Checks the JPEG 2000 stream filters and image class, largely against OpenJPEG's command-line
 * tools. Pattern defines each sample by position, and Packed and Planar write the same samples as
 * the filters' rows and as the tools' raw files, so either side's output can be compared byte for
 * byte. Encoded and CompressedByOpenJpeg make files, which DecodeWith reads as a stream and
 * ImageOf opens for access by tile and level. Later tests damage files, forge oversized tiles and
 * insert metadata boxes.
 */
#include <bit>

#include "codecs/filter_entries.h"
#include "codecs/jpx/filters.h"
#include "codecs/test_data.h"
#include "color/icc_writer.h"
#include "filter_tools.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {
namespace {

// opj_compress refuses a raw file when its width, height, channels and depth share a set bit.
constexpr uint32_t kWidth = 74;
// 74 is 64 + 8 + 2 and 53 is 32 + 16 + 4 + 1: they have no bit in common, whatever the channels
// and depth.
constexpr uint32_t kHeight = 53;

using SampleSource = std::function<uint32_t(uint32_t x, uint32_t y, uint32_t channel)>;

SampleSource Pattern(uint32_t depth) {
  return [=](uint32_t x, uint32_t y, uint32_t channel) {
    // The remainder keeps each value within its depth, so no writer has to clip.
    return (x * 771 + y * y * 37 + channel * 9001) % (1u << depth);
  };
}

std::string Packed(const SampleSource& sample, uint32_t channels, uint32_t bits) {
  std::string rows;
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Each row is padded to a whole byte: 74 samples of 3 bits are 222 bits, so 28 bytes.
    std::string row((kWidth * channels * bits + 7) / 8, '\0');
    for (uint32_t bit = 0; bit < kWidth * channels * bits; ++bit) {
      const uint32_t value = sample(bit / bits / channels, y, bit / bits % channels);
      // The highest bit of a sample comes first, and samples run on across byte boundaries.
      row[bit / 8] |= static_cast<char>((value >> (bits - 1 - bit % bits) & 1) << (7 - bit % 8));
    }
    rows += row;
  }
  return rows;
}

// The samples as OpenJPEG's tools keep them in a .rawl file: by plane, and little-endian.
std::string Planar(uint32_t channels, uint32_t depth) {
  std::string raw;
  for (uint32_t i = 0; i < channels * kWidth * kHeight; ++i) {
    // The index runs along a row, then down the rows, then on to the next channel's plane.
    const uint32_t value = Pattern(depth)(i % kWidth, i / kWidth % kHeight, i / (kWidth * kHeight));
    raw += static_cast<char>(value);
    if (depth > 8) raw += static_cast<char>(value >> 8);
  }
  return raw;
}

std::string RunOpenJpeg(const std::string& command, const std::string& in_name,
                        const std::string& in, const std::string& out_name) {
  const TempFolder folder;
  WriteFile(folder / in_name, in);
  const std::string files = " -i " + folder / in_name + " -o " + folder / out_name;
  EXPECT_EQ(RunCommand(command + files + " 2>&1").status, 0) << command;
  // Read before the temporary folder goes out of scope.
  return ReadFile(folder / out_name);
}

std::string CompressedByOpenJpeg(uint32_t channels, uint32_t depth, const std::string& options) {
  // The size is spelled out here and must be changed along with kWidth and kHeight.
  const std::string format =
      "74,53," + std::to_string(channels) + "," + std::to_string(depth) + ",u ";
  // Three resolutions give the levels 0 to 2 that the tests below ask for.
  return RunOpenJpeg("opj_compress -n 3 -F " + format + options, "in.rawl", Planar(channels, depth),
                     "out.jp2");
}

StmPtr OpenDecoder(StmPtr source) { return JPEG2000DecodeStmOpen(std::move(source)); }

Ref<jpx::Image> ImageOf(const std::string& file) {
  return MakeRef<jpx::Image>(Bytes(AsBytes(file)));
}

JpxEncodeParams Lossless(uint32_t colors, uint32_t depth) {
  // Tiles of 33 by 19 do not divide the image: there are three each way, the last column 8 wide
  // and the last row 15 high.
  return {.width = kWidth,
          .height = kHeight,
          .colors = colors,
          .bits_per_component = depth,
          .tile_width = 33,
          .tile_height = 19,
          .color_transform = true,
          .lossless = true,
          .color_specs = {{.space = colors == 1 ? jpx::kGreyscale : jpx::kSRgb}}};
}

std::string Encoded(const JpxEncodeParams& params, const std::string& rows) {
  return EncodeWith([&](StmPtr sink) { return JPEG2000EncodeStmOpen(std::move(sink), params); },
                    rows, 7);
}

TEST(Jpx, EveryDepthAgreesWithOpenJpegBothWays) {
  for (uint32_t depth = 1; depth <= 16; ++depth) {
    SCOPED_TRACE(depth);
    // Even depths take the three-channel path and odd ones the single-channel path.
    const uint32_t channels = depth % 2 == 0 ? 3 : 1;
    // The decoder delivers 1, 2, 4, 8 or 16 bits, so a depth of 5 comes out as 4 and a depth of 9
    // as 16.
    const uint32_t bits = depth > 8 ? 16 : std::bit_floor(depth);
    const auto scaled = [&](uint32_t x, uint32_t y, uint32_t channel) {
      // Maps the full range of one depth onto the other and rounds: at depth 5, 31 becomes 15, and
      // 10 becomes 10 / 31 * 15, rounded to 5.
      const double share = Pattern(depth)(x, y, channel) / ((1 << depth) - 1.0);
      return static_cast<uint32_t>(share * ((1 << bits) - 1) + 0.5);
    };
    const std::string ours =
        Encoded(Lossless(channels, depth), Packed(Pattern(depth), channels, depth));
    EXPECT_TRUE(RunOpenJpeg("opj_decompress", "in.jp2", ours, "out.rawl") ==
                Planar(channels, depth));
    EXPECT_EQ(DecodeWith(OpenDecoder, CompressedByOpenJpeg(channels, depth, "-t 31,23")),
              Decoded{Packed(scaled, channels, bits)});
  }
}

TEST(Jpx, TilesAtEveryLevelArePartsOfTheWhole) {
  // The image starts at 9,5 and the tile grid at 2,3, so columns begin at 2, 33 and 64 and the
  // image ends at 83. Bounds therefore do not start at 0, and tiles at the edges are cut.
  const auto image = ImageOf(CompressedByOpenJpeg(1, 8, "-t 31,23 -d 9,5 -T 2,3"));
  const jpx::Geometry& geometry = image->geometry();
  ASSERT_EQ(image->max_level(), 2);
  ASSERT_EQ(geometry.tile_columns * geometry.tile_rows, 9u);
  for (int level = 0; level <= 2; ++level) {
    const jpx::Samples whole = image->Decode(image->Bounds(level), level, {});
    for (uint32_t index = 0; index < 9; ++index) {
      const jpx::Samples tile =
          image->Decode(image->TileBounds(index % 3, index / 3, level), level, {});
      for (uint32_t y = tile.area.y0; y < tile.area.y1; ++y) {
        // Both areas use the level's coordinates, so the whole's origin is taken off first. One
        // channel of 8 bits makes a column one byte.
        const size_t start = (y - whole.area.y0) * whole.row_bytes + tile.area.x0 - whole.area.x0;
        EXPECT_EQ(AsChars(tile.data).substr((y - tile.area.y0) * tile.row_bytes, tile.row_bytes),
                  AsChars(whole.data).substr(start, tile.row_bytes));
      }
    }
    // Level 2 is full size, where the samples must be the source's own.
    if (level == 2) {
      EXPECT_TRUE(AsChars(whole.data) == Planar(1, 8));
    }
  }
}

TEST(Jpx, TransparencyIsDeliveredApart) {
  const std::string header =
      "P7\nWIDTH 74\nHEIGHT 53\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const std::string plain =
      RunOpenJpeg("opj_compress -n 2", "in.pnm", header + Packed(Pattern(8), 4, 8), "out.jp2");
  // Only a picture format that knows of alpha makes the tool write the channel definitions.
  const std::string file =
      RunOpenJpeg("opj_compress -n 2", "in.png",
                  RunOpenJpeg("opj_decompress", "in.jp2", plain, "out.png"), "out.jp2");
  // By default the stream carries the three colours and leaves out the fourth channel.
  EXPECT_EQ(DecodeWith(OpenDecoder, file), Decoded{Packed(Pattern(8), 3, 8)});

  const StmPtr alpha = OpenDecoder(OpenMemoryReader(AsBytes(file)));
  // Chosen on a fresh stream, before anything is read from it.
  ASSERT_TRUE(JPXSetTransparencyOnly(*alpha));
  const auto fourth = [](uint32_t x, uint32_t y, uint32_t) { return Pattern(8)(x, y, 3); };
  EXPECT_EQ(ReadInPieces(*alpha), Decoded{Packed(fourth, 1, 8)});

  const std::string opaque = CompressedByOpenJpeg(3, 8, "");
  // An image without alpha has to refuse the request.
  EXPECT_FALSE(JPXSetTransparencyOnly(*OpenDecoder(OpenMemoryReader(AsBytes(opaque)))));
}

TEST(Jpx, PaletteIndicesStayRaw) {
  JpxEncodeParams params = Lossless(1, 3);
  // The colour space describes the palette's colours, not the single channel of indices.
  params.color_specs[0].space = jpx::kSRgb;
  params.palette = {.entries = 8};
  // Each call adds one colour component for the 8 entries, so index 0 stands for the colour "aA0".
  for (const char* column : {"abcdefgh", "ABCDEFGH", "01234567"})
    params.palette->AddColumn(8, AsBytes(column));
  const std::string file = Encoded(params, Packed(Pattern(3), 1, 3));
  const auto color = [&](uint32_t x, uint32_t y, uint32_t channel) {
    return params.palette->At(Pattern(3)(x, y, 0), channel);
  };
  // Comparing the end skips the header of the picture file. OpenJPEG applies the palette, whereas
  // our stream below yields the indices.
  EXPECT_TRUE(
      RunOpenJpeg("opj_decompress", "in.jp2", file, "out.ppm").ends_with(Packed(color, 3, 8)));

  const KSJPXDecodeParamsRec decode = {.size = sizeof decode};
  KSJPXInfoRec info = {.size = sizeof info};
  const StmPtr stream(
      KSStmOpenJPXDecode(KSMemStmRdOpen(file.data(), file.size()), true, &decode, &info));
  // Takes over the returned palette before the assertion, which would leave the test early. It has
  // to come after the open call that fills in info.
  const Block<char> palette(static_cast<char*>(info.palette));
  ASSERT_TRUE(stream && palette);
  EXPECT_EQ(info.components, 3);
  // The palette comes back one component after another, not as triples.
  EXPECT_EQ(std::string(palette.get(), 3 * info.palette_entries), "abcdefghABCDEFGH01234567");
  EXPECT_EQ(ReadInPieces(*stream), Decoded{Packed(Pattern(3), 1, info.bits_per_component)});
}

TEST(Jpx, TheEncodeRecordHasItsCloseFlagFirst) {
  // A caller lays the record out as the interface does: size, then four 16-bit flags (close,
  // ColorTransform, EncodeLosslessly, EncodeOnlyOneProfile), then the numbers.
  const KSJPXColorSpecRec grey = {
      .size = sizeof grey, .method = kKSJPXEnumerated, .enumerated_space = jpx::kGreyscale};
  KSJPXEncodeParamsRec record = {.size = sizeof record,
                                 .width = kWidth,
                                 .height = kHeight,
                                 .colors = 1,
                                 .bits_per_component = 8,
                                 .quality = 10,
                                 .color_spec_count = 1,
                                 .color_specs = &grey};
  // With size in bytes 0 to 7, close is at 8 and ColorTransform at 10, which puts these two at 12
  // and 14. Writing by offset makes a moved field fail the test.
  const uint16_t lossless = 1, only_one_profile = 1;
  std::memcpy(reinterpret_cast<char*>(&record) + 12, &lossless, 2);
  std::memcpy(reinterpret_cast<char*>(&record) + 14, &only_one_profile, 2);

  const std::string rows = SampleData(kWidth * kHeight);
  Bytes encoded;
  StmPtr encoder(KSStmOpenJPXEncode(OpenMemoryWriter(encoded).release(), true, &record));
  ASSERT_TRUE(encoder);
  EXPECT_TRUE(encoder->Write(rows));
  // The encoder has to be closed before its output is read.
  EXPECT_EQ(encoder.Close(), kNoError);
  // At quality 10 an exact round trip shows that the lossless flag was seen.
  EXPECT_EQ(DecodeWith(OpenDecoder, std::string(AsChars(encoded))).data, rows);
  EXPECT_EQ(ImageOf(std::string(AsChars(encoded)))->container().color_specs.size(), 1u);
}

TEST(Jpx, ProfilesGetFallbacksAndIlluminantsAreChecked) {
  JpxEncodeParams params = Lossless(3, 8);
  Bytes profile = kce::WriteSrgbProfile(kce::ProfileSpace::kRgb, "test");
  // Bytes 12 to 15 of an ICC header hold the profile's class.
  std::memcpy(&profile[12], "spac", 4);  // a class that the restricted kind does not have
  params.color_specs = {{.method = jpx::ColorMethod::kAnyProfile, .data = profile}};
  // No rows are needed, as the colour specifications in the container are what is examined.
  const auto image = ImageOf(Encoded(params, ""));
  const Vector<jpx::ColorSpec>& specs = image->container().color_specs;
  ASSERT_EQ(specs.size(), 3u);
  // The caller's profile is preferred to the two fallbacks written after it.
  EXPECT_EQ(image->FindColorSpec()->data, profile);
  EXPECT_EQ(specs[1].method, jpx::ColorMethod::kRestrictedProfile);
  EXPECT_EQ(specs[2].space, jpx::kSRgb);

  for (const std::string_view name : {"D65", "D99"}) {
    // An unknown illuminant makes the reader pass over the specification, so none is found for
    // D99.
    params.color_specs = {
        {.space = jpx::kCieLab, .lab = {{.illuminant = jpx::FourCharacters(name)}}}};
    EXPECT_EQ(ImageOf(Encoded(params, ""))->FindColorSpec() != nullptr, name == "D65");
  }
}

TEST(Jpx, LossyCodingKeepsToItsBudget) {
  JpxEncodeParams params = Lossless(3, 8);
  const std::string rows = SampleData(kWidth * kHeight * 3);
  params.lossless = false;
  params.quality = 10;
  const size_t coarse = Encoded(params, rows).size();
  params.quality = 90;
  EXPECT_GT(Encoded(params, rows).size(), coarse);
  // The budget applies with quality still at 90. The raw rows are 11766 bytes, and the result may
  // miss 3000 by a tenth.
  params.total_compressed_size = 3000;
  EXPECT_NEAR(Encoded(params, rows).size(), 3000, 300);
}

TEST(Jpx, DamageGivesAWholeImageOrAnError) {
  const std::string sound = CompressedByOpenJpeg(3, 8, "-t 40,40");
  // Sixty bytes end before the codestream, so there is an error and no pixels.
  EXPECT_EQ(DecodeWith(OpenDecoder, sound.substr(0, 60)), (Decoded{"", kErrFileIO}));
  // A codestream cut short gives what it holds, and then says that it was damaged.
  const Decoded cut = DecodeWith(OpenDecoder, sound.substr(0, sound.size() - 100));
  EXPECT_EQ(cut.data.size(), kWidth * kHeight * 3);
  EXPECT_EQ(cut.error, kErrFileIO);
  EXPECT_EQ(DecodeWith(OpenDecoder, sound).error, kNoError);
  // FF 52 begins the coding style segment. Damage from there on leaves the image size before it
  // intact, which is why a whole image has a known length below.
  const size_t after_size = sound.find("\xFF\x52");
  // A fixed seed repeats the same damage on each run.
  std::minstd_rand random(5);
  for (int round = 0; round < 150; ++round) {
    std::string file = sound.substr(0, round % 3 == 0 ? 200 + random() % 5000 : sound.size());
    file[after_size + random() % 80] = static_cast<char>(random());
    const Decoded decoded = ReadInPieces(*OpenDecoder(OpenMemoryReader(AsBytes(file))));
    EXPECT_TRUE(decoded.data.empty() || decoded.data.size() == kWidth * kHeight * 3);
    // Damage that still yields pixels may go unreported, but an empty result must carry an error.
    if (decoded.data.empty()) {
      EXPECT_NE(decoded.error, kNoError);
    }
  }
}

TEST(Jpx, AFewBytesCannotAskForGigabytes) {
  // A tile-part that claims gigabytes more than there are ends with the data, as it does anyway.
  const std::string sound = CompressedByOpenJpeg(1, 8, "");
  std::string overlong = sound;
  // The explicit length keeps the zero byte inside the search string.
  const size_t tile_part = overlong.find(std::string("\xFF\x90\x00\x0A", 4));
  ASSERT_NE(tile_part, std::string::npos);
  // The tile-part's length follows the marker, the segment length and the tile index, two bytes
  // each. It now claims 0xF0000000 bytes, about 4 GB.
  overlong.replace(tile_part + 6, 4, std::string("\xF0\x00\x00\x00", 4));
  EXPECT_EQ(DecodeWith(OpenDecoder, overlong), DecodeWith(OpenDecoder, sound));

  // A tile of 8 million columns: each row of it lies in code blocks 32 rows high, or in many
  // blocks 4 rows high, of which OpenJPEG keeps a record each.
  const auto tile = [](uint32_t width, const Data& coding, const Data& quantization) {
    return std::string(AsChars(Join({
        {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00},
        BigEndian(width, 4),
        BigEndian(127, 4),
        BigEndian(0, 8),
        BigEndian(8388641, 4),
        BigEndian(32, 4),
        BigEndian(0, 8),
        {0x00, 0x03, 0x07, 0x01, 0x01, 0x07, 0x01, 0x01, 0x07, 0x01, 0x01},
        {0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x01},
        coding,
        {0xFF, 0x5C},
        BigEndian(quantization.size() + 3, 2),
        {0x40},
        quantization,
        {0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00},
        BigEndian(0, 4),
        {0x00, 0x01, 0xFF, 0x93},
        Data(64, 0x80),
        {0xFF, 0xD9},
    })));
  };
  // The coding bytes start with the number of decompositions, then the block width and height as
  // exponents less two: 0x04 is 64 and 0x00 is 4. One decomposition has 3 * 1 + 1 = 4 subbands,
  // hence four quantization bytes.
  const std::string wide = tile(16777249, {0x01, 0x04, 0x04, 0x00, 0x01}, {0x40, 0x48, 0x48, 0x50});
  EXPECT_EQ(DecodeWith(OpenDecoder, wide).error, kErrNoMemory);
  // Four decompositions need 3 * 4 + 1 = 13 quantization bytes. The tiny blocks multiply the
  // records, so this must be refused although the image is half as wide.
  const std::string fine = tile(8388641, {0x04, 0x04, 0x00, 0x00, 0x01}, Data(13, 0x48));
  EXPECT_EQ(DecodeWith(OpenDecoder, fine).error, kErrNoMemory);
}

TEST(Jpx, ACutShortCodestreamIsReadWholeAtFullSize) {
  // OpenJPEG reads past the data when it leniently steps over the packets of the levels that are
  // not wanted; so a damaged codestream is decoded at full size, and a smaller level samples that.
  const std::string sound = CompressedByOpenJpeg(1, 8, "");
  const auto image = ImageOf(sound.substr(0, sound.size() * 3 / 4));
  ASSERT_EQ(image->max_level(), 2);
  const jpx::Samples full = image->Decode(image->Bounds(2), 2, {});
  const jpx::Samples small = image->Decode(image->Bounds(0), 0, {});
  ASSERT_EQ(full.data.size(), kWidth * kHeight);
  std::string sampled;
  // Level 0 is a quarter of full size each way, so its pixel 1,2 is the full image's 4,8. 74 by 53
  // rounds up to 19 by 14.
  for (uint32_t y = small.area.y0; y < small.area.y1; ++y) {
    for (uint32_t x = small.area.x0; x < small.area.x1; ++x)
      sampled += static_cast<char>(full.data[y * 4 * full.row_bytes + x * 4]);
  }
  EXPECT_EQ(small.area.width() * small.area.height(), 19u * 14u);
  EXPECT_TRUE(AsChars(small.data) == sampled);

  // The end marker alone is no damage.
  ASSERT_TRUE(sound.ends_with("\xFF\xD9"));
  // The marker is two bytes long. Each level must match the complete file's, which would fail if
  // this were treated as damage and sampled.
  const auto unended = ImageOf(sound.substr(0, sound.size() - 2));
  for (int level = 0; level <= 2; ++level) {
    EXPECT_EQ(unended->Decode(unended->Bounds(level), level, {}).data,
              ImageOf(sound)->Decode(unended->Bounds(level), level, {}).data);
  }
}

}  // namespace
}  // namespace zolf::test

namespace zolf::test {
namespace {

std::string Box(const char* type, const std::string& body) {
  // The length counts the 8 bytes of length and type as well, so a body of 23 bytes gives 31. The
  // type must have four characters.
  const uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::string box;
  for (int shift : {24, 16, 8, 0}) box += static_cast<char>((length >> shift) & 0xFF);
  return box + type + body;
}

TEST(Jpx, GeoreferencingBoxesAreLent) {
  const std::string plain = Encoded(Lossless(1, 8), std::string(kWidth * kHeight, 'x'));
  ByteSpan untouched = AsBytes(std::string_view("kept"));
  ByteSpan data = untouched;
  jpx::JPXImageGetGeoJP2Box(*ImageOf(plain), &data);
  // Comparing pointers shows that the span was left as it was when there is no such box.
  EXPECT_EQ(data.data(), untouched.data());
  EXPECT_FALSE(jpx::JPXImageHasGMLData(*ImageOf(plain)));

  // The outer association is labelled as GML data and holds an inner one, which pairs the root
  // instance's label with its XML.
  const std::string gml = Box(
      "asoc", Box("lbl ", "gml.data") + Box("asoc", Box("lbl ", "gml.root-instance") +
                                                        Box("xml ", "<gml:FeatureCollection/>")));
  const std::string uuid = "\xb1\x4b\xf8\xbd\x08\x3d\x4b\x43\xa5\xae\x8c\xd7\xd5\xa6\xce\x03";
  std::string file = plain;
  const std::size_t codestream = file.find("jp2c");
  ASSERT_NE(codestream, std::string::npos);
  // The find lands on the box's type, and its length field is the four bytes before that, so the
  // new boxes go in ahead of the whole codestream box.
  file.insert(codestream - 4, gml + Box("uuid", uuid + "GeoTIFF"));
  // Held in a variable because the spans returned below point into the image's data.
  const auto image = ImageOf(file);
  EXPECT_TRUE(jpx::JPXImageHasGMLData(*image));
  EXPECT_EQ(AsChars(jpx::JPXImageGetGMLData(*image)), "<gml:FeatureCollection/>");
  jpx::JPXImageGetGeoJP2Box(*image, &data);
  // The 16 identifying bytes are stripped, and what follows them is the payload.
  EXPECT_EQ(AsChars(data), "GeoTIFF");
}

}  // namespace
}  // namespace zolf::test
