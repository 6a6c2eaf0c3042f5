// Decodes data. Five bytes in front choose the filter and its parameters.

#include "cos/streams/filters.h"

#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/cos_doc.h"

namespace zolf::fuzz {
namespace {

// The first input byte, modulo the nine names, picks one: 12 gives index 3, FlateDecode.
constexpr const char* kFilters[] = {"ASCIIHexDecode", "ASCII85Decode",   "LZWDecode",
                                    "FlateDecode",    "RunLengthDecode", "CCITTFaxDecode",
                                    "DCTDecode",      "JBIG2Decode",     "JPXDecode"};
constexpr size_t kHeaderBytes = 5;
// Caps what is drawn from the chain at 16 MiB, since a few bytes of input can expand without
// practical limit.
constexpr uint64_t kMostOutput = 16 << 20;
constexpr uint32_t kImageRows = 4096;

// Reads header[1] to header[4], so the caller must have checked for five bytes. Masks and offsets
// keep Columns in 1 to 256, Colors in 1 to 16, BitsPerComponent a power of two up to 128, and K in
// -1 to 2. For example, header[2] = 0x2C gives Predictor 12 and Colors 3.
CosDict ParametersFrom(CosDoc doc, ByteSpan header) {
  const CosDict parameters = CosValue(CosNewDict(doc, false, 0)).AsDict();
  parameters.PutInt("Columns", header[1] + 1);
  parameters.PutInt("Predictor", header[2] & 15);
  parameters.PutInt("Colors", (header[2] >> 4) + 1);
  parameters.PutInt("BitsPerComponent", 1 << (header[3] & 7));
  parameters.PutInt("K", (header[3] >> 6) - 1);
  parameters.PutInt("EarlyChange", header[4] & 1);
  parameters.PutBool("EncodedByteAlign", header[4] & 2);
  parameters.PutBool("EndOfLine", header[4] & 4);
  parameters.PutInt("DamagedRowsBeforeError", header[4] >> 4);
  return parameters;
}

}  // namespace

void Run(ByteSpan input) {
  if (input.size() < kHeaderBytes) return;
  const std::string_view name = kFilters[input[0] % std::size(kFilters)];
  const CosDoc doc = CosDocCreate(0);
  const ScopeExit close([&] { CosDocClose(doc); });
  // data() can stand for a C string because name views a whole literal, with its terminator.
  const CosValue filter = CosNewNameFromString(doc, false, name.data());
  // The image is as wide as the rows of the predictors.
  const CosFilterContext image = {.image_width = input[1] + 1u, .image_height = kImageRows};
  // Skip pulls the decoded bytes through without keeping them. The chain is a temporary, gone
  // before doc closes.
  CosBuildFilterChain(OpenMemoryReader(input.subspan(kHeaderBytes)), filter,
                      ParametersFrom(doc, input), FilterDirection::kDecode, image)
      ->Skip(kMostOutput);
}

}  // namespace zolf::fuzz
