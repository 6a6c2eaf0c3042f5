// Decodes JPEG 2000 data through its filter, after a corner of it at its smallest size and at its
// full size, as drawing a part of a page does.

#include "codecs/jpx/filters.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "support/target.h"

namespace zolf::fuzz {
namespace {

constexpr uint64_t kMostOutput = 16 << 20;

}  // namespace

void Run(ByteSpan input) {
  const StmPtr decoded = JPEG2000DecodeStmOpen(OpenMemoryReader(input));
  if (const Ref<const jpx::Image> image = JPXImageGetCodecImage(*decoded)) {
    for (const int level : {0, image->max_level()}) {
      const jpx::Rect bounds = image->Bounds(level);
      const jpx::Rect corner = {bounds.x0, bounds.y0, bounds.x0 + bounds.width() / 2 + 1,
                                bounds.y0 + bounds.height() / 2 + 1};
      Try([&] { image->Decode(corner, level, {}); });
    }
  }
  decoded->Skip(kMostOutput);
}

}  // namespace zolf::fuzz
