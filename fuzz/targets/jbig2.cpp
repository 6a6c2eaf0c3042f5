// Decodes JBIG2 data, twice, with globals. Two bytes in front give the length of the globals,
// which come next.

#include "codecs/jbig2/decoder.h"
#include "runtime/error.h"
#include "support/target.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  if (input.size() < 2) return;
  const size_t length = std::min<size_t>(input[0] << 8 | input[1], input.size() - 2);
  const ByteSpan globals_data = input.subspan(2, length);
  const ByteSpan data = input.subspan(2 + length);
  if (Jbig2PagePixels(data) > kMostJbig2PagePixels) return;
  JBIG2Globals globals(globals_data);
  // The second image starts from what the first decoded of the globals.
  for (int image = 0; image < 2; ++image) Try([&] { JBIG2DecodeEmbedded(globals, data); });
}

}  // namespace zolf::fuzz
