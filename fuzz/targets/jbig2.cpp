// Decodes JBIG2 data, twice, with globals. Two bytes in front give the length of the globals,
// which come next.

#include <cstdlib>

#include "codecs/jbig2/decoder.h"
#include "runtime/error.h"
#include "support/target.h"

namespace zolf::fuzz {
namespace {

// The first image reads as much of the page as an image of 2^22 pixels would.
constexpr uint64_t kImageBytes = uint64_t{1} << 19;

}  // namespace

void Run(ByteSpan input) {
  if (input.size() < 2) return;
  const size_t length = std::min<size_t>(input[0] << 8 | input[1], input.size() - 2);
  const ByteSpan globals_data = input.subspan(2, length);
  const ByteSpan data = input.subspan(2 + length);
  JBIG2Globals globals(globals_data);
  std::optional<JBIG2Image> first;
  Try([&] { first = JBIG2DecodeEmbedded(globals, data, kImageBytes); });
  // The second starts from what the first decoded of the globals, and reads half as much, which
  // must be the start of the first.
  const uint64_t half = first ? first->rows.size() / 2 + 1 : kImageBytes;
  std::optional<JBIG2Image> second;
  Try([&] { second = JBIG2DecodeEmbedded(globals, data, half); });
  if (first && second &&
      (second->rows.size() < half || second->rows.size() > first->rows.size() ||
       !std::equal(second->rows.begin(), second->rows.end(), first->rows.begin()))) {
    std::abort();
  }
}

}  // namespace zolf::fuzz
