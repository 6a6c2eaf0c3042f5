#include <cstring>

#include "cos/streams/stream_access.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/memory.h"
#include "threed/view.h"

namespace zolf::threed {

void PD3DViewGetSnapshotPixels(const _t_PD3DView& view, uint8_t** pixels, int32_t* width,
                               int32_t* height, CosValue source) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (source.IsNull()) source = view.mSnapshot;
  if (source.IsNull() || !pixels) return;
  if (!source.IsStream()) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType(snapCos) == CosStream");
    return;
  }
  const CosDict attributes = source.AsDict();
  const std::optional<int32_t> w = attributes.FindInt("Width");
  const std::optional<int32_t> h = attributes.FindInt("Height");
  if (w && width) *width = *w;
  if (h && height) *height = *h;
  if (!w || !h || *w == 0 || *h == 0) return;
  // A size that is negative or past the limit is refused as an allocation that failed.
  const int64_t bytes = int64_t{*w} * int64_t{*h} * 4;
  if (*w < 0 || *h < 0 || bytes > limits::kViewSnapshotBytes) {
    *pixels = nullptr;
    return;
  }
  // Zeroed, so that a short stream leaves black, transparent pixels rather than stale memory.
  auto* buffer = static_cast<uint8_t*>(KScalloc(static_cast<size_t>(bytes), 1));
  *pixels = buffer;
  if (!buffer) return;
  const KSErrorCode error = Try([&] {
    StmPtr stream = CosStreamOpenInternal(source, kCosOpenFiltered);
    stream->Read({buffer, static_cast<size_t>(bytes)});
  });
  if (error != kNoError) {
    KSfree(buffer);
    *pixels = nullptr;
    Raise(error);
  }
}

}  // namespace zolf::threed
