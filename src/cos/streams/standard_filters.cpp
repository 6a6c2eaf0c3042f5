/*
 * Holds the table of the standard filters and the adapters that give each codec's opener the
 * common form of CosFilterOpener. An adapter reads the parameter dictionary into the codec's own
 * struct and hands over the source or sink. WithoutParams and WithParams serve codecs that need
 * nothing else, while the decoders for JBIG2, DCT and Flate and the Crypt filter also draw on the
 * chain's context. The readers mostly start from defaults and overwrite only what the dictionary
 * gives.
 */
#include "cos/streams/standard_filters.h"

#include <algorithm>
#include <bit>

#include "codecs/ascii/simple_filters.h"
#include "codecs/ccitt/ccitt.h"
#include "codecs/jbig2/filters.h"
#include "codecs/jpeg/decode_filter.h"
#include "codecs/jpeg/encode_filter.h"
#include "codecs/jpeg/error.h"
#include "codecs/lzw/lzw.h"
#include "cos/objects/cipher.h"
#include "cos/streams/jpx_params.h"
#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

constexpr int32_t kMaxBitsPerComponent = 16;
// ReadSampling relies on this bound: the arrays for sampling factors in DCTEncodeParams must have
// room for this many.
constexpr int32_t kMaxJpegComponents = 4;

// Each leaves the default in place when the key is absent.
template <typename Integer>
void ReadInteger(CosDict params, KSAtom key, Integer& value) {
  // A number that does not fit the field raises here, so that a wrapped value never reaches a
  // codec.
  if (const auto found = params.Find(key)) value = CheckedCast<Integer>(CosIntegerValue(*found));
}

void ReadBoolean(CosDict params, KSAtom key, bool& value) {
  if (const auto found = params.Find(key)) value = CosBooleanValue(*found);
}

// Reads without judging the values. ReadFlateParams tests them with IsValid, and ReadLzwParams
// tests that they fit 16 bits.
PredictorParams ReadPrediction(CosDict params) {
  PredictorParams prediction;
  ReadInteger(params, atoms::Predictor, prediction.predictor);
  ReadInteger(params, atoms::Columns, prediction.columns);
  ReadInteger(params, atoms::Colors, prediction.colors);
  ReadInteger(params, atoms::BitsPerComponent, prediction.bits_per_component);
  return prediction;
}

bool IsValid(const PredictorParams& prediction) {
  const int32_t kind = prediction.predictor;
  // As an unsigned number, a negative depth becomes huge and fails the upper bound: -8 turns into
  // 4294967288. Together with the single-bit test, only 1, 2, 4, 8 and 16 pass.
  const auto bits = static_cast<uint32_t>(prediction.bits_per_component);
  return (kind == kPredictorNone || kind == kPredictorTiff ||
          (kind >= kPredictorPngNone && kind <= kPredictorPngOptimum)) &&
         prediction.columns > 0 && prediction.colors > 0 && std::has_single_bit(bits) &&
         bits <= kMaxBitsPerComponent;
}

LzwParams ReadLzwParams(CosDict params) {
  const PredictorParams prediction = ReadPrediction(params);
  for (const int32_t value : {prediction.predictor, prediction.columns, prediction.colors,
                              prediction.bits_per_component}) {
    // Called only to raise, since the result is dropped. The fields are wider than 16 bits, so
    // 40000 columns would pass ReadInteger but are refused here.
    CheckedCast<int16_t>(value);
  }
  // Stays 1 when the key is absent. Any number but 0 counts as true.
  int16_t early_change = 1;
  ReadInteger(params, atoms::EarlyChange, early_change);
  return {prediction, early_change != 0};
}

CcittParams ReadCcittParams(CosDict params) {
  CcittParams ccitt;
  ReadBoolean(params, atoms::Uncompressed, ccitt.uncompressed);
  ReadInteger(params, atoms::K, ccitt.k);
  ReadBoolean(params, atoms::EndOfLine, ccitt.end_of_line);
  ReadBoolean(params, atoms::EncodedByteAlign, ccitt.encoded_byte_align);
  ReadInteger(params, atoms::Columns, ccitt.columns);
  ReadInteger(params, atoms::Rows, ccitt.rows);
  ReadBoolean(params, atoms::EndOfBlock, ccitt.end_of_block);
  ReadBoolean(params, atoms::BlackIs1, ccitt.black_is_1);
  ReadInteger(params, atoms::DamagedRowsBeforeError, ccitt.damaged_rows_before_error);
  return ccitt;
}

