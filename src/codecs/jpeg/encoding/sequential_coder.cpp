// Baseline and extended frames: one scan that restarts at each row of MCUs, so that rows are coded
// in parallel.

#include <algorithm>

#include "codecs/jpeg/encoding/frame_coder.h"
#include "codecs/jpeg/encoding/symbol_sinks.h"
#include "codecs/jpeg/shared_work.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kPixelsPerWorker = 1 << 18;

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

  // Tables from the counts of every block (ITU-T T.81, K.2), so that they hold a code for each
  // symbol written and for nothing else. Rows are counted in parallel, each thread on its own.
  HuffmanSpecs FittedTables(ByteSpan image) const {
    const size_t row_size = plan_.McuRowBytes();
    const size_t rows = DivideRoundingUp(image.size(), row_size);
    const size_t rows_per_worker =
        DivideRoundingUp(kPixelsPerWorker * plan_.frame.component_count, row_size);
    const size_t threads = std::clamp<size_t>(DivideRoundingUp(rows, rows_per_worker), 1,
                                              std::max<size_t>(plan_.workers, 1));
    Vector<SymbolCounter> counters(threads);
    SharedWork("JPEG/Count", rows, threads, [&](size_t row, size_t thread) {
      CodeRow(counters[thread], image.subspan(row * row_size));
    }).Finish();
    SymbolCounter total;
    for (const SymbolCounter& counter : counters) total.Add(counter);
    HuffmanSpecs specs;
    for (size_t table = 0; table < TableCount(); ++table) {
      for (const size_t i : {table, kFirstAcTable + table}) specs[i] = OptimalSpec(total.counts[i]);
    }
    return specs;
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
