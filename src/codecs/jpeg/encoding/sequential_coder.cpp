// Baseline and extended frames: one scan that restarts at each row of MCUs, so that rows are coded
// in parallel.

#include <algorithm>

#include "codecs/jpeg/encoding/frame_coder.h"
#include "codecs/jpeg/encoding/symbol_sinks.h"
#include "codecs/jpeg/shared_work.h"

namespace zolf::jpeg {
namespace {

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

// Keeps the symbols of a row of MCUs until its tables are known: each symbol in eight bits and
// then the bits of its value, packed as they come.
class SymbolRecorder {
 public:
  explicit SymbolRecorder(Bytes& out) : out_(out) {}

  void Symbol(size_t, int symbol) { Bits(static_cast<uint32_t>(symbol), 8); }
  void Bits(uint32_t value, int count) {
    pending_ = pending_ << count | (value & ((1u << count) - 1));
    for (pending_count_ += count; pending_count_ >= 8; pending_count_ -= 8)
      out_.push_back(static_cast<uint8_t>(pending_ >> (pending_count_ - 8)));
  }
  // Fills the last byte with zeros.
  void Finish() { Bits(0, -pending_count_ & 7); }

 private:
  Bytes& out_;
  uint32_t pending_ = 0;
  int pending_count_ = 0;
};

// Reads back what a SymbolRecorder packed.
class KeptSymbols {
 public:
  explicit KeptSymbols(ByteSpan bytes) : next_(bytes.data()) {}

  uint32_t Take(int count) {
    for (; available_ < count; available_ += 8) bits_ = bits_ << 8 | *next_++;
    available_ -= count;
    return static_cast<uint32_t>(bits_ >> available_) & ((1u << count) - 1);
  }

 private:
  const uint8_t* next_;
  uint64_t bits_ = 0;
  int available_ = 0;
};

// Hands one block that a SymbolRecorder kept to `sink`, as CodeBlock did. A DC symbol is the size
// of its value, an AC symbol the run of zeros before its coefficient and that coefficient's size;
// the block ends at its end or at the end of block.
template <class Sink>
void ReplayBlock(Sink& sink, size_t table, KeptSymbols& kept) {
  const auto value = [&](int size) {
    if (size > 0) sink.Bits(kept.Take(size), size);
  };
  const auto dc_size = static_cast<int>(kept.Take(8));
  sink.Symbol(table, dc_size);
  value(dc_size);
  for (size_t k = 1; k < std::tuple_size_v<Block>;) {
    const auto symbol = static_cast<int>(kept.Take(8));
    sink.Symbol(kFirstAcTable + table, symbol);
    if (symbol == kEndOfBlock) break;
    value(symbol & 0x0f);
    k += (symbol >> 4) + 1;
  }
}

class SequentialCoder final : public FrameCoder {
 public:
  SequentialCoder(const ImagePlan& plan, SegmentWriter& out, bool fit_tables)
      : plan_(plan), out_(out), fit_tables_(fit_tables) {
    for (uint8_t c = 0; c < plan.frame.component_count; ++c) {
      const uint8_t table = plan.frame.process == Process::kBaseline ? c > 0 : c;
      scan_.members.push_back({c, table, table});
    }
    if (fit_tables_) {
      counters_.resize(plan.workers);
    } else {
      StartScan(FixedTables());
    }
  }

  // Rows are coded in parallel, in bands of a few for each worker. With tables to fit, each row's
  // sampled MCUs are counted and its symbols kept, until End makes the tables.
  void Code(ByteSpan rows) override {
    const size_t row_size = plan_.McuRowBytes();
    while (!rows.empty()) {
      const ByteSpan band = rows.first(std::min(rows.size(), plan_.BandRows() * row_size));
      const size_t count = DivideRoundingUp(band.size(), row_size);
      Vector<Bytes> coded(count);
      SharedWork("JPEG/Encode", count, DivideRoundingUp(count, plan_.McuRowsPerWorker()),
                 [&](size_t row, size_t thread) {
                   const ByteSpan pixels = band.subspan(row * row_size);
                   if (fit_tables_) {
                     CountSampledRow(counters_[thread], pixels);
                     SymbolRecorder recorder(coded[row]);
                     CodeRow(recorder, pixels);
                     recorder.Finish();
                     return;
                   }
                   SymbolWriter writer(codes_, coded[row]);
                   CodeRow(writer, pixels);
                   writer.Finish();
                 })
          .Finish();
      for (const Bytes& row : coded) {
        if (fit_tables_)
          kept_.emplace_back(row);  // in as many bytes as it has
        else
          WriteRow(row);
      }
      rows = rows.subspan(band.size());
    }
  }

  void End() override {
    if (fit_tables_) WriteKeptRows();
  }

 private:
  size_t TableCount() const { return scan_.members.back().dc_table + 1; }

  void StartScan(const HuffmanSpecs& specs) {
    codes_ = out_.WriteHuffmanTables(specs);
    out_.WriteScanHeader(scan_);
  }

  HuffmanSpecs FixedTables() const {
    HuffmanSpecs specs;
    for (size_t table = 0; table < TableCount(); ++table) {
      specs[table] = FixedDcSpec(table);
      specs[kFirstAcTable + table] = FixedAcSpec(table);
    }
    return specs;
  }

  // Tables from the counts of every tenth MCU of each row (ITU-T T.81, K.2), with one more count
  // for every symbol that a block can need, so that the rest of the image has codes too.
  HuffmanSpecs FittedTables() const {
    SymbolCounter total;
    for (const SymbolCounter& counter : counters_) total.Add(counter);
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

  // Codes the kept symbols with the tables that the counts make, in bands of rows as they were
  // kept, each row in the blocks' order.
  void WriteKeptRows() {
    StartScan(FittedTables());
    const size_t band_rows = plan_.BandRows();
    for (size_t first = 0; first < kept_.size(); first += band_rows) {
      const size_t count = std::min(band_rows, kept_.size() - first);
      Vector<Bytes> coded(count);
      SharedWork("JPEG/Encode", count, DivideRoundingUp(count, plan_.McuRowsPerWorker()),
                 [&](size_t row, size_t) {
                   SymbolWriter writer(codes_, coded[row]);
                   ReplayRow(writer, kept_[first + row]);
                   writer.Finish();
                   kept_[first + row] = Bytes();
                 })
          .Finish();
      for (const Bytes& row : coded) WriteRow(row);
    }
  }

  void ReplayRow(SymbolWriter& writer, ByteSpan kept) const {
    KeptSymbols symbols(kept);
    for (size_t column = 0; column < plan_.frame.McuColumns(); ++column) {
      for (const ScanHeader::Member& member : scan_.members) {
        const Component& sampling = plan_.frame.components[member.component];
        for (int i = 0; i < sampling.h * sampling.v; ++i)
          ReplayBlock(writer, member.dc_table, symbols);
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
  const bool fit_tables_;
  ScanHeader scan_;
  PerTable<HuffmanCodes> codes_;
  size_t rows_written_ = 0;
  Vector<SymbolCounter> counters_;  // one for each worker, while tables are fitted
  Vector<Bytes> kept_;  // the symbols of each row of MCUs, in as many bytes, until the last comes
};

}  // namespace

std::unique_ptr<FrameCoder> MakeSequentialCoder(const ImagePlan& plan, SegmentWriter& out,
                                                bool fit_tables) {
  return std::make_unique<SequentialCoder>(plan, out, fit_tables);
}

}  // namespace zolf::jpeg