JBIG2EncodeParams ReadJbig2EncodeParams(CosDict params) {
  // Set before the keys are read, so only an explicit false under /DoHalftoneCoding turns
  // omit_blank off.
  JBIG2EncodeParams jbig2 = {.omit_blank = true};
  uint8_t quality = 0;  // only checked: the coding is always lossless
  // Raises for a quality outside 0 to 255, though the value goes nowhere.
  ReadInteger(params, atoms::JB2Quality, quality);
  ReadInteger(params, atoms::Width, jbig2.width);
  ReadInteger(params, atoms::Height, jbig2.height);
  ReadBoolean(params, atoms::InvertImage, jbig2.black_is_1);
  ReadBoolean(params, atoms::CompleteJB2File, jbig2.stand_alone);
  ReadBoolean(params, atoms::DoHalftoneCoding, jbig2.omit_blank);
  return jbig2;
}

// Fetches the factors and raises for more than four. DecodeDct calls it for that check alone.
CosArray SamplingArray(CosDict params, KSAtom key) {
  const CosArray factors = params.Get(key);
  Require(factors.size() <= kMaxJpegComponents, kErrJpegFilter);
  return factors;
}

// `factors` must hold at least kMaxJpegComponents elements, as the loop does not test for its end.
// A shorter array in the dictionary leaves the remaining factors at their defaults.
void ReadSampling(CosDict params, KSAtom key, std::span<int> factors) {
  auto next = factors.begin();
  for (const CosValue factor : SamplingArray(params, key))
    *next++ = CheckedCast<int16_t>(CosIntegerValue(factor));
}

DCTEncodeParams ReadDctEncodeParams(CosDict params) {
  DCTEncodeParams dct;
  ReadInteger(params, atoms::Columns, dct.columns);
  ReadInteger(params, atoms::Rows, dct.rows);
  ReadInteger(params, atoms::Colors, dct.colors);
  ReadInteger(params, atoms::ColorTransform, dct.color_transform);
  if (const auto quality = params.Find(atoms::QFactor))
    dct.quality_factor = CosFloatValue(*quality);
  ReadSampling(params, atoms::HSamples, dct.h_samples);
  ReadSampling(params, atoms::VSamples, dct.v_samples);
  return dct;
}

// Tells whether a globals stream names itself as its own globals, in which case opening it would
// mean opening it again. Handles are compared, so it is the same object that counts, not equal
// contents. A longer circle is not seen here and ends at the nesting limit of CosBuildFilterChain.
bool IsItsOwnJbig2Globals(CosStream stream) {
  const auto names_stream = [stream](CosDict params) {
    return params.Get(atoms::JBIG2Globals).handle() == stream.handle();
  };
  const CosArray params = stream.Get(atoms::DecodeParms);
  // The parameters may be an array with one entry for each filter or a single dictionary, and both
  // forms are searched.
  return params ? std::any_of(params.begin(), params.end(), names_stream) : names_stream(params);
}

// The image is one bit deep, and all that it reads of the page is its own size.
StmPtr DecodeJbig2(StmPtr source, CosValue params, const CosFilterContext& context) {
  // Rows are rounded up to whole bytes: 10 columns and 3 rows give (10 + 7) / 8 = 2 bytes a row
  // and 6 in all. The sum is made in 64 bits because a width near the 32-bit limit would wrap. An
  // unknown size gives 0.
  JBIG2DecodeParams jbig2 = {
      .encoded_length = context.encoded_length,
      .read_bytes = (uint64_t{context.image_width} + 7) / 8 * context.image_height,
  };
  if (const CosStream globals = CosDict(params).Get(atoms::JBIG2Globals)) {
    // Has to come before the globals are opened, since opening them is what would recurse.
    Require(!IsItsOwnJbig2Globals(globals), kErrBadParameter);
    jbig2.globals = CosStreamOpenInternal(globals);
  }
  return JBIG2DecodeStmOpen(std::move(source), std::move(jbig2));
}

StmPtr DecodeDct(StmPtr source, CosValue params, const CosFilterContext& context) {
  // Decoding does not use the sampling factors, but a list that is too long is still refused.
  for (const KSAtom key : {atoms::HSamples, atoms::VSamples}) SamplingArray(params, key);
  // A value of its own for an absent key keeps it apart from an explicit /ColorTransform of 0.
  int16_t transform = DCTDecodeParams::kTransformNotGiven;
  ReadInteger(params, atoms::ColorTransform, transform);
  // Data of unknown length, as in an inline image, may have more behind it.
  KSErrorCode refusal = kNoError;
  StmPtr filter = DCTDecodeStmOpen(std::move(source), {.color_transform = transform}, nullptr,
                                   /*uncached=*/context.encoded_length == 0, &refusal);
  // Data that the decoder refuses are no shortage of memory: the codec's failure is this filter's.
  if (!filter && refusal != kNoError) Raise(refusal == kErrJpegCodec ? kErrJpegFilter : refusal);
  // May still be null when the decoder gave no reason. OpenFilter then raises kErrNoMemory.
  return filter;
}

