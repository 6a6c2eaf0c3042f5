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

constexpr uint32_t Tag(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 |
         uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | static_cast<uint8_t>(text[3]);
}

// The tables that a Type 42 font is drawn from, and those that name and map its glyphs. Shaping,
// kerning, bitmaps and signatures are of no use to an interpreter, and often too long for one
// string, which a table must fit in.
constexpr uint32_t kDrawingTables[] = {Tag("OS/2"), Tag("cmap"), Tag("cvt "), Tag("fpgm"),
                                       Tag("gasp"), Tag("glyf"), Tag("head"), Tag("hhea"),
                                       Tag("hmtx"), Tag("loca"), Tag("maxp"), Tag("name"),
                                       Tag("post"), Tag("prep"), Tag("vhea"), Tag("vmtx")};

bool IsDrawingTable(uint32_t tag) {
  return std::ranges::find(kDrawingTables, tag) != std::end(kDrawingTables);
}

// The program with its drawing tables alone, in their order, each on a 4-byte boundary with its
// checksum; none when it has no other table. The directory has been checked to lie in the program.
std::optional<Bytes> WithDrawingTablesOnly(ByteSpan program, uint16_t count) {
  Vector<size_t> kept;  // directory entries
  for (uint16_t i = 0; i < count; ++i) {
    if (IsDrawingTable(U32(program, 12 + size_t{i} * 16))) kept.push_back(12 + size_t{i} * 16);
  }
  if (kept.size() == count) return std::nullopt;
  Bytes out;
  const auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  const auto put16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  const auto n = static_cast<uint16_t>(kept.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  put32(U32(program, 0));
  put16(n);
  put16(power * 16u);
  put16(log2);
  put16(n * 16u - power * 16u);
  size_t offset = 12 + size_t{n} * 16;
  for (const size_t entry : kept) {
    const uint32_t length = U32(program, entry + 12);
    put32(U32(program, entry));
    put32(U32(program, entry + 4));  // the checksum: the table's bytes are the same
    put32(static_cast<uint32_t>(offset));
    put32(length);
    offset += (size_t{length} + 3) & ~size_t{3};
  }
  for (const size_t entry : kept) {
    const ByteSpan table = program.subspan(U32(program, entry + 8), U32(program, entry + 12));
    out.insert(out.end(), table.begin(), table.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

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
  if (const std::optional<Bytes> drawing = WithDrawingTablesOnly(program, count)) {
    return MakeType42Program(*drawing);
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
