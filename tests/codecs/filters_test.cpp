/*
 * Checks the stream filters by round trips, by letting the qpdf command decode what the encoders
 * wrote, and against fixed bytes, sizes and error codes. A FilterPair holds both openers of a
 * filter, bound to the same parameters, and several tests walk a list of such pairs. Data goes
 * through EncodeWith, which closes the encoder before its bytes are used, and then through
 * DecodeWith, which repeats the decoding for several piece sizes. The last tests cover
 * whole-buffer calls, refused parameters and who closes the underlying stream.
 */
#include "codecs/ascii/simple_filters.h"
#include "codecs/filter_entries.h"
#include "codecs/flate/flate.h"
#include "codecs/lzw/lzw.h"
#include "filter_tools.h"
#include "support/files.h"
#include "support/library.h"

namespace zolf::test {
namespace {

using namespace std::string_literals;

// The parameters are captured by copy, so one opener can be run many times, as DecodeWith does,
// and can outlive the call that made it.
template <auto Open, class... Params>
FilterOpener Opener(Params... params) {
  return [=](StmPtr below) { return Open(std::move(below), params...); };
}

// The name and parameters are PDF syntax that only qpdf reads. They must describe the same
// settings as the decode opener, or the two decoders would disagree.
struct FilterPair {
  std::string name;
  FilterOpener encode;
  FilterOpener decode;
  std::string parameters = "";
};

// The prediction is not written into the parameters, so a caller that sets one must fill them in
// before asking qpdf.
FilterPair Flate(PredictorParams prediction = {}) {
  const FlateParams params = {prediction};
  return {"FlateDecode", Opener<FlateEncodeStmOpen>(params), Opener<FlateDecodeStmOpen>(params)};
}

// PDF takes an early change for granted, so only its absence has to be spelled out.
FilterPair Lzw(LzwParams params = {}) {
  return {"LZWDecode", Opener<LZWEncodeStmOpen>(params), Opener<LZWDecodeStmOpen>(params),
          params.early_change ? "" : "/EarlyChange 0"};
}

// Each of these formats marks the end of its own data. The identity filter has no such mark and is
// tested apart.
std::vector<FilterPair> SelfDelimitingFilters() {
  return {Flate(),
          Lzw(),
          Lzw({.early_change = false}),
          {"ASCIIHexDecode", ASCIIHexEncodeStmOpen, ASCIIHexDecodeStmOpen},
          {"ASCII85Decode", ASCII85EncodeStmOpen, ASCII85DecodeStmOpen},
          {"RunLengthDecode", Opener<RunLengthEncodeStmOpen>(0), RunLengthDecodeStmOpen}};
}

// Wraps the encoded bytes as object 3 of a minimal PDF. The file has no cross-reference table, so
// qpdf finds the objects by scanning. Length counts the encoded bytes alone, as these may hold any
// value, line ends included.
std::string DecodedByQpdf(const FilterPair& filter, const std::string& encoded) {
  const TempFolder folder;
  const std::string parameters =
      filter.parameters.empty() ? "" : "/DecodeParms<<" + filter.parameters + ">>";
  WriteFile(folder / "a.pdf",
            "%PDF-1.7\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
            "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n3 0 obj<</Filter/" +
                filter.name + parameters + "/Length " + std::to_string(encoded.size()) +
                ">>stream\n" + encoded + "\nendstream endobj\ntrailer<</Root 1 0 R/Size 4>>\n");
  return RunCommand("qpdf --no-warn --show-object=3 --filtered-stream-data " + folder / "a.pdf")
      .output;
}

TEST(Filters, RoundTripInAnyPiecesAndAgreeWithQpdf) {
  for (const FilterPair& filter : SelfDelimitingFilters()) {
    // The smallest sizes leave every kind of partial group in ASCII85, which packs 4 bytes at a
    // time. 150000 exceeds the largest piece and is written as 65536, 65536 and 18928 bytes.
    for (const size_t size : {0, 1, 2, 3, 5, 2047, 2048, 2049, 150000}) {
      SCOPED_TRACE(filter.name + " " + std::to_string(size));
      const std::string data = SampleData(size);
      for (const size_t piece : kPieceSizes) {
        ASSERT_EQ(DecodeWith(filter.decode, EncodeWith(filter.encode, data, piece)), Decoded{data});
      }
    }
    const std::string data = SampleData(150001);
    // Comparing inside EXPECT_TRUE keeps 150 KB of binary data out of a failure message.
    EXPECT_TRUE(DecodedByQpdf(filter, EncodeWith(filter.encode, data)) == data) << filter.name;
  }
  const std::string data = SampleData(9000);
  EXPECT_EQ(DecodeWith(IdentityDecodeStmOpen, EncodeWith(IdentityEncodeStmOpen, data)),
            Decoded{data});
}

TEST(Filters, EveryPredictorAndDepthRoundTripsAndAgreesWithQpdf) {
  for (const int32_t predictor : {2, 10, 11, 12, 13, 14, 15}) {
    for (const int32_t bits : {1, 2, 4, 8, 16}) {
      SCOPED_TRACE(std::to_string(predictor) + " " + std::to_string(bits));
      const PredictorParams prediction = {predictor, 40, 3, bits};
      // The 4-bit depth goes through LZW, so that prediction is tested over both compressors.
      FilterPair filter = bits == 4 ? Lzw({prediction}) : Flate(prediction);
      filter.parameters = "/Columns 40/Colors 3/Predictor " + std::to_string(predictor) +
                          "/BitsPerComponent " + std::to_string(bits);
      // A row is 40 columns of 3 colours, or 15 * bits bytes, and this makes 50 whole rows. Row
      // lengths run from 15 to 240 bytes, none a multiple of 7, so rows straddle the 7-byte writes
      // below.
      const std::string data = SampleData(15 * bits * 50);
      const std::string encoded = EncodeWith(filter.encode, data, 7);
      EXPECT_EQ(DecodeWith(filter.decode, encoded), Decoded{data});
      EXPECT_TRUE(DecodedByQpdf(filter, encoded) == data);

      // Rows with spare bits, the last of them incomplete.
      const FilterPair odd = Flate({predictor, 7, 3, bits});
      // At 1 bit a row has 21 bits, so 3 bytes with 3 bits spare, and 1009 bytes are 336 rows and
      // one byte. The last row is cut short at the other depths too.
      const std::string cut = SampleData(1009);
      EXPECT_EQ(DecodeWith(odd.decode, EncodeWith(odd.encode, cut)), Decoded{cut});
    }
  }
}

// Inline images depend on this.
TEST(Filters, TakingTheLastByteLeavesTheSourceJustAfterTheData) {
  std::vector<FilterPair> filters = SelfDelimitingFilters();
  filters.push_back(Flate({kPredictorPngUp, 16}));
  for (const FilterPair& filter : filters) {
    for (const size_t size : {16, 2048, 16384}) {
      const std::string content = "ID " + EncodeWith(filter.encode, SampleData(size)) + " EI";
      // The second source cannot seek and shows 5 bytes at a time, so a decoder cannot read ahead
      // and then seek back.
      for (const StmPtr& source :
           {OpenMemoryReader(AsBytes(content)), MakeStream<TrickleSource>(content, 5)}) {
        source->Skip(3);
        Bytes image(size);
        // Exactly size bytes are asked for and no further read follows, so the decoder must take
        // the end mark along with the last byte. It is gone after this statement, while the shared
        // source stays usable.
        EXPECT_EQ(filter.decode(source.Share())->Read(image), size);
        EXPECT_EQ(ReadInPieces(*source), Decoded{" EI"}) << filter.name << size;
      }
    }
  }
}

TEST(Filters, DecodeKnownAndDamagedData) {
  // In 9-bit codes, 80 10 60 40 reads 256, 65, 258. Code 258 is the entry just being defined, so
  // it gives AA after the A, and then the data stops without an end code. In 80 40 80 the same 258
  // comes right after the clear code, where nothing can define it.
  const FilterOpener lzw = Lzw().decode;
  const struct {
    FilterOpener open;
    std::string encoded;
    // Bytes decoded before the damage still count. With the predictor, the row tagged 0 yields ab,
    // and the tag 5, which PNG does not define, then fails.
    Decoded expected;
  } cases[] = {
      {ASCIIHexDecodeStmOpen, "4A 6b\n7>", {"Jkp"}},
      {ASCIIHexDecodeStmOpen, "4A4", {"J@"}},
      {ASCIIHexDecodeStmOpen, "4A4G", {"J", kErrFileIO}},
      {ASCII85DecodeStmOpen, "z s8W-!~>", {"\0\0\0\0\xFF\xFF\xFF\xFF"s}},
      {ASCII85DecodeStmOpen, "zs8W-\"", {"\0\0\0\0"s, kErrFileIO}},
      {ASCII85DecodeStmOpen, "!z", {"", kErrFileIO}},
      {ASCII85DecodeStmOpen, "87cUR!~>", {"Hell", kErrFileIO}},
      {ASCII85DecodeStmOpen,
       "*'!~>",
       {"\x1C"
        "9"}},  // a short group that no encoder writes
      {RunLengthDecodeStmOpen,
       "\2ABC\xFE"
       "D",
       {"ABCDDD"}},
      {RunLengthDecodeStmOpen, "\5ABC", {"ABC", kErrFileIO}},
      {lzw, "\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", {"-----A---B"}},  // ISO 32000-1, 7.4.4.2
      {lzw, "\x80\x10\x60\x40", {"AAA", kErrFileIO}},
      {lzw, "\x80\x40\x80", {"", kErrFileIO}},
      {lzw, "\x20\x90\xA0\x20", {"AB"}},  // no clear code before the data
      {Flate().decode, "", {""}},
      {Flate().decode, "not flate", {"", kErrFileIO}},
      {Flate({kPredictorPngUp, 2}).decode,
       EncodeWith(Flate().encode, "\0ab\5cd"s),
       {"ab", kErrFileIO}},
  };
  for (const auto& [open, encoded, expected] : cases) {
    EXPECT_EQ(DecodeWith(open, encoded), expected) << testing::PrintToString(encoded);
  }
}

TEST(Filters, EncodeToKnownBytes) {
  // Empty data gets no clear code, just the end code 257 in 9 bits and 7 bits of padding.
  EXPECT_EQ(EncodeWith(Lzw().encode, ""), "\x80\x80");
  // A 4 KB window, and an empty block flushed before the last.
  EXPECT_EQ(EncodeWith(Flate().encode, ""), "\x48\x89\x02\x0C\0\0\0\0\x01"s);
  // Effort 0 stores the bytes as they are, behind their count 9 and its complement 0xFFF6. The
  // last four bytes are the Adler-32, whose low half is 1 + 3 * (97 + 98 + 99) = 883, or 0x0373.
  EXPECT_EQ(EncodeWith(Opener<FlateEncodeStmOpen>(FlateParams{.effort = 0}), "abcabcabc"),
            "\x28\x15\0\x09\0\xF6\xFF"
            "abcabcabc"
            "\x02\x04\0\0\xFF\xFF\x11\x3D\x03\x73"s);
  // A lone zero byte takes two digits, since z stands for four zero bytes.
  EXPECT_EQ(EncodeWith(ASCII85EncodeStmOpen, "\0"s), "!!~>");
  EXPECT_EQ(EncodeWith(ASCIIHexEncodeStmOpen, std::string(32, '\xAA')),
            std::string(64, 'A') + "\n>");
  // A run of n is written as 257 - n, so 0x81 is 128 and 0xD5 is 44: 128 + 128 + 44 = 300.
  EXPECT_EQ(EncodeWith(Opener<RunLengthEncodeStmOpen>(0), std::string(300, 'x')),
            "\x81x\x81x\xD5x\x80");
  // With 3 given, no run crosses a multiple of 3 bytes: the fourth x goes into the next group as a
  // literal.
  EXPECT_EQ(EncodeWith(Opener<RunLengthEncodeStmOpen>(3), "xxxxyz"), "\xFEx\2xyz\x80");
}

// Reads LZW codes as a decoder with the given early change does, and counts those that come after
// the first clear code and before the next one.
int CodesBetweenClears(const std::string& encoded, int early_change) {
  constexpr int kClear = 256;
  size_t bit = 0;
  int width = 9;
  // Takes bits from the highest down. A stream without a second clear code ends in an exception
  // from at(), not in an endless loop.
  const auto read = [&] {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) {
      code = code << 1 | (static_cast<uint8_t>(encoded.at(bit / 8)) >> (7 - bit % 8) & 1);
    }
    return code;
  };
  EXPECT_EQ(read(), kClear);
  int count = 0;
  for (int next = 258; read() != kClear; ++count) {
    // The first code after a clear has no predecessor to extend, so it defines nothing.
    if (count > 0 && next < 4096) ++next;
    // With the early change, codes grow to 10 bits once next is 511, and without it at 512.
    if (next + early_change >= 1 << width && width < 12) ++width;
  }
  return count;
}

TEST(Lzw, ClearsBeforeADecoderNeedsAnEntryPastTheLast) {
  std::string data(65536, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 ^ i >> 8);
  // A decoder defines an entry on every code after the first, and 4095 is the last it may define,
  // with or without the early change: 3837 codes that add entries 258 to 4094, then the pending
  // string and the byte that ended it.
  EXPECT_EQ(CodesBetweenClears(EncodeWith(Lzw({.early_change = false}).encode, data), 0), 3839);
  EXPECT_EQ(CodesBetweenClears(EncodeWith(Lzw().encode, data), 1), 3839);
}

TEST(Filters, FailuresBelowArePassedOn) {
  const std::string data = SampleData(20000);
  for (const FilterPair& filter : SelfDelimitingFilters()) {
    const std::string half = EncodeWith(filter.encode, data).substr(0, 3000);
    const Decoded decoded =
        ReadInPieces(*filter.decode(MakeStream<TrickleSource>(half, 100, true)));
    // The cut data alone would be a format error, but the source's own error must win.
    EXPECT_EQ(decoded.error, kErrFileRead) << filter.name;
    // Hex spends two digits on a byte, so 3000 characters give somewhat under 1500 bytes, hence
    // the modest bound.
    EXPECT_TRUE(decoded.data.size() > 1000 && data.starts_with(decoded.data)) << filter.name;

    char small[100];
    StmPtr encoder = filter.encode(StmPtr(KSCharVecStmOpen(small, sizeof small, false)));
    // The result is ignored because a filter may hold data back. Whenever the write fails, Close
    // has to report it.
    encoder->Write(data);
    EXPECT_EQ(encoder.Close(), kErrFileWrite) << filter.name;
  }
}

// A wrong check value ends the data as cleanly as a sound one, but is told to the opener, once.
TEST(Flate, WholeBuffersBehaveAsTheStreamDoes) {
  const std::string data = SampleData(50000) + std::string(3 << 20, 'z');
  Bytes packed;
  Deflate(AsBytes(data), packed);
  const std::string sound(AsChars(packed));
  const std::string cut = sound.substr(0, 9000);
  // The last four bytes of the zlib data are its check value.
  const std::string bad_checksum = sound.substr(0, sound.size() - 4) + "XXXX";
  int told = 0;
  const FlateParams telling = {.on_wrong_check = [&told] { ++told; }};
  for (const std::string& encoded : {sound, cut, bad_checksum}) {
    const int wanted = encoded == bad_checksum ? 1 : 0;
    Bytes out;
    told = 0;
    const KSErrorCode error =
        Inflate(AsBytes(encoded), out, {}, 0, SIZE_MAX, telling.on_wrong_check);
    // Even the cut data ends without an error, so only the size tells it from the whole.
    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(told, wanted);
    EXPECT_EQ(out.size() == data.size(), encoded != cut);
    EXPECT_TRUE(!out.empty() && data.starts_with(AsChars(out)));
    EXPECT_EQ(DecodeWith(Flate().decode, encoded), (Decoded{std::string(AsChars(out)), error}));
    told = 0;
    EXPECT_EQ(ReadInPieces(*FlateDecodeStmOpen(OpenMemoryReader(AsBytes(encoded)), telling)),
              (Decoded{std::string(AsChars(out)), error}));
    EXPECT_EQ(told, wanted);
  }
  Bytes start;
  // The output limit ends the data early, and that is no error either.
  EXPECT_EQ(Inflate(packed, start, {}, 0, 1000), kNoError);
  EXPECT_EQ(AsChars(start), data.substr(0, 1000));
}

TEST(Flate, TablesGrowWithTheEffort) {
  std::string data(65536, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 ^ i >> 8);
  // What zlib gives with the window and hash table that each effort picks.
  const std::pair<int32_t, size_t> sizes[] = {{-1, 47956}, {1, 66190}, {6, 47956}, {9, 21791}};
  for (const auto& [effort, size] : sizes) {
    const std::string encoded =
        EncodeWith(Opener<FlateEncodeStmOpen>(FlateParams{.effort = effort}), data);
    // Exact sizes pin down the compressor's settings, which a round trip would not notice.
    EXPECT_EQ(encoded.size(), size) << effort;
    EXPECT_EQ(DecodeWith(Flate().decode, encoded), Decoded{data});
  }
}

TEST(Flate, RefusesUnusableParameters) {
  // In the last entry, 1 << 30 columns of 4 colours make 1 << 32 samples, more than 32 bits can
  // hold.
  const FlateParams unusable[] = {{.effort = 12}, {.effort = -3}, {{3}},
                                  {{2, 1, 1, 3}}, {{12, 0}},      {{12, 1 << 30, 4}}};
  for (const FlateParams& params : unusable) {
    EXPECT_FALSE(FlateEncodeStmOpen(StmPtr(KSCountStmNew()), params));
  }
}

TEST(FilterEntries, CloseTheirBaseOnlyWhenAsked) {
  Bytes packed;
  StmPtr sink = OpenMemoryWriter(packed);
  const KSStm encoder = KSStmOpenFlateEncode(sink.get(), false);
  // The result counts items of 2 bytes, not bytes.
  EXPECT_EQ(KSStmWrite("text", 2, 2, encoder), 2);
  EXPECT_EQ(KSStmClose(encoder), 0);
  // The sink still works after its encoder is closed. The extra bytes also land behind the flate
  // data, where the decoder below must not take them for its own.
  EXPECT_TRUE(sink->Write("more") && sink->Flush());

  bool released = false;
  const auto release = [](void* flag, const void*) { *static_cast<bool*>(flag) = true; };
  const KSStm source = KSIOMemRdStmNew(packed.data(), packed.size(), release, &released).release();
  const KSDCTDecodeParamsRec too_long = {.size = 17};
  KSDCTInfoRec info = {.size = sizeof info};
  // A failed open leaves the source alone even though closing was asked for, as the next decoder
  // reads from it.
  EXPECT_EQ(KSStmOpenDCTDecode(source, true, &too_long, &info), nullptr);
  StmPtr decoder(KSStmOpenFlateDecode(source, true));
  EXPECT_EQ(ReadInPieces(*decoder), Decoded{"text"});
  EXPECT_FALSE(released);
  decoder.Close();
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace zolf::test
