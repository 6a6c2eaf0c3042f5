// The tables that TTBuilder writes around its glyphs, and the file that holds them.
#include <algorithm>
#include <cstdlib>

#include "fonts/printing/sfnt_writing.h"
#include "fonts/printing/truetype_builder.h"

namespace zolf {
namespace {

constexpr uint32_t kVersion1 = 0x00010000;
constexpr uint32_t kPostWithoutNames = 0x00030000;
constexpr uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr uint32_t kFileChecksum = 0xB1B0AFBA;
constexpr size_t kAdjustmentOffset = 8;  // Within the head table.
// A short offset is half the real one in 16 bits, so it reaches 2 * 0xFFFF = 0x1FFFE.
constexpr size_t kShortOffsetLimit = 0x1FFFF;

constexpr int kMacintoshPlatform = 1;
constexpr int kWindowsPlatform = 3;
constexpr int kWindowsEnglish = 0x409;

// A symbol font has its codes from the space on in a page of the private use area.
constexpr int kFirstCode = 0x20;
constexpr int kLastCode = 0xFF;
// Code 0x41 is thus found at 0xF041.
constexpr int kSymbolPage = 0xF000;

struct Table {
  std::string_view tag;
  Bytes data;
  size_t offset = 0;
};

// Adds the data as big-endian 32-bit words, modulo 2^32. Bytes left over at the end count as if
// zeros followed, so padding does not change the sum: 01 02 03 04 05 gives 0x06020304.
uint32_t Checksum(ByteSpan data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); ++i) sum += uint32_t{data[i]} << (24 - 8 * (i % 4));
  return sum;
}

// Sorts the caller's array in place, as the format wants its records in tag order. The offsets
// must already be set.
Bytes Directory(std::span<Table> tables) {
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });
  Bytes out;
  Put32(out, kVersion1);
  // Eight is the largest power of two within ten: 8 * 16 = 128, its logarithm is 3, and 160 - 128
  // = 32. Adding or removing a table changes these.
  Put16(out, tables.size(), /* the binary search fields for ten tables */ 128, 3, 32);
  for (const Table& table : tables) {
    out.Append(table.tag);
    Put32(out, Checksum(table.data), table.offset, table.data.size());
  }
  return out;
}

}  // namespace

Bytes TTBuilder::Finish() const {
  Table tables[] = {{"glyf", glyf_},       {"loca", LocaTable()}, {"hmtx", HmtxTable()},
                    {"maxp", MaxpTable()}, {"hhea", HheaTable()}, {"post", PostTable()},
                    {"OS/2", OS2Table()},  {"name", NameTable()}, {"cmap", CmapTable()},
                    {"head", HeadTable()}};
  // Leaves room for the directory, 12 + 16 * 10 = 172 bytes, which can be filled in only when the
  // offsets are known.
  Bytes file(12 + 16 * std::size(tables));
  for (Table& table : tables) {
    table.offset = file.size();
    file.Append(table.data);
    // Tables start at multiples of four; the directory still records the length without this
    // padding.
    file.resize((file.size() + 3) / 4 * 4);
  }
  // Read before Directory sorts the array; until then the head table is the last element.
  const size_t head_offset = tables[std::size(tables) - 1].offset;
  const Bytes directory = Directory(tables);
  std::copy(directory.begin(), directory.end(), file.begin());

  Bytes adjustment;
  // The sum is taken with the directory in place and the adjustment still zero. Storing the
  // difference makes the whole file add up to kFileChecksum.
  Put32(adjustment, kFileChecksum - Checksum(file));
  std::copy(adjustment.begin(), adjustment.end(), &file[head_offset + kAdjustmentOffset]);
  return file;
}

bool TTBuilder::HasShortOffsets() const { return glyf_.size() < kShortOffsetLimit; }

// Has one entry more than there are glyphs: a glyph's length is the distance to the next offset,
// and the last entry closes the last glyph.
Bytes TTBuilder::LocaTable() const {
  Bytes out;
  const auto put = [&](size_t offset) {
    HasShortOffsets() ? Put16(out, offset / 2) : Put32(out, offset);
  };
  for (const Glyph& glyph : glyphs_) put(glyph.offset);
  put(glyf_.size());
  return out;
}

Bytes TTBuilder::HmtxTable() const {
  Bytes out;
  // Every glyph gets its own advance, so HheaTable gives the glyph count as the number of these
  // pairs.
  for (const Glyph& glyph : glyphs_) Put16(out, glyph.advance, glyph.left_side_bearing);
  return out;
}

