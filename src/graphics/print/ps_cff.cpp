#include "graphics/print/ps_cff.h"

#include <cstdio>

namespace zolf::vexel {
namespace {

uint32_t Read(ByteSpan data, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | data[at + i];
  return value;
}

// The CFF table of an OpenType program, or the program itself when it is a bare CFF.
std::optional<ByteSpan> CffOf(ByteSpan program) {
  if (program.size() < 4) return std::nullopt;
  if (Read(program, 0, 4) != 0x4F54544F) return program;  // 'OTTO'
  if (program.size() < 12) return std::nullopt;
  const size_t count = Read(program, 4, 2);
  if (12 + count * 16 > program.size()) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 12 + i * 16;
    if (Read(program, at, 4) != 0x43464620) continue;  // 'CFF '
    const uint64_t offset = Read(program, at + 8, 4), length = Read(program, at + 12, 4);
    if (offset + length > program.size()) return std::nullopt;
    return program.subspan(offset, length);
  }
  return std::nullopt;
}

// An INDEX at `at`: its count, and where its offsets and data begin.
struct Index {
  size_t count = 0, off_size = 0, offsets = 0, data = 0, end = 0;
  size_t Offset(ByteSpan cff, size_t i) const {
    return Read(cff, offsets + i * off_size, off_size);
  }
};

std::optional<Index> ReadIndex(ByteSpan cff, size_t at) {
  Index index;
  if (at + 3 > cff.size()) return std::nullopt;
  index.count = Read(cff, at, 2);
  index.off_size = cff[at + 2];
  if (index.count == 0 || index.off_size < 1 || index.off_size > 4) return std::nullopt;
  index.offsets = at + 3;
  if (index.offsets + (index.count + 1) * index.off_size > cff.size()) return std::nullopt;
  index.data = index.offsets + (index.count + 1) * index.off_size - 1;
  index.end = index.data + index.Offset(cff, index.count);
  if (index.end > cff.size()) return std::nullopt;
  for (size_t i = 0; i < index.count; ++i) {
    if (index.Offset(cff, i) < 1 || index.Offset(cff, i) > index.Offset(cff, i + 1)) {
      return std::nullopt;
    }
  }
  return index;
}

// What a Top DICT says of the program: whether it has the ROS operator (12 30) that makes it
// CID-keyed, and the offsets of its charset (15) and CharStrings (17).
struct TopDict {
  bool cid_keyed = false;
  int64_t charset = 0;
  int64_t charstrings = -1;
};

TopDict ReadTopDict(ByteSpan dict) {
  TopDict top;
  int64_t last = 0;  // the operand before an operator; reals count as 0
  for (size_t at = 0; at < dict.size();) {
    const uint8_t b = dict[at];
    const auto byte = [&](size_t i) -> int64_t { return at + i < dict.size() ? dict[at + i] : 0; };
    if (b == 12) {
      if (byte(1) == 30) top.cid_keyed = true;
      at += 2;
    } else if (b <= 21) {
      if (b == 15) top.charset = last;
      if (b == 17) top.charstrings = last;
      ++at;
    } else if (b == 28) {
      last = static_cast<int16_t>(byte(1) << 8 | byte(2));
      at += 3;
    } else if (b == 29) {
      last = static_cast<int32_t>(byte(1) << 24 | byte(2) << 16 | byte(3) << 8 | byte(4));
      at += 5;
    } else if (b == 30) {  // a real: nibbles up to the end nibble 0xf
      for (++at; at < dict.size() && (dict[at] & 0x0f) != 0x0f && (dict[at] >> 4) != 0x0f;) ++at;
      ++at;
      last = 0;
    } else if (b >= 32 && b <= 246) {
      last = b - 139;
      ++at;
    } else if (b >= 247 && b <= 250) {
      last = (b - 247) * 256 + byte(1) + 108;
      at += 2;
    } else if (b >= 251 && b <= 254) {
      last = -(b - 251) * 256 - byte(1) - 108;
      at += 2;
    } else {
      ++at;
    }
  }
  return top;
}

// The CID of each of `count` glyphs from a CID-keyed program's charset; glyph 0 is CID 0, and
// a program without a charset numbers its glyphs by their index.
std::optional<Vector<uint16_t>> ReadCids(ByteSpan cff, int64_t at, size_t count) {
  Vector<uint16_t> cids(count);
  for (size_t glyph = 0; glyph < count; ++glyph) cids[glyph] = static_cast<uint16_t>(glyph);
  if (at == 0 || count == 0) return cids;
  if (at < 0 || size_t(at) >= cff.size()) return std::nullopt;
  const uint8_t format = cff[size_t(at)];
  size_t read = size_t(at) + 1;
  for (size_t glyph = 1; glyph < count;) {
    if (format == 0) {
      if (read + 2 > cff.size()) return std::nullopt;
      cids[glyph++] = static_cast<uint16_t>(Read(cff, read, 2));
      read += 2;
    } else if (format == 1 || format == 2) {
      const size_t left_size = format == 1 ? 1 : 2;
      if (read + 2 + left_size > cff.size()) return std::nullopt;
      const uint32_t first = Read(cff, read, 2), left = Read(cff, read + 2, left_size);
      read += 2 + left_size;
      for (uint32_t i = 0; i <= left && glyph < count; ++i) {
        cids[glyph++] = static_cast<uint16_t>(first + i);
      }
    } else {
      return std::nullopt;
    }
  }
  return cids;
}

}  // namespace

std::optional<CffProgram> MakeCffProgram(ByteSpan program, uint32_t serial, bool cid_keyed) {
  const std::optional<ByteSpan> found = CffOf(program);
  if (!found || found->size() < 4 || (*found)[0] != 1) return std::nullopt;
  const ByteSpan cff = *found;
  const std::optional<Index> names = ReadIndex(cff, cff[2]);
  if (!names || names->count != 1) return std::nullopt;
  const std::optional<Index> tops = ReadIndex(cff, names->end);
  if (!tops || tops->count != 1) return std::nullopt;
  const TopDict top = ReadTopDict(
      cff.subspan(tops->data + tops->Offset(cff, 0), tops->Offset(cff, 1) - tops->Offset(cff, 0)));
  if (top.cid_keyed != cid_keyed) return std::nullopt;
  CffProgram result;
  if (cid_keyed) {
    if (top.charstrings <= 0 || size_t(top.charstrings) >= cff.size()) return std::nullopt;
    const std::optional<Index> glyphs = ReadIndex(cff, size_t(top.charstrings));
    if (!glyphs) return std::nullopt;
    std::optional<Vector<uint16_t>> cids = ReadCids(cff, top.charset, glyphs->count);
    if (!cids) return std::nullopt;
    result.cids = std::move(*cids);
  }
  // A name of the same length keeps every offset of the program as it is.
  const size_t name_at = names->data + names->Offset(cff, 0);
  const size_t length = names->Offset(cff, 1) - names->Offset(cff, 0);
  char serial_text[16];
  const int digits = std::snprintf(serial_text, sizeof serial_text, "ZC%u", serial);
  if (digits <= 0 || length < size_t(digits) || length > 127) return std::nullopt;
  result.name.assign(serial_text);
  result.name.append(length - size_t(digits), 'x');
  result.data.assign(cff.begin(), cff.end());
  std::copy(result.name.begin(), result.name.end(), result.data.begin() + name_at);
  return result;
}

}  // namespace zolf::vexel
