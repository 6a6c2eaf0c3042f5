// Baseline and extended frames: one scan that restarts at each row of MCUs, so that rows are coded
// in parallel.

#include <algorithm>

#include "codecs/jpeg/encoding/frame_coder.h"
#include "codecs/jpeg/encoding/symbol_sinks.h"
#include "codecs/jpeg/shared_work.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kPixelsPerWorker = 1 << 18;
// Fitted tables are fitted to every tenth MCU of each row.
constexpr size_t kSampledColumnStep = 10;
// The largest size category of a DC difference and of an AC coefficient, which the forward
// transform keeps to.
constexpr int kLargestDcSize = 11;
constexpr int kLargestAcSize = 10;

template <class Sink>
void CodeBlock(Sink& sink, size_t table, const Block& block, int& previous_dc) {
  CodeValue(sink, table, 0, block[0] - std::exchange(previous_dc, block[0]));
  int zeros = 0;
  for (size_t k = 1; k < block.size(); ++k) {
    if (const int value = block[kNaturalOrder[k]]) {
      CodeValue(sink, kFirstAcTable + table, std::exchange(zeros, 0), value);
    } else {
      ++zeros;
    }
  }
  if (zeros > 0) sink.Symbol(kFirstAcTable + table, kEndOfBlock);
}

class SequentialCoder final : public FrameCoder {
 public:
  SequentialCoder(const ImagePlan& plan, SegmentWriter& out, ByteSpan whole_image)
      : plan_(plan), out_(out) {
    for (uint8_t c = 0; c < plan.frame.component_count; ++c) {
      const uint8_t table = plan.frame.process == Process::kBaseline ? c > 0 : c;
      scan_.members.push_back({c, table, table});
    }
    codes_ =
        out.WriteHuffmanTables(whole_image.empty() ? FixedTables() : FittedTables(whole_image));
    out.WriteScanHeader(scan_);
  }

  void Code(ByteSpan rows) override {
    const size_t row_size = plan_.McuRowBytes();
    const size_t rows_per_worker =
        DivideRoundingUp(kPixelsPerWorker * plan_.frame.component_count, row_size);
    while (!rows.empty()) {
      const ByteSpan band =
          rows.first(std::min(rows.size(), plan_.workers * rows_per_worker * row_size));
      Vector<Bytes> coded(DivideRoundingUp(band.size(), row_size));
      SharedWork("JPEG/Encode", coded.size(), DivideRoundingUp(coded.size(), rows_per_worker),
                 [&](size_t row, size_t) {
                   SymbolWriter writer(codes_, coded[row]);
                   CodeRow(writer, band.subspan(row * row_size));
                   writer.Finish();
                 })
          .Finish();
      for (const Bytes& row : coded) WriteRow(row);
      rows = rows.subspan(band.size());
    }
  }

 private:
  size_t TableCount() const { return scan_.members.back().dc_table + 1; }

  HuffmanSpecs FixedTables() const {
    HuffmanSpecs specs;
    for (size_t table = 0; table < TableCount(); ++table) {
      specs[table] = FixedDcSpec(table);
      specs[kFirstAcTable + table] = FixedAcSpec(table);
    }
    return specs;
  }

  // Tables from the counts of every tenth MCU of each row (ITU-T T.81, K.2), with one more count
  // for every symbol that a block can need, so that the rest of the image has codes too. Rows are
  // counted in parallel, each thread on its own.
  HuffmanSpecs FittedTables(ByteSpan image) const {
    const size_t row_size = plan_.McuRowBytes();
    const size_t rows = DivideRoundingUp(image.size(), row_size);
    const size_t rows_per_worker =
        DivideRoundingUp(kPixelsPerWorker * plan_.frame.component_count, row_size);
    const size_t threads = std::clamp<size_t>(DivideRoundingUp(rows, rows_per_worker), 1,
                                              std::max<size_t>(plan_.workers, 1));
    Vector<SymbolCounter> counters(threads);
    SharedWork("JPEG/Count", rows, threads, [&](size_t row, size_t thread) {
      CountSampledRow(counters[thread], image.subspan(row * row_size));
    }).Finish();
    SymbolCounter total;
    for (const SymbolCounter& counter : counters) total.Add(counter);
    for (size_t table = 0; table < kFirstAcTable; ++table) {
      for (int size = 0; size <= kLargestDcSize; ++size) total.Symbol(table, size);
      for (int zeros = 0; zeros < 16; ++zeros) {
        for (int size = 1; size <= kLargestAcSize; ++size)
          total.Symbol(kFirstAcTable + table, zeros << 4 | size);
      }
      total.Symbol(kFirstAcTable + table, kSixteenZeros);
      total.Symbol(kFirstAcTable + table, kEndOfBlock);
    }
    HuffmanSpecs specs;
    for (size_t table = 0; table < TableCount(); ++table) {
      for (const size_t i : {table, kFirstAcTable + table}) specs[i] = OptimalSpec(total.counts[i]);
    }
    return specs;
  }

  // Counts the MCUs 0, 10, 20... of one row. Each component's blocks are taken as they lie in a
  // strip of those MCUs side by side, row of blocks by row of blocks, and each row of MCUs starts
  // its DC prediction afresh.
  void CountSampledRow(SymbolCounter& counter, ByteSpan rows) const {
    const size_t sampled = DivideRoundingUp(plan_.frame.McuColumns(), kSampledColumnStep);
    Block blocks[kMaxBlocksPerMcu];
    Vector<Block> strip;
    for (const ScanHeader::Member& member : scan_.members) {
      const Component& sampling = plan_.frame.components[member.component];
      const size_t across = sampling.h;
      strip.resize(sampled * across * sampling.v);
      for (size_t n = 0; n < sampled; ++n) {
        plan_.MakeBlocks(rows, n * kSampledColumnStep, member.component, blocks);
        for (size_t y = 0; y < size_t{sampling.v}; ++y) {
          for (size_t x = 0; x < across; ++x)
            strip[(y * sampled + n) * across + x] = blocks[y * across + x];
        }
      }
      int previous_dc = 0;
      for (const Block& block : strip) CodeBlock(counter, member.dc_table, block, previous_dc);
    }
  }

  template <class Sink>
  void CodeRow(Sink& sink, ByteSpan rows) const {
    std::array<int, kMaxComponents> previous_dc = {};
    Block blocks[kMaxBlocksPerMcu];
    for (size_t column = 0; column < plan_.frame.McuColumns(); ++column) {
      for (const ScanHeader::Member& member : scan_.members) {
        const Component& sampling = plan_.frame.components[member.component];
        plan_.MakeBlocks(rows, column, member.component, blocks);
        for (const Block& block : std::span(blocks).first(sampling.h * sampling.v))
          CodeBlock(sink, member.dc_table, block, previous_dc[member.component]);
      }
    }
  }

  void WriteRow(ByteSpan coded) {
    if (rows_written_ > 0) out_.WriteMarker(kRst0 + (rows_written_ - 1) % kRestartMarkerCount);
    out_.WriteData(coded);
    ++rows_written_;
  }

  const ImagePlan& plan_;
  SegmentWriter& out_;
  ScanHeader scan_;
  PerTable<HuffmanCodes> codes_;
  size_t rows_written_ = 0;
};

}  // namespace

std::unique_ptr<FrameCoder> MakeSequentialCoder(const ImagePlan& plan, SegmentWriter& out,
                                                ByteSpan whole_image) {
  return std::make_unique<SequentialCoder>(plan, out, whole_image);
}

}  // namespace zolf::jpeg
