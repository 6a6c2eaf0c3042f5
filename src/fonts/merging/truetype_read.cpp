/*
 * Parses a TrueType program held in memory: the constructor walks the table directory and takes
 * the head and maxp values, while the cmap and the name records are decoded on first request and
 * cached. Table spans are checked against the program size before they reach a parser. The
 * big-endian read helpers check no bounds, so a size test has to come before the reads it covers.
 * Once error_ is set it stays set, and ReadCmap then refuses to run.
 */
#include "fonts/merging/truetype_read.h"

#include "runtime/limits.h"

namespace zolf::merging {
namespace {

constexpr uint32_t kVersionTrueType = 0x00010000;
constexpr size_t kHeadMinimum = 53;
constexpr size_t kIndexToLocFormat = 50;
constexpr size_t kMaxpMinimum = 6;

// Takes `count` codes from what the cmap may still visit.
bool Spend(int64_t& budget, int64_t count) { return (budget -= count) >= 0; }

// Format 0: a byte per code 0..255.
bool ReadFormat0(ByteSpan table, CodeMap& map, int64_t& budget) {
  // Six header bytes plus 256 glyph bytes make 262.
  if (table.size() < 262 || ReadU16(table, 0) != 0 || ReadU16(table, 2) < 262) return false;
  if (!Spend(budget, 256)) return false;
  for (int code = 0; code < 256; ++code) {
    if (table[6 + code]) map[static_cast<uint16_t>(code)] = table[6 + code];
  }
  return true;
}

// Format 6: a dense range of 16-bit glyph indices.
bool ReadFormat6(ByteSpan table, CodeMap& map, int64_t& budget) {
  if (table.size() < 10) return false;
  const size_t length = ReadU16(table, 2), first = ReadU16(table, 6), count = ReadU16(table, 8);
  if (length < 10 + 2 * count || table.size() < 10 + 2 * count) return false;
  if (!Spend(budget, static_cast<int64_t>(count))) return false;
  // Stops at the last 16-bit code: first 0xFFFE with count 4 maps two codes instead of wrapping
  // round to code 0.
  for (size_t i = 0; i < count && first + i <= 0xFFFF; ++i) {
    if (const uint16_t glyph = ReadU16(table, 10 + 2 * i)) {
      map[static_cast<uint16_t>(first + i)] = glyph;
    }
  }
  return true;
}

// Format 4: segments of codes, by delta or through the glyph index array.
bool ReadFormat4(ByteSpan table, CodeMap& map, int64_t& budget) {
  if (table.size() < 14) return false;
  const size_t length = ReadU16(table, 2), segments = ReadU16(table, 6) / 2;
  // A 14-byte header, four 2-byte arrays and 2 bytes of padding: two segments need 32 bytes.
  if (length < 16 + 8 * segments || table.size() < 16 + 8 * segments) return false;
  const size_t limit = std::min(length, table.size());
  const size_t ends = 14, starts = 16 + 2 * segments, deltas = 16 + 4 * segments,
               range_offsets = 16 + 6 * segments, glyph_ids = 16 + 8 * segments;
  for (size_t i = 0; i < segments; ++i) {
    const uint32_t start = ReadU16(table, starts + 2 * i), end = ReadU16(table, ends + 2 * i);
    // The closing 0xFFFF segment ends the walk, and so does a reversed one; segments before it
    // stay mapped and the read still succeeds.
    if (start == 0xFFFF || start > end) break;
    // Charged by range length before the loop, so overlapping segments pay again and unmapped
    // codes count too.
    if (!Spend(budget, int64_t{end} - start + 1)) return false;
    const uint16_t delta = ReadU16(table, deltas + 2 * i);
    const size_t range_offset = ReadU16(table, range_offsets + 2 * i);
    for (uint32_t code = start; code <= end; ++code) {
      uint16_t glyph = 0;
      if (range_offset == 0) {
        // The sum wraps modulo 65536: code 0x41 with delta 0xFFE0 gives glyph 0x21.
        glyph = static_cast<uint16_t>(code + delta);
      } else {
        // An index outside the subtable leaves the code unmapped.
        const int64_t index = static_cast<int64_t>(range_offset / 2) -
                              static_cast<int64_t>(segments) + static_cast<int64_t>(i) +
                              (code - start);
        // The range offset counts bytes from its own slot, so the slots left before the glyph
        // array are subtracted. With two segments, i 0 and offset 4, the first code gets index 0
        // and reads at byte 32.
        const int64_t at = static_cast<int64_t>(glyph_ids) + 2 * index;
        if (index < 0 || at + 2 > static_cast<int64_t>(limit)) continue;
        // A stored 0 means no glyph, so the delta must not be added to it.
        if (const uint16_t found = ReadU16(table, static_cast<size_t>(at))) {
          glyph = static_cast<uint16_t>(found + delta);
        }
      }
      if (glyph) map[static_cast<uint16_t>(code)] = glyph;
    }
  }
  return true;
}

}  // namespace

// context_ takes the address of source_, so source_ must stay declared before it.
TTFRead::TTFRead(ByteSpan program) : source_(program), context_(&source_, nullptr) {
  reader_ = FkSfntReadNew(context_.memory(), context_.streams(), kFkSfntReadVersion, kFkFigures);
  if (!reader_ ||
      FkSfntReadStartFont(reader_, PDMFUseGXContext::Handle(&source_), 0, &version_) != 0 ||
      (version_ != kVersionTrueType && version_ != FkTag("true"))) {
    error_ = true;
    return;
  }
  while (const FkSfntTable* table = FkSfntReadNextTable(reader_)) tables_.push_back(*table);
  const ByteSpan head = Table(FkTag("head"));
  const ByteSpan maxp = Table(FkTag("maxp"));
  // A missing table comes back as an empty span, so it fails here as well.
  if (head.size() < kHeadMinimum || maxp.size() < kMaxpMinimum) {
    error_ = true;
    return;
  }
  long_offsets_ = ReadU16(head, kIndexToLocFormat) == 1;
  glyph_count_ = ReadU16(maxp, 4);
}

// Members outlive the destructor body, so context_ and source_ still exist while the reader is
// closed.
TTFRead::~TTFRead() {
  if (reader_) {
    FkSfntReadEndFont(reader_);
    FkSfntReadFree(reader_);
  }
}

// The first entry wins when a tag is repeated. The pointer stays good because tables_ is not
// changed after construction.
const FkSfntTable* TTFRead::Find(uint32_t tag) const {
  for (const FkSfntTable& table : tables_)
    if (table.tag == tag) return &table;
  return nullptr;
}

ByteSpan TTFRead::Table(uint32_t tag) {
  const FkSfntTable* table = Find(tag);
  return table ? Table(*table) : ByteSpan();
}

ByteSpan TTFRead::Table(const FkSfntTable& table) {
  if (!Contains(table)) {
    error_ = true;
    return {};
  }
  return ByteSpan(source_.data).subspan(table.offset, table.length);
}

bool TTFRead::ReadCmap() {
  if (error_) return false;
  if (cmap_read_) return cmap_ok_;
  cmap_read_ = true;
  const FkSfntTable* entry = Find(FkTag("cmap"));
  cmap_ok_ = true;
  // A missing or tiny cmap counts as success with no map marked present; 5 bytes cover the two
  // header fields read next.
  if (!entry || entry->length < 5) return cmap_ok_;
  const ByteSpan cmap = Table(*entry);
  cmap_ok_ = !error_ && ReadCmapRecords(cmap);
  if (!cmap_ok_) error_ = true;
  return cmap_ok_;
}

bool TTFRead::ReadCmapRecords(ByteSpan cmap) {
  if (ReadU16(cmap, 0) != 0) return false;
  // One budget serves the whole cmap, so records that share a large subtable cannot multiply the
  // work without limit.
  int64_t budget = limits::kMergeCmapCodes;
  const size_t count = ReadU16(cmap, 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * i;
    if (at + 8 > cmap.size()) return false;
    const uint16_t platform = ReadU16(cmap, at), encoding = ReadU16(cmap, at + 2);
    const uint32_t offset = ReadU32(cmap, at + 4);
    // The 64-bit sum keeps an offset near the 32-bit maximum from wrapping past the check.
    if (uint64_t{offset} + 2 > cmap.size()) return false;
    const ByteSpan subtable = cmap.subspan(offset);
    const uint16_t format = ReadU16(subtable, 0);
    CmapMaps* maps = nullptr;
    int kind = kCmapNone;
    if (platform == 1) {
      if (encoding != 0 || (format != 0 && format != 6)) return false;
      maps = &mac;
      kind = format == 0 ? kCmapMacFormat0 : kCmapMacFormat6;
    } else if (platform == 3) {
      if (format != 4) return false;
      if (encoding >= 2) continue;
      maps = &win;
      kind = encoding == 0 ? kCmapWinSymbol : kCmapWinUnicode;
    } else if (platform == 0) {
      if (encoding != 3 || format != 4) return false;
      maps = &uni;
    } else {
      return false;
    }
    // A later record for the same map replaces the earlier one: (3, 0) followed by (3, 1) leaves
    // just the latter.
    maps->map.clear();
    maps->present = true;
    maps->kind = kind;
    const bool read = format == 0   ? ReadFormat0(subtable, maps->map, budget)
                      : format == 6 ? ReadFormat6(subtable, maps->map, budget)
                                    : ReadFormat4(subtable, maps->map, budget);
    if (!read) return false;
  }
  return true;
}

const NameTable& TTFRead::Names() {
  if (names_) return *names_;
  // Filled before the checks, so an unusable table gives an empty result that is cached too.
  names_.emplace();
  const ByteSpan table = Table(FkTag("name"));
  if (table.size() < 12) return *names_;
  const size_t count = ReadU16(table, 2), strings = ReadU16(table, 4);
  if (table.size() < 6 + 12 * count) return *names_;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 6 + 12 * i;
    NameRecord record{ReadU16(table, at),     ReadU16(table, at + 2), ReadU16(table, at + 4),
                      ReadU16(table, at + 6), ReadU16(table, at + 8), ReadU16(table, at + 10)};
    // Keeps the record but empties its text: strings 30, offset 100 and length 20 overrun a
    // 140-byte table.
    if (size_t{record.offset} + record.length + strings > table.size()) record.length = 0;
    names_->records.push_back(record);
  }
  // Storage begins at the string area, so a record's offset indexes it directly.
  if (strings < table.size()) names_->storage = Bytes(table.subspan(strings));
  return *names_;
}

}  // namespace zolf::merging
