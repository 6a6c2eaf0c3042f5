// The CFF reader's glyph tables: charset, Encoding and FDSelect (Technical Note #5176, sections
// 12, 13 and 19, and the predefined sets of its appendices).

#include <iterator>

#include "fontkit/cff_reader_context.h"
#include "fontkit/cff_standard_data.h"

namespace zolf {

namespace {

// Fills the glyph records of a font whose glyph array is already sized, with names or CIDs,
// character codes and font DICT numbers. The three readers index that array by glyph number and
// read forward from a seek on one shared input. ReadCharset has to run before ReadEncoding, which
// finds glyphs by the SIDs stored there. Bad data ends in Fail, which does not return, so records
// filled before it keep their values.
constexpr int32_t kLastStandardEncodingSid = 149;
constexpr int32_t kLastExpertEncodingSid = 378;

}  // namespace

// Returns the first code that holds the SID. As 0 also stands for not found, both callers take it
// as a condition and never store code 0.
int CffCodeOfSid(const uint16_t (&encoding)[256], int32_t sid) {
  for (int code = 0; code < 256; ++code) {
    if (encoding[code] == sid) return code;
  }
  return 0;
}

void FkCffRead::ReadCharset() {
  const int32_t count = glyphs.count;
  const bool cid = flags & kFkReadCidKeyed;
  auto assign = [&](int32_t glyph, int32_t value) {
    FkGlyphInfo& info = Glyph(glyph);
    if (cid) {
      info.cid = static_cast<uint16_t>(value);
      return;
    }
    int32_t sid = kFkNoSid;
    info.name = {Sid(value, &sid), sid};
    if (sid <= kLastStandardEncodingSid) {
      if (const int code = CffCodeOfSid(kCffStandardEncoding, sid)) {
        standard_map[code] = static_cast<uint16_t>(glyph);
      }
    }
  };
  // The values 0, 1 and 2 name predefined sets and are not offsets. Set 0 needs no table, because
  // its SIDs equal the glyph indices 0 to 228. Glyphs past the end of a set stay unassigned.
  if (charset >= 0 && charset <= 2) {
    const uint16_t* sids = charset == 1 ? kCffExpertCharset : kCffExpertSubsetCharset;
    const int32_t known = charset == 0   ? 229
                          : charset == 1 ? static_cast<int32_t>(std::size(kCffExpertCharset))
                                         : static_cast<int32_t>(std::size(kCffExpertSubsetCharset));
    for (int32_t i = 0; i < count && i < known; ++i) assign(i, charset == 0 ? i : sids[i]);
    return;
  }
  if (count == 0) return;
  assign(0, 0);
  input.Seek(charset);
  const uint8_t format = input.Byte();
  if (format == 0) {
    for (int32_t i = 1; i < count; ++i) assign(i, input.U16());
  } else if (format == 1 || format == 2) {
    for (int32_t glyph = 1; glyph < count;) {
      const int32_t first = input.U16();
      const int32_t more = format == 1 ? input.Byte() : input.U16();
      // more counts the glyphs after the first of the range. With count 5 and glyph 1, more = 3
      // covers glyphs 1 to 4, while 4 would run past the array.
      if (glyph + more >= count) Fail(kFkCffBadCharset);
      for (int32_t i = 0; i <= more; ++i) assign(glyph++, first + i);
    }
  } else {
    Fail(kFkCffBadCharset);
  }
}

void FkCffRead::AddCode(FkGlyphInfo& glyph, int32_t code) {
  // A code of -1 means none yet. The first code sits in the record and later ones go on nodes
  // linked right behind it, so 65, 97, 200 read back as 65, 200, 97.
  if (glyph.encoding.code == -1) {
    glyph.encoding.code = code;
    return;
  }
  FkCodeNode* node = free_nodes;
  if (node) {
    free_nodes = node->next;
  } else {
    node = static_cast<FkCodeNode*>(memory.manage(&memory, nullptr, sizeof(FkCodeNode)));
    if (!node) Fail(kFkCffNoMemory);
  }
  node->code = code;
  node->next = glyph.encoding.next;
  glyph.encoding.next = node;
  flags |= kFkReadCodeNodes;
}

void FkCffRead::ReadEncoding() {
  const int32_t count = glyphs.count;
  if (encoding == 0 || encoding == 1) {
    const auto& codes = encoding == 0 ? kCffStandardEncoding : kCffExpertEncoding;
    const int32_t last = encoding == 0 ? kLastStandardEncodingSid : kLastExpertEncodingSid;
    for (int32_t i = 0; i < count; ++i) {
      FkGlyphInfo& glyph = Glyph(i);
      if (glyph.name.sid > last || glyph.name.sid < 0) break;
      if (const int code = CffCodeOfSid(codes, glyph.name.sid)) AddCode(glyph, code);
    }
    return;
  }
  input.Seek(encoding);
  const uint8_t format = input.Byte();
  if ((format & 0x7F) == 0) {
    const int32_t codes = input.Byte();
    if (codes >= count) Fail(kFkCffBadEncoding);
    for (int32_t i = 1; i <= codes; ++i) AddCode(Glyph(i), input.Byte());
  } else if ((format & 0x7F) == 1) {
    const int32_t ranges = input.Byte();
    int32_t glyph = 1;
    for (int32_t r = 0; r < ranges; ++r) {
      const int32_t first = input.Byte();
      const int32_t more = input.Byte();
      if (glyph + more >= count) Fail(kFkCffBadEncoding);
      for (int32_t i = 0; i <= more; ++i) AddCode(Glyph(glyph++), (first + i) & 0xFF);
    }
  } else {
    Fail(kFkCffBadEncoding);
  }
  // The high bit is no part of the format number. It announces extra codes keyed by SID, which
  // AddCode puts behind a code the glyph already has.
  if (format & 0x80) {
    const int32_t supplements = input.Byte();
    for (int32_t s = 0; s < supplements; ++s) {
      const int32_t code = input.Byte();
      const int32_t sid = input.U16();
      int32_t glyph = 0;
      while (glyph < count && Glyph(glyph).name.sid != sid) ++glyph;
      if (glyph == count) Fail(kFkCffBadSupplement);
      AddCode(Glyph(glyph), code);
    }
  }
}

void FkCffRead::ReadFdSelect() {
  if (fdselect == kFkAbsent) Fail(kFkCffNoFdSelect);
  const int32_t count = glyphs.count;
  const int32_t fds = top.FDArray_count;
  input.Seek(fdselect);
  const uint8_t format = input.Byte();
  if (format == 0) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t fd = input.Byte();
      if (fd >= fds) Fail(kFkCffBadFdSelect);
      Glyph(i).fd = fd;
    }
  } else if (format == 3) {
    const int32_t ranges = input.U16();
    int32_t first = input.U16();
    // A range starts where the one before ended, and the last next closes the table. With 10
    // glyphs, first 0 and the pairs (0, 4) and (1, 10), glyphs 0 to 3 get FD 0 and 4 to 9 get FD
    // 1.
    for (int32_t r = 0; r < ranges; ++r) {
      const uint8_t fd = input.Byte();
      const int32_t next = input.U16();
      if (first >= count || next > count || fd >= fds) Fail(kFkCffBadFdSelect);
      for (int32_t i = first; i < next; ++i) Glyph(i).fd = fd;
      first = next;
    }
  } else {
    Fail(kFkCffBadFdSelect);
  }
}

}  // namespace zolf