StmPtr DecodeFlate(StmPtr source, CosValue params, const CosFilterContext& context) {
  FlateParams flate = ReadFlateParams(params);
  // Only decoding has a check to report, so the encoder in the table takes ReadFlateParams as it
  // is.
  flate.on_wrong_check = ReportWrongFlateCheck(context.doc, context.stream);
  return FlateDecodeStmOpen(std::move(source), flate);
}

StmPtr DecodeJpx(StmPtr source, CosValue /*params*/, const CosFilterContext& /*context*/) {
  return JPEG2000DecodeStmOpen(std::move(source));
}

// Each codec opener given as template argument yields a plain function with the signature that the
// table needs.
template <auto Open>
StmPtr WithoutParams(StmPtr base, CosValue /*params*/, const CosFilterContext& /*context*/) {
  return Open(std::move(base));
}

template <auto Open, auto ReadParams>
StmPtr WithParams(StmPtr base, CosValue params, const CosFilterContext& /*context*/) {
  return Open(std::move(base), ReadParams(params));
}

// Its parameter is a bare row length. Anything else is the caller's mistake, not a shortage of
// memory, which is what a filter that opens to nothing would tell.
StmPtr EncodeRunLength(StmPtr sink, CosValue params, const CosFilterContext& /*context*/) {
  Require(!params || params.IsInteger(), kErrBadParameter);
  // Without a parameter the row length is 0.
  return RunLengthEncodeStmOpen(std::move(sink), params ? CosIntegerValue(params) : 0);
}

// The file's cipher does the work of this filter, before or after all the others. Its parameters
// must still name a filter that the document has or its security handler allows, also where there
// is no cipher, as in a document in the clear or for data held in memory.
template <bool kForWriting>
StmPtr PassCrypt(StmPtr base, CosValue params, const CosFilterContext& context) {
  // No stream is put on top: the filter only checks the name, and the base goes back unchanged.
  // Missing parameters name Identity, and `kForWriting` tells the check which direction is meant.
  CosCryptRequireFilter(context.doc, CosCryptFilterNamed(params), kForWriting);
  return base;
}

// FilterRegistry enters each row under its name and its abbreviation. Rows must not share either,
// as a later one would replace the earlier.
constexpr StandardFilter kStandardFilters[] = {
    {atoms::ASCIIHexDecode, atoms::AHx, WithoutParams<ASCIIHexDecodeStmOpen>,
     WithoutParams<ASCIIHexEncodeStmOpen>},
    {atoms::ASCII85Decode, atoms::A85, WithoutParams<ASCII85DecodeStmOpen>,
     WithoutParams<ASCII85EncodeStmOpen>},
    {atoms::LZWDecode, atoms::LZW, WithParams<LZWDecodeStmOpen, ReadLzwParams>,
     WithParams<LZWEncodeStmOpen, ReadLzwParams>},
    {atoms::FlateDecode, atoms::Fl, DecodeFlate, WithParams<FlateEncodeStmOpen, ReadFlateParams>},
    {atoms::RunLengthDecode, atoms::RL, WithoutParams<RunLengthDecodeStmOpen>, EncodeRunLength},
    {atoms::CCITTFaxDecode, atoms::CCF, WithParams<CCITTFaxDecodeStmOpen, ReadCcittParams>,
     WithParams<CCITTFaxEncodeStmOpen, ReadCcittParams>},
    {atoms::DCTDecode, atoms::DCT, DecodeDct, WithParams<DCTEncodeStmOpen, ReadDctEncodeParams>},
    {atoms::JBIG2Decode, atoms::kEmpty, DecodeJbig2,
     WithParams<JBIG2EncodeStmOpen, ReadJbig2EncodeParams>},
    {atoms::JPXDecode, atoms::kEmpty, DecodeJpx,
     WithParams<JPEG2000EncodeStmOpen, ReadJpxEncodeParams>},
    {atoms::Crypt, atoms::kEmpty, PassCrypt<false>, PassCrypt<true>},
};

}  // namespace

// The table is constant and lives as long as the program, so the span may be kept.
std::span<const StandardFilter> StandardFilters() { return kStandardFilters; }

FlateParams ReadFlateParams(CosDict params) {
  FlateParams flate = {ReadPrediction(params)};
  ReadInteger(params, atoms::Effort, flate.effort);
  // Serves decoding and encoding alike. Zero columns or a depth of 3 bits raise here, before any
  // codec sees them.
  Require(IsValid(flate.prediction), kErrFlateFilter);
  return flate;
}

}  // namespace zolf
