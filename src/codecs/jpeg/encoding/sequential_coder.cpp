// Baseline and extended frames: one scan that restarts at each row of MCUs, so that rows are coded
// in parallel.

#include "codecs/jpeg/encoding/frame_coder.h"
#include "codecs/jpeg/encoding/symbol_sinks.h"
#include "codecs/jpeg/shared_work.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kSampledColumnStep = 10;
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

// A sample can miss symbols that the rest of the image needs.
void CountEverySymbolOnce(SymbolCounter& counter, size_t table) {
  for (int size = 0; size <= 11; ++size) counter.Symbol(table, size);
  for (int zeros = 0; zeros < 16; ++zeros) {
    for (int size = 1; size <= 10; ++size) counter.Symbol(kFirstAcTable + table, zeros << 4 | size);
  }
  counter.Symbol(kFirstAcTable + table, kEndOfBlock);
  counter.Symbol(kFirstAcTable + table, kSixteenZeros);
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
                   CodeRow(writer, band.subspan(row * row_size), 1);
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

  HuffmanSpecs FittedTables(ByteSpan image) const {
    SymbolCounter counter;
    for (size_t top = 0; top < image.size(); top += plan_.McuRowBytes())
      CodeRow(counter, image.subspan(top), kSampledColumnStep);
    HuffmanSpecs specs;
    for (size_t table = 0; table < TableCount(); ++table) {
      CountEverySymbolOnce(counter, table);
      for (const size_t i : {table, kFirstAcTable + table})
        specs[i] = OptimalSpec(counter.counts[i]);
    }
    return specs;
  }

  template <class Sink>
  void CodeRow(Sink& sink, ByteSpan rows, size_t column_step) const {
    std::array<int, kMaxComponents> previous_dc = {};
    Block blocks[kMaxBlocksPerMcu];
    for (size_t column = 0; column < plan_.frame.McuColumns(); column += column_step) {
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
