#include "graphics/print/ps_type42.h"

#include <algorithm>

namespace zolf::vexel {
namespace {

// A PostScript string holds at most 65535 bytes.
constexpr size_t kMaxString = 65534;

uint32_t U32(ByteSpan data, size_t at) {
  return at + 4 <= data.size() ? uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 |
                                     uint32_t{data[at + 2]} << 8 | data[at + 3]
                               : 0;
}
uint16_t U16(ByteSpan data, size_t at) {
  return at + 2 <= data.size() ? static_cast<uint16_t>(data[at] << 8 | data[at + 1]) : 0;
}
int16_t S16(ByteSpan data, size_t at) { return static_cast<int16_t>(U16(data, at)); }

struct Table {
  uint32_t tag, offset, length;
};

}  // namespace

std::optional<Type42Program> MakeType42Program(ByteSpan program) {
  const uint32_t version = U32(program, 0);
  if (version != 0x00010000 && version != 0x74727565) return std::nullopt;  // 1.0 or 'true'
  const uint16_t count = U16(program, 4);
  if (count == 0 || 12 + size_t{count} * 16 > program.size()) return std::nullopt;
  Vector<Table> tables;
  const Table* head = nullptr;
  const Table* loca = nullptr;
  const Table* glyf = nullptr;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = 12 + size_t{i} * 16;
    Table table{U32(program, at), U32(program, at + 8), U32(program, at + 12)};
    if (uint64_t{table.offset} + table.length > program.size()) return std::nullopt;
    tables.push_back(table);
  }
  for (const Table& table : tables) {
    if (table.tag == 0x68656164) head = &table;  // 'head'
    if (table.tag == 0x6c6f6361) loca = &table;  // 'loca'
    if (table.tag == 0x676c7966) glyf = &table;  // 'glyf'
  }
  if (!head || !loca || !glyf || head->length < 54) return std::nullopt;
  const uint16_t units = U16(program, head->offset + 18);
  if (units == 0) return std::nullopt;
  const bool long_offsets = S16(program, head->offset + 50) != 0;

  // Cut points: the end of the directory, each table's start, and glyphs inside a long glyf.
  Vector<size_t> cuts = {12 + size_t{count} * 16};
  for (const Table& table : tables) cuts.push_back(table.offset);
  if (glyf->length > kMaxString) {
    const size_t entries = long_offsets ? loca->length / 4 : loca->length / 2;
    for (size_t i = 0; i < entries; ++i) {
      const size_t offset = long_offsets ? U32(program, loca->offset + 4 * i)
                                         : size_t{U16(program, loca->offset + 2 * i)} * 2;
      if (offset <= glyf->length) cuts.push_back(glyf->offset + offset);
    }
  }
  // An interpreter takes the last byte of a string of odd length for padding (Type 42 format,
  // "sfnts"), so every string but the last ends at an even offset, and the last gets a pad.
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [](size_t cut) { return cut % 2 != 0; }),
             cuts.end());
  cuts.push_back(program.size());
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  PsWriter out;
  out << "[";
  const auto emit = [&](size_t from, size_t to) {
    out << "<~";
    if ((to - from) % 2 == 0) return out.Ascii85(program.subspan(from, to - from));
    Bytes padded(program.subspan(from, to - from));
    padded.push_back(0);
    out.Ascii85(padded);
  };
  size_t start = 0, fits = 0;
  for (const size_t cut : cuts) {
    if (cut <= start) continue;
    if (cut - start <= kMaxString) {
      fits = cut;
      continue;
    }
    if (fits <= start || cut - fits > kMaxString) return std::nullopt;  // a table is too long
    emit(start, fits);
    start = fits;
    fits = cut;
  }
  if (fits > start) emit(start, fits);
  out << "]";
  const double scale = 1.0 / units;
  const vexel::Rect bbox{
      S16(program, head->offset + 36) * scale, S16(program, head->offset + 38) * scale,
      S16(program, head->offset + 40) * scale, S16(program, head->offset + 42) * scale};
  return Type42Program{std::move(out.text()), bbox};
}

}  // namespace zolf::vexel
