/*
 * Checks the JBIG2 and DCT image filters through whole streams: a test builds a stream from bytes
 * in memory, lets the filter encode or decode them, and compares what ReadAll gives back. The
 * fifth argument of CosNewStream decides the path. True runs the bytes through the filter on the
 * way in; false stores them as already encoded, so that the filter first works on them when the
 * stream is read.
 */
#include "cos/new_document.h"
#include "io/streams/memory_streams.h"
#include "support/files.h"

namespace zolf::test {
namespace {

using CosImageFilters = NewDocument;

TEST_F(CosImageFilters, Jbig2EncodesByItsParametersAndCannotBeItsOwnGlobals) {
  const std::string rows = "\x12\x34\x56\x78\x9a\xbc";
  const CosDict size = Dict({{atoms::Width, Int(16)}, {atoms::Height, Int(3)}});
  const CosStream stream =
      CosNewStream(doc, true, OpenMemoryReader(AsBytes(rows)).get(), 0, true,
                   Dict({{atoms::Filter, Name(atoms::JBIG2Decode)}}), size, -1);
  // Without this check, an encoder that passed its input through unchanged would also satisfy the
  // round trip below.
  EXPECT_NE(AsChars(stream.ReadAll(kCosOpenRaw)), rows);
  // The encoded bytes go in as they are and the dictionary gives no size yet, so nothing cuts the
  // output: 16 x 3 pixels at one bit each return as all 6 bytes.
  const CosStream coded =
      CosNewStream(doc, true, OpenOwningMemoryReader(stream.ReadAll(kCosOpenRaw)).get(), 0, false,
                   Dict({{atoms::Filter, Name(atoms::JBIG2Decode)}}), kCosNullObj, -1);
  EXPECT_EQ(AsChars(coded.ReadAll()), rows);
  // An image's data reach no further than its size, in rows of the page.
  coded.Put(atoms::Width, Int(16));
  coded.Put(atoms::Height, Int(2));
  EXPECT_EQ(AsChars(coded.ReadAll()), rows.substr(0, 4));
  // Rows take whole bytes: 9 pixels still need 2, so two rows give 4 bytes, while 8 pixels need 1,
  // so two rows give 2.
  coded.Put(atoms::Width, Int(9));
  EXPECT_EQ(AsChars(coded.ReadAll()), rows.substr(0, 4));
  coded.Put(atoms::Width, Int(8));
  EXPECT_EQ(AsChars(coded.ReadAll()), rows.substr(0, 2));

  coded.Put(atoms::DecodeParms, Dict({{atoms::JBIG2Globals, coded}}));
  EXPECT_RAISES(kErrBadParameter, coded.ReadAll());
}

TEST_F(CosImageFilters, DctTransformsThreeComponentsUnlessToldNotTo) {
  const std::string jpeg = RunCommand("printf 'P3 1 1 255 200 0 0 ' | cjpeg -quality 100").output;
  const auto first_sample = [&](CosDict params) {
    const CosDict dict = Dict({{atoms::Filter, Name(atoms::DCT)}, {atoms::DecodeParms, params}});
    const CosStream stream = CosNewStream(doc, true, OpenMemoryReader(AsBytes(jpeg)).get(), 0,
                                          false, dict, kCosNullObj, -1);
    return stream.ReadAll()[0];
  };
  EXPECT_NEAR(first_sample(Dict()), 200, 1);
  // Left unconverted, the first component is the luminance: 0.299 x 200 is about 60 for this red
  // pixel. The tolerance of 1 covers rounding in the lossy coding.
  EXPECT_NEAR(first_sample(Dict({{atoms::ColorTransform, Int(0)}})), 60, 1);
}

// Parameters that cannot be used are refused for what they are, not taken for a lack of memory.
TEST_F(CosImageFilters, DctParametersOutOfRangeAreRefusedAsSuch) {
  const auto encode = [&](KSAtom key, CosValue value) {
    const CosDict params =
        Dict({{atoms::Columns, Int(2)}, {atoms::Rows, Int(1)}, {atoms::Colors, Int(1)}});
    // Replaces the usable value when the key is already in the dictionary, as Columns is in the
    // last case.
    params.Put(key, value);
    CosNewStream(doc, true, OpenMemoryReader(AsBytes("ab")).get(), 0, true,
                 Dict({{atoms::Filter, Name(atoms::DCTDecode)}}), params, -1);
  };
  EXPECT_NO_THROW(encode(atoms::HSamples, Array({Int(1)})));
  EXPECT_RAISES(kErrJpegFilter,
                encode(atoms::HSamples, Array({Int(1), Int(1), Int(1), Int(1), Int(1)})));
  EXPECT_RAISES(kErrNumberOutOfRange, encode(atoms::VSamples, Array({Int(70000)})));
  EXPECT_RAISES(kErrNumberOutOfRange, encode(atoms::Columns, Int(70000)));
}

// An image's encoder takes its Columns x Rows x Colors samples and ignores what follows them.
TEST_F(CosImageFilters, DctEncodingTakesTheImageAndIgnoresBytesPastIt) {
  const CosDict params =
      Dict({{atoms::Columns, Int(2)}, {atoms::Rows, Int(2)}, {atoms::Colors, Int(1)}});
  const auto encode = [&](const std::string& samples, int32_t length) {
    const StmPtr source = OpenMemoryReader(AsBytes(samples));
    const CosStream stream =
        CosNewStream(doc, true, source.get(), 0, true,
                     Dict({{atoms::Filter, Name(atoms::DCTDecode)}}), params, length);
    // What followed the image was read, as every byte of the source is.
    EXPECT_EQ(source->Tell(), std::min<int64_t>(static_cast<int64_t>(samples.size()),
                                                length < 0 ? 1 << 30 : length));
    return std::string(AsChars(stream.ReadAll()));
  };
  const std::string pixels = "\x10\x50\x90\xd0";
  const std::string image = encode(pixels, -1);
  // DCT is lossy, so the longer sources are compared with this encoding of the four pixels alone,
  // not with the pixels themselves.
  ASSERT_EQ(image.size(), 4u);
  for (const auto& [samples, length] : std::initializer_list<std::pair<std::string, int32_t>>{
           {pixels + "x", -1}, {pixels + "xyz", 5}, {pixels + std::string(20000, 'x'), -1}}) {
    SCOPED_TRACE(samples.size());
    EXPECT_EQ(encode(samples, length), image);
  }
  // A length that the source cannot give is still too short.
  EXPECT_RAISES(kErrStreamTooShort, encode(pixels + "x", 9));
}

}  // namespace
}  // namespace zolf::test
