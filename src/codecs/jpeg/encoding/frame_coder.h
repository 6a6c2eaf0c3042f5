// The encoder's second stage: turning rows of pixels into the scans of one kind of frame.
#pragma once

#include <algorithm>
#include <memory>

#include "codecs/jpeg/encoding/color_converter.h"
#include "codecs/jpeg/encoding/forward_dct.h"
#include "codecs/jpeg/encoding/segment_writer.h"

namespace zolf::jpeg {

// What the frame coders need to know of an image. Nothing in it changes while they run.
struct ImagePlan {
  // A worker is given rows of MCUs of at least this many pixels at a time.
  static constexpr size_t kPixelsPerWorker = 1 << 15;

  size_t RowBytes() const { return frame.width * frame.component_count; }
  size_t McuRowBytes() const { return RowBytes() * frame.max_v * kBlockSide; }
  size_t McuRowsPerWorker() const {
    return DivideRoundingUp(kPixelsPerWorker * frame.component_count, McuRowBytes());
  }
  // The rows of MCUs that are coded side by side, some for each worker.
  size_t BandRows() const { return std::min(workers * McuRowsPerWorker(), frame.McuRows()); }
  // Makes the quantised blocks that a component has in one MCU; see ConvertComponent.
  void MakeBlocks(ByteSpan rows, size_t mcu_column, size_t component, Block* blocks) const {
    ConvertComponent(frame, layout, rows, mcu_column, component, blocks);
    const Component& sampling = frame.components[component];
    for (int i = 0; i < sampling.h * sampling.v; ++i) transforms[component].Apply(blocks[i]);
  }

  Frame frame;
  PixelLayout layout = PixelLayout::kNative;
  std::array<ForwardDct, kMaxComponents> transforms;
  size_t workers = 1;
};

inline constexpr size_t kMaxBlocksPerMcu = 10;

class FrameCoder : public KSAlloc {
 public:
  virtual ~FrameCoder() = default;
  // Takes the next rows: whole rows of MCUs, or all that is left. The last ones end the scans,
  virtual void Code(ByteSpan rows) = 0;
  // or what the coder still holds of them goes out here, once the caller's rows have gone.
  virtual void End() {}
};

// With `fit_tables` the Huffman tables are fitted to the image, whose rows are kept as symbols
// until the last one comes; without, the tables are fixed and rows are written as they come.
std::unique_ptr<FrameCoder> MakeSequentialCoder(const ImagePlan& plan, SegmentWriter& out,
                                                bool fit_tables);

// `refinements` is how many low bits, 0 to 2, the first AC scans leave to later ones.
std::unique_ptr<FrameCoder> MakeProgressiveCoder(const ImagePlan& plan, SegmentWriter& out,
                                                 uint8_t refinements);

}  // namespace zolf::jpeg
