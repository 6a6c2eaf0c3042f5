// Progressive frames: all coefficients are kept, and each scan of a fixed script reads them.

#include "codecs/jpeg/encoding/band_coder.h"
#include "codecs/jpeg/encoding/frame_coder.h"
#include "codecs/jpeg/shared_work.h"

namespace zolf::jpeg {
namespace {

constexpr uint8_t kLastOfLowBand = 5;
constexpr uint8_t kLastPosition = 63;

// A fourth component shares the tables of the first.
bool IsChrominance(size_t component) { return component == 1 || component == 2; }

// Lists the scans in the order they are written. Three components give 7 scans without
// refinements, 10 with one and 14 with two. A refining scan sends one more low bit, so it must
// come after the scan whose `shift` is its `previous_shift`.
Vector<ScanHeader> MakeScript(uint8_t components, uint8_t refinements) {
  Vector<ScanHeader> script;
  const auto add_dc_scan = [&](uint8_t previous_shift, uint8_t shift) {
    ScanHeader& scan = script.emplace_back(ScanHeader{{}, 0, 0, previous_shift, shift});
    for (uint8_t c = 0; c < components; ++c) scan.members.push_back({c, IsChrominance(c), 0});
  };
  const auto add_ac_scans = [&](ScanHeader scan, uint8_t table, uint8_t chrominance_table) {
    for (uint8_t c = 0; c < components; ++c) {
      scan.members = {{c, 0, IsChrominance(c) ? chrominance_table : table}};
      script.push_back(scan);
    }
  };
  add_dc_scan(0, refinements == 2);
  // Refining scans take AC table 2, so when there are any, the low band of chrominance moves from
  // it to table 3 and shares that with the high band.
  add_ac_scans({{}, 1, kLastOfLowBand, 0, refinements}, 0, refinements ? 3 : 2);
  add_ac_scans({{}, kLastOfLowBand + 1, kLastPosition, 0, refinements}, 1, 3);
  if (refinements == 2) {
    add_ac_scans({{}, 1, kLastPosition, 2, 1}, 2, 2);
    add_dc_scan(1, 0);
  }
  if (refinements > 0) add_ac_scans({{}, 1, kLastPosition, 1, 0}, 2, 2);
  return script;
}

class ProgressiveCoder final : public FrameCoder {
 public:
  ProgressiveCoder(const ImagePlan& plan, SegmentWriter& out, uint8_t refinements)
      : plan_(plan),
        frame_(plan.frame),
        out_(out),
        script_(MakeScript(static_cast<uint8_t>(frame_.component_count), refinements)) {}

  void Code(ByteSpan rows) override {
    const size_t first = mcu_rows_.size();
    const size_t count = DivideRoundingUp(rows.size(), plan_.McuRowBytes());
    // All the rows are added before the work starts, because growing `mcu_rows_` could move rows
    // that are being filled. Each item of work then writes to its own row alone.
    for (size_t i = 0; i < count; ++i) mcu_rows_.emplace_back(frame_.BlocksPerMcuRow());
    SharedWork("JPEG/Transform", count, plan_.workers, [&](size_t i, size_t) {
      for (size_t column = 0; column < frame_.McuColumns(); ++column) {
        for (size_t c = 0; c < frame_.component_count; ++c) {
          plan_.MakeBlocks(rows.subspan(i * plan_.McuRowBytes()), column, c,
                           BlocksOf(first + i, column, c).data());
        }
      }
    }).Finish();
    // Nothing is written before the last row is in, as each scan covers the whole image.
    if (mcu_rows_.size() == frame_.McuRows()) WriteScans();
  }

 private:
  // A row of MCUs holds component after component, and in each MCU after MCU.
  std::span<Block> BlocksOf(size_t row, size_t column, size_t component) {
    const size_t count = frame_.components[component].h * frame_.components[component].v;
    return std::span(mcu_rows_[row]).subspan(frame_.FirstBlock(component) + column * count, count);
  }

  // Runs the script twice through CodeScan, first to count symbols and then to write them, so that
  // each symbol written has been counted and has a code. The tables go out once, ahead of the
  // scans, so the counts are summed over the whole script.
  void WriteScans() {
    SymbolCounter counter;
    for (const ScanHeader& scan : script_) CodeScan(counter, scan);
    HuffmanSpecs specs;
    for (size_t table = 0; table < specs.size(); ++table) {
      // OptimalSpec needs a counted symbol; a table that no scan used stays empty and is not
      // written.
      if (counter.counts[table] != SymbolCounts{})
        specs[table] = OptimalSpec(counter.counts[table]);
    }
    const PerTable<HuffmanCodes> codes = out_.WriteHuffmanTables(specs);
    for (const ScanHeader& scan : script_) {
      Bytes coded;
      SymbolWriter writer(codes, coded);
      CodeScan(writer, scan);
      writer.Finish();
      out_.WriteScanHeader(scan);
      out_.WriteData(coded);
    }
  }

  template <class Sink>
  void CodeScan(Sink& sink, const ScanHeader& scan) {
    scan.first == 0 ? CodeDcScan(sink, scan) : CodeAcScan(sink, scan);
  }

  template <class Sink>
  void CodeDcScan(Sink& sink, const ScanHeader& scan) {
    std::array<int, kMaxComponents> previous = {};
    for (size_t mcu = 0, columns = frame_.McuColumns(); mcu < frame_.McuRows() * columns; ++mcu) {
      for (const ScanHeader::Member& member : scan.members) {
        for (const Block& block : BlocksOf(mcu / columns, mcu % columns, member.component)) {
          // The shift rounds down, so that the bit sent later restores negative values too: -3
          // first goes out as -2, and the low bit 1 then makes 2 * -2 + 1 = -3.
          const int value = block[0] >> scan.shift;
          if (scan.previous_shift) {
            sink.Bits(value, 1);
          } else {
            CodeValue(sink, member.dc_table, 0,
                      value - std::exchange(previous[member.component], value));
          }
        }
      }
    }
  }

  // A scan of one component leaves out the blocks that only fill an MCU.
  template <class Sink>
  void CodeAcScan(Sink& sink, const ScanHeader& scan) {
    const size_t component = scan.members.front().component;
    const size_t h = frame_.components[component].h, v = frame_.components[component].v;
    // For example, a width of 100 with `h` and `max_h` of 2 makes 7 MCUs, or 14 blocks across, of
    // which the 13 that hold pixels are coded.
    const size_t columns = DivideRoundingUp(frame_.width * h, kBlockSide * frame_.max_h);
    const size_t rows = DivideRoundingUp(frame_.height * v, kBlockSide * frame_.max_v);
    BandCoder coder(sink, scan);
    for (size_t y = 0; y < rows; ++y) {
      for (size_t x = 0; x < columns; ++x)
        coder.Code(BlocksOf(y / v, x / h, component)[y % v * h + x % h]);
    }
    coder.Flush();
  }

  const ImagePlan& plan_;
  // Must be declared before `script_`, whose initialiser reads it.
  const Frame& frame_;
  SegmentWriter& out_;
  const Vector<ScanHeader> script_;
  Vector<Vector<Block>> mcu_rows_;
};

}  // namespace

std::unique_ptr<FrameCoder> MakeProgressiveCoder(const ImagePlan& plan, SegmentWriter& out,
                                                 uint8_t refinements) {
  return std::make_unique<ProgressiveCoder>(plan, out, refinements);
}

}  // namespace zolf::jpeg
