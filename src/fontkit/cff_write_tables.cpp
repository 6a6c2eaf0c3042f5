// The CFF writer's charsets, encodings and FDSelects: one table per font, shared with an earlier
// one that it equals (or, for charsets and FDSelects, begins), in the smallest of the format's
// forms (Technical Note #5176, sections 12, 13 and 19).

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "fontkit/cff_standard_data.h"
#include "fontkit/cff_writer_context.h"

namespace zolf {

namespace {

// The offsets 0, 1 and 2 in a Top DICT mean predefined charsets instead of positions. The same
// numbers are the first ids in charsets, which is why ResetTables fills those slots.
constexpr int32_t kPredefinedCharsets = 3;
// Offsets 0 and 1 mean predefined encodings. Unlike the charsets they have no slots in encodings,
// so ids are shifted by 2 against the index.
constexpr int32_t kPredefinedEncodings = 2;

// SIDs 1 to 228: predefined charset 0 (CFF, Table 22) without its .notdef.
const uint16_t* StandardCharsetSids() {
  static const auto table = [] {
    std::array<uint16_t, 228> sids{};
    for (int i = 0; i < 228; ++i) sids[i] = static_cast<uint16_t>(i + 1);
    return sids;
  }();
  return table.data();
}

// A predefined charset points at a constant table, a font's own one at its array. Entries and
// EntryCount hide the difference from the comparison and the writing.
const uint16_t* Entries(const FkWCharset& charset) {
  return charset.fixed ? charset.fixed : FkItems<uint16_t>(charset.entries);
}
int32_t EntryCount(const FkWCharset& charset) {
  return charset.fixed ? charset.fixed_count : charset.entries.count;
}

// Ranges of consecutive values, each of at most limit + 1 values.
int32_t Ranges(const uint16_t* values, int32_t count, int32_t limit) {
  int32_t ranges = 0;
  // left counts the values that follow the first of a range, which is what the format stores. The
  // values 5, 6, 7, 9 make two ranges, 5 with 2 left and 9 with 0 left.
  for (int32_t i = 0, left = 0; i < count; ++i) {
    if (i > 0 && values[i] == values[i - 1] + 1 && left < limit) {
      ++left;
    } else {
      ++ranges;
      left = 0;
    }
  }
  return ranges;
}

// Chooses the format and stores it for WriteCharsets. A list costs 2 bytes per glyph, a range 3
// bytes in format 1 and 4 in format 2, plus the format byte. For 300 consecutive values that is
// 601, 7 and 5 bytes, so format 2 wins; format 1 needs two ranges because each holds at most 256
// values.
int64_t CharsetSize(FkWCharset& charset) {
  const int32_t n = EntryCount(charset);
  if (n == 0) {
    charset.format = 0;
    return 1;
  }
  const uint16_t* values = Entries(charset);
  const int64_t size0 = 2 * int64_t{n} + 1;
  const int64_t size1 = 3 * int64_t{Ranges(values, n, 255)} + 1;
  const int64_t size2 = 4 * int64_t{Ranges(values, n, 65535)} + 1;
  if (size0 < size1) {
    charset.format = size0 < size2 ? 0 : 2;
  } else {
    charset.format = size1 < size2 ? 1 : 2;
  }
  return charset.format == 0 ? size0 : charset.format == 1 ? size1 : size2;
}

}  // namespace

void FkCffWriter::SetUpCharsets() {
  FkArrayInit(raising, &charsets, 4, 10, 0);
  ResetTables();
}

// Opens a charset that CharsetAdd fills in glyph order, without glyph 0, until CharsetEnd settles
// its id. A slot used before still owns its entries array, so only a slot without a context gets a
// new one.
void FkCffWriter::CharsetBegin(bool cid) {
  FkWCharset& charset = Add<FkWCharset>(charsets);
  if (!charset.entries.context) FkArrayInit(raising, &charset.entries, 256, 750, 0);
  charset.entries.count = 0;
  charset.fixed = nullptr;
  charset.fixed_count = 0;
  charset.cid = cid;
}

void FkCffWriter::CharsetAdd(uint16_t value) {
  FkWCharset& charset = FkItem<FkWCharset>(charsets, charsets.count - 1);
  Add<uint16_t>(charset.entries) = value;
}

// Returns the id of the charset just filled, or that of an earlier one that begins with the same
// values, in which case the new one is dropped. A beginning is enough because a charset stores no
// glyph count: the reader stops at the font's own. SIDs 1, 2, 3 thus share predefined charset 0.
int32_t FkCffWriter::CharsetEnd() {
  const int32_t last = charsets.count - 1;
  const FkWCharset& made = FkItem<FkWCharset>(charsets, last);
  const int32_t n = EntryCount(made);
  // The predefined charsets list SIDs, so a CID font must not match them even if the numbers
  // agree.
  for (int32_t i = made.cid ? kPredefinedCharsets : 0; i < last; ++i) {
    const FkWCharset& other = FkItem<FkWCharset>(charsets, i);
    if (n <= EntryCount(other) && std::equal(Entries(made), Entries(made) + n, Entries(other))) {
      charsets.count = last;
      return i;
    }
  }
  return last;
}

// Fixes format and relative offset of each stored charset. It has to run after the last CharsetEnd
// and before CharsetOffset and WriteCharsets, which use both.
int64_t FkCffWriter::CharsetsSize() {
  int64_t total = 0;
  for (int32_t i = kPredefinedCharsets; i < charsets.count; ++i) {
    FkWCharset& charset = FkItem<FkWCharset>(charsets, i);
    charset.offset = total;
    total += CharsetSize(charset);
  }
  return total;
}

int64_t FkCffWriter::CharsetOffset(int32_t id, int64_t base) {
  // The id of a predefined charset is itself the value for the DICT, so base is not added.
  return id < kPredefinedCharsets ? id : base + FkItem<FkWCharset>(charsets, id).offset;
}

// Splits ranges by the same rule and limits as Ranges; a difference would break the sizes and
// offsets already computed. The values 5, 6, 7, 9 come out in format 1 as 1, then 5 with 2 left,
// then 9 with 0 left: 7 bytes, as CharsetSize counts.
void FkCffWriter::WriteCharsets() {
  for (int32_t i = kPredefinedCharsets; i < charsets.count; ++i) {
    const FkWCharset& charset = FkItem<FkWCharset>(charsets, i);
    const uint16_t* values = Entries(charset);
    const int32_t n = EntryCount(charset);
    OutByte(charset.format);
    if (charset.format == 0) {
      for (int32_t j = 0; j < n; ++j) OutU16(values[j]);
      continue;
    }
    const int32_t limit = charset.format == 1 ? 255 : 65535;
    auto left_out = [&](int32_t left) {
      if (charset.format == 1) {
        OutByte(static_cast<uint8_t>(left));
      } else {
        OutU16(static_cast<uint32_t>(left));
      }
    };
    // There is a first value here, because CharsetSize gives an empty charset format 0.
    OutU16(values[0]);
    int32_t left = 0;
    for (int32_t j = 1; j < n; ++j) {
      if (values[j] == values[j - 1] + 1 && left < limit) {
        ++left;
      } else {
        left_out(left);
        OutU16(values[j]);
        left = 0;
      }
    }
    left_out(left);
  }
}

// Opens an encoding for EncodingAdd and EncodingSupplement. Both arrays are created together, so
// the context of codes answers for the supplements as well.
void FkCffWriter::EncodingBegin() {
  FkWEncoding& encoding = Add<FkWEncoding>(encodings);
  if (!encoding.codes.context) {
    FkArrayInit(raising, &encoding.codes, 256, 256, 0);
    FkArrayInit(raising, &encoding.supplements, 5, 10, 0);
  }
  encoding.codes.count = encoding.supplements.count = 0;
}

void FkCffWriter::EncodingAdd(uint8_t code) {
  Add<uint8_t>(FkItem<FkWEncoding>(encodings, encodings.count - 1).codes) = code;
}

void FkCffWriter::EncodingSupplement(uint8_t code, uint16_t sid) {
  Add<FkWSupplement>(FkItem<FkWEncoding>(encodings, encodings.count - 1).supplements) = {code, sid};
}

int32_t FkCffWriter::EncodingEnd() {
  const int32_t last = encodings.count - 1;
  FkWEncoding& made = FkItem<FkWEncoding>(encodings, last);
  FkWSupplement* supplements = FkItems<FkWSupplement>(made.supplements);
  if (supplements) {
    // Sorting makes the comparison below independent of the order in which the supplements were
    // added.
    std::sort(supplements, supplements + made.supplements.count,
              [](const FkWSupplement& a, const FkWSupplement& b) {
                return a.code != b.code ? a.code < b.code : a.sid < b.sid;
              });
  }
  for (int32_t i = 0; i < last; ++i) {
    const FkWEncoding& other = FkItem<FkWEncoding>(encodings, i);
    // Unlike charsets, encodings must be equal in full: the table stores its own number of codes,
    // so a longer one would assign codes to glyphs the shorter font lacks.
    if (other.codes.count != made.codes.count ||
        other.supplements.count != made.supplements.count) {
      continue;
    }
    if (made.codes.count && std::memcmp(FkItems<uint8_t>(other.codes), FkItems<uint8_t>(made.codes),
                                        made.codes.count) != 0) {
      continue;
    }
    bool same = true;
    for (int32_t j = 0; j < made.supplements.count && same; ++j) {
      const FkWSupplement& a = FkItem<FkWSupplement>(other.supplements, j);
      const FkWSupplement& b = FkItem<FkWSupplement>(made.supplements, j);
      same = a.code == b.code && a.sid == b.sid;
    }
    if (same) {
      encodings.count = last;
      return i + kPredefinedEncodings;
    }
  }
  return last + kPredefinedEncodings;
}

// Settles format, range count and offset, which EncodingOffset and WriteEncodings need. A code
// list takes n + 2 bytes and ranges 2 * r + 2, so the codes 65 to 90 need 28 bytes as a list but 4
// as one range.
int64_t FkCffWriter::EncodingsSize() {
  int64_t total = 0;
  for (int32_t i = 0; i < encodings.count; ++i) {
    FkWEncoding& encoding = FkItem<FkWEncoding>(encodings, i);
    const int32_t n = encoding.codes.count;
    int32_t r = 1;
    for (int32_t j = 1; j < n; ++j) {
      // The sum is an int, so code 255 followed by 0 does not count as consecutive. No length
      // limit is needed: a run of byte values has at most 256 codes, which is 255 left.
      if (FkItem<uint8_t>(encoding.codes, j) != FkItem<uint8_t>(encoding.codes, j - 1) + 1) ++r;
    }
    encoding.ranges = static_cast<uint8_t>(r);
    int64_t size;
    if (n < 2 * r) {
      encoding.format = 0;
      size = n + 2;
    } else {
      encoding.format = 1;
      size = 2 * int64_t{r} + 2;
    }
    if (encoding.supplements.count) {
      // The high bit announces supplements; they add a count byte and 3 bytes each. The low bits
      // keep the format, hence the mask in WriteEncodings.
      encoding.format |= 0x80;
      size += 3 * int64_t{encoding.supplements.count} + 1;
    }
    encoding.offset = total;
    total += size;
  }
  return total;
}

int64_t FkCffWriter::EncodingOffset(int32_t id, int64_t base) {
  if (id < kPredefinedEncodings) return id;
  return base + FkItem<FkWEncoding>(encodings, id - kPredefinedEncodings).offset;
}

void FkCffWriter::WriteEncodings() {
  for (int32_t i = 0; i < encodings.count; ++i) {
    const FkWEncoding& encoding = FkItem<FkWEncoding>(encodings, i);
    const uint8_t* codes = FkItems<uint8_t>(encoding.codes);
    const int32_t n = encoding.codes.count;
    OutByte(encoding.format);
    if ((encoding.format & 0x7F) == 0) {
      OutByte(static_cast<uint8_t>(n));
      if (n) Out(codes, n);
    } else {
      OutByte(encoding.ranges);
      OutByte(codes[0]);
      int32_t left = 0;
      for (int32_t j = 1; j < n; ++j) {
        if (codes[j] == codes[j - 1] + 1 && left < 255) {
          ++left;
        } else {
          OutByte(static_cast<uint8_t>(left));
          OutByte(codes[j]);
          left = 0;
        }
      }
      OutByte(static_cast<uint8_t>(left));
    }
    if (encoding.format & 0x80) {
      OutByte(static_cast<uint8_t>(encoding.supplements.count));
      for (int32_t j = 0; j < encoding.supplements.count; ++j) {
        const FkWSupplement& supplement = FkItem<FkWSupplement>(encoding.supplements, j);
        OutByte(supplement.code);
        OutU16(supplement.sid);
      }
    }
  }
}

// Opens an FDSelect; FdSelectAdd then takes one FD index per glyph. Here glyph 0 is included,
// unlike in charsets.
void FkCffWriter::FdSelectBegin() {
  FkWFdSelect& select = Add<FkWFdSelect>(fdselects);
  if (!select.fds.context) FkArrayInit(raising, &select.fds, 10000, 20000, 0);
  select.fds.count = 0;
}

void FkCffWriter::FdSelectAdd(uint8_t fd) {
  Add<uint8_t>(FkItem<FkWFdSelect>(fdselects, fdselects.count - 1).fds) = fd;
}

// Shares an earlier table that begins with the same FDs, since glyphs past the end of the shorter
// font are never looked up in it. An empty one matches the first table there is.
int32_t FkCffWriter::FdSelectEnd() {
  const int32_t last = fdselects.count - 1;
  const FkWFdSelect& made = FkItem<FkWFdSelect>(fdselects, last);
  for (int32_t i = 0; i < last; ++i) {
    const FkWFdSelect& other = FkItem<FkWFdSelect>(fdselects, i);
    if (made.fds.count <= other.fds.count &&
        (made.fds.count == 0 || std::memcmp(FkItems<uint8_t>(made.fds), FkItems<uint8_t>(other.fds),
                                            made.fds.count) == 0)) {
      fdselects.count = last;
      return i;
    }
  }
  return last;
}

int64_t FkCffWriter::FdSelectsSize() {
  int64_t total = 0;
  for (int32_t i = 0; i < fdselects.count; ++i) {
    FkWFdSelect& select = FkItem<FkWFdSelect>(fdselects, i);
    const int32_t n = select.fds.count;
    int32_t r = 1;
    for (int32_t j = 1; j < n; ++j) {
      if (FkItem<uint8_t>(select.fds, j) != FkItem<uint8_t>(select.fds, j - 1)) ++r;
    }
    select.ranges = static_cast<uint16_t>(r);
    int64_t size = int64_t{n} + 1;
    select.format = 0;
    // Format 3 takes 3 bytes per range plus 5 for the format, the range count and the closing
    // glyph number. 20 glyphs in two runs need 11 bytes against 21 for the list. On a tie the list
    // stays.
    if (3 * int64_t{r} + 5 < size) {
      select.format = 3;
      size = 3 * int64_t{r} + 5;
    }
    select.offset = total;
    total += size;
  }
  return total;
}

int64_t FkCffWriter::FdSelectOffset(int32_t id, int64_t base) {
  // Without a table the id is not used and base comes back unchanged.
  if (fdselects.count == 0) return base;
  return base + FkItem<FkWFdSelect>(fdselects, id).offset;
}

void FkCffWriter::WriteFdSelects() {
  for (int32_t i = 0; i < fdselects.count; ++i) {
    const FkWFdSelect& select = FkItem<FkWFdSelect>(fdselects, i);
    const uint8_t* fds = FkItems<uint8_t>(select.fds);
    const int32_t n = select.fds.count;
    OutByte(select.format);
    if (select.format == 0) {
      if (n) Out(fds, n);
      continue;
    }
    OutU16(select.ranges);
    // The first range starts at glyph 0. From here each FD is written when its range ends,
    // followed at once by the first glyph of the next range, or by the glyph count that closes the
    // table. With 8 glyphs of FD 0 and 12 of FD 1 the sequence is 0, FD 0, 8, FD 1, 20.
    OutU16(0);
    for (int32_t j = 1; j < n; ++j) {
      if (fds[j] != fds[j - 1]) {
        OutByte(fds[j - 1]);
        OutU16(static_cast<uint32_t>(j));
      }
    }
    OutByte(n ? fds[n - 1] : 0);
    OutU16(static_cast<uint32_t>(n));
  }
}

// Brings the tables back to the state before the first font: three predefined charsets and nothing
// else. Only counts change, so the slots keep their arrays for reuse by the Begin methods.
void FkCffWriter::ResetTables() {
  const int32_t expert = static_cast<int32_t>(std::size(kCffExpertCharset)) - 1;
  const int32_t subset = static_cast<int32_t>(std::size(kCffExpertSubsetCharset)) - 1;
  const struct {
    const uint16_t* sids;
    int32_t count;
  } predefined[kPredefinedCharsets] = {{StandardCharsetSids(), 228},
                                       {kCffExpertCharset + 1, expert},
                                       {kCffExpertSubsetCharset + 1, subset}};
  if (FkArraySetCount(&charsets, sizeof(FkWCharset), kPredefinedCharsets) != 0) {
    Fail(kFkCffwNoMemory);
  }
  for (int32_t i = 0; i < kPredefinedCharsets; ++i) {
    FkWCharset& charset = FkItem<FkWCharset>(charsets, i);
    charset.fixed = predefined[i].sids;
    charset.fixed_count = predefined[i].count;
    charset.cid = 0;
  }
  encodings.count = 0;
  fdselects.count = 0;
}

void FkCffWriter::FreeTables() {
  // Runs to the capacity, not the count: slots dropped by a reset or by sharing still own their
  // arrays. These must go before the outer arrays, which hold the only pointers to them.
  for (int32_t i = 0; i < charsets.capacity; ++i) {
    FkArrayFree(&FkItem<FkWCharset>(charsets, i).entries);
  }
  for (int32_t i = 0; i < encodings.capacity; ++i) {
    FkArrayFree(&FkItem<FkWEncoding>(encodings, i).codes);
    FkArrayFree(&FkItem<FkWEncoding>(encodings, i).supplements);
  }
  for (int32_t i = 0; i < fdselects.capacity; ++i) {
    FkArrayFree(&FkItem<FkWFdSelect>(fdselects, i).fds);
  }
  FkArrayFree(&charsets);
  FkArrayFree(&encodings);
  FkArrayFree(&fdselects);
}

}  // namespace zolf