Bytes TTBuilder::MaxpTable() const {
  Bytes out;
  Put32(out, kVersion1);
  // NoteMetrics gathers the maxima as each glyph ends, so the last EndGlyph must come before
  // Finish.
  Put16(out, glyphs_.size(), max_points_, max_contours_);
  Put16(out, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // No composite glyphs and no instructions.
  Put16(out, /* component elements */ 1, /* component depth */ 1);
  return out;
}

Bytes TTBuilder::HheaTable() const {
  const TTHheaParams& hhea = params_.hhea;
  Bytes out;
  Put32(out, kVersion1);
  Put16(out, hhea.ascender, hhea.descender, hhea.line_gap);
  Put16(out, max_advance_, min_left_bearing_, min_right_bearing_, max_extent_);
  Put16(out, hhea.caret_slope_rise, hhea.caret_slope_run);
  Put16(out, 0, 0, 0, 0, 0, 0);  // The caret offset, four reserved fields and the format.
  Put16(out, glyphs_.size());
  return out;
}

Bytes TTBuilder::PostTable() const {
  const TTPostParams& post = params_.post;
  Bytes out;
  // This version carries no glyph names, so the table ends after the memory hints.
  Put32(out, kPostWithoutNames, post.italic_angle);
  Put16(out, post.underline_position, post.underline_thickness);
  Put32(out, post.is_fixed_pitch);
  for (uint32_t hint : post.memory_hints) Put32(out, hint);
  return out;
}

Bytes TTBuilder::OS2Table() const {
  const TTOS2Params& os2 = params_.os2;
  Bytes out;
  Put16(out, /* version */ 0, os2.average_width, os2.weight_class, os2.width_class, os2.fs_type);
  for (int16_t value : os2.subscript) Put16(out, value);
  for (int16_t value : os2.superscript) Put16(out, value);
  Put16(out, os2.strikeout_size, os2.strikeout_position, os2.family_class);
  out.Append(os2.panose);
  for (uint32_t range : os2.unicode_ranges) Put32(out, range);
  out.Append(os2.vendor);
  Put16(out, os2.fs_selection, kSymbolPage + kFirstCode, kSymbolPage + kLastCode);
  Put16(out, os2.typo_ascender, os2.typo_descender, os2.typo_line_gap);
  // The descent is stored as a distance below the baseline: a lowest point of -200 becomes 200.
  Put16(out, font_box_.y_max, std::abs(font_box_.y_min));
  return out;
}

// Writes each name twice, in one byte a character for the Macintosh and in two for Windows. The
// loops give the records in the order the format asks for, by platform and then by name ID.
Bytes TTBuilder::NameTable() const {
  constexpr size_t kRecordSize = 12;
  Bytes records;
  Bytes strings;
  for (int platform : {kMacintoshPlatform, kWindowsPlatform}) {
    const bool wide = platform == kWindowsPlatform;
    for (size_t id = 0; id < params_.names.size(); ++id) {
      const String& name = params_.names[id];
      if (name.empty()) continue;
      // The string's offset is the size of the storage so far, so the record must be written
      // before the characters are added.
      Put16(records, platform, /* encoding */ 0, wide ? kWindowsEnglish : 0, id,
            wide ? 2 * name.size() : name.size(), strings.size());
      for (char c : name) {
        if (wide) strings.push_back(0);
        strings.push_back(static_cast<uint8_t>(c));
      }
    }
  }
  Bytes out;
  Put16(out, /* format */ 0, records.size() / kRecordSize, 6 + records.size());
  out.Append(records);
  out.Append(strings);
  return out;
}

Bytes TTBuilder::CmapTable() const {
  // The header's 4 bytes and two records of 8 come first. The second subtable then starts at 20 +
  // 262 = 282.
  constexpr int kByteTableOffset = 20;
  constexpr int kByteTableSize = 6 + 256;
  // One segment for each code, and the closing one.
  constexpr int kSegments = kLastCode - kFirstCode + 2;
  Bytes out;
  Put16(out, /* version */ 0, /* subtables */ 2, kMacintoshPlatform, 0);
  Put32(out, kByteTableOffset);
  Put16(out, kWindowsPlatform, 0);
  Put32(out, kByteTableOffset + kByteTableSize);

  Put16(out, /* format */ 0, kByteTableSize, /* language */ 0);
  out.Append(code_map_);

  // Each segment holds a single code, so its end and its start are equal and one list serves for
  // both. The format requires a last segment at 0xFFFF.
  const auto put_segment_codes = [&] {
    for (int code = kFirstCode; code <= kLastCode; ++code) Put16(out, kSymbolPage + code);
    Put16(out, 0xFFFF);
  };
  Put16(out, /* format */ 4, 16 + 8 * kSegments, /* language */ 0, 2 * kSegments);
  // With 225 segments the doubled count is 450; the largest power of two within 225 is 128, which
  // gives 256, 7 and 194.
  Put16(out, /* the binary search fields */ 256, 7, 2 * kSegments - 256);
  put_segment_codes();
  Put16(out, /* reserved */ 0);
  put_segment_codes();
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    // The reader adds the delta to the code modulo 65536. For glyph 5 at 0xF041 the delta is cut
    // to 0x0FC4, and 0xF041 + 0x0FC4 = 0x10005, which leaves 5.
    Put16(out, code_map_[code] - (kSymbolPage + code));
  }
  // Takes 0xFFFF to glyph 0.
  Put16(out, /* the closing segment's delta */ 1);
  out.resize(out.size() + 2 * kSegments);  // No range offsets.
  return out;
}

Bytes TTBuilder::HeadTable() const {
  const TTHeadParams& head = params_.head;
  Bytes out;
  // The adjustment follows two 32-bit numbers, hence kAdjustmentOffset. It stays zero here because
  // both the table's own checksum and the file's are taken that way.
  Put32(out, kVersion1, head.font_revision, /* checksum adjustment */ 0, kHeadMagic);
  Put16(out, head.flags, head.units_per_em);
  out.Append(head.created);
  out.Append(head.modified);
  Put16(out, font_box_.x_min, font_box_.y_min, font_box_.x_max, font_box_.y_max);
  Put16(out, head.mac_style, head.lowest_rec_ppem, head.font_direction_hint);
  // Must agree with the form that LocaTable wrote; both ask HasShortOffsets.
  Put16(out, HasShortOffsets() ? 0 : 1, /* glyph data format */ 0);
  return out;
}

}  // namespace zolf
