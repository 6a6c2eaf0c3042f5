// Completing a font of the CFF writer (glyph order, charset, encoding, FDSelect, the choice of
// defaultWidthX and nominalWidthX) and laying out and writing the whole set, its offsets settled
// by repetition (Technical Note #5176).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fontkit/cff_standard_data.h"
#include "fontkit/cff_writer_context.h"

namespace zolf {

namespace {

// Puts a font's glyphs in their final order, measures every section and then writes the set front
// to back. CompleteFont() has to run first for each font: it settles glyph order and FD numbers,
// registers charset, encoding and FDSelect from them, and leaves the size of the width operands in
// width_bytes. WriteSet() starts from DICTs without offsets, repeats the layout until the total
// holds still, and only then appends the offsets and opens the destination. No offset is patched
// afterwards, so the bytes written must match the sizes counted by IndexSize() and the layout
// loop.
int OffsetSize(int64_t data) {
  return data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
}

// An empty INDEX is its 2-byte count alone. Otherwise come the count, the offset size, count + 1
// offsets and the data: 3 items with 300 bytes take 3 + 2 * 4 + 300 = 311, the offsets needing 2
// bytes because the last one is 301.
int64_t IndexSize(int64_t count, int64_t data) {
  return count == 0 ? 2 : 3 + OffsetSize(data) * (count + 1) + data;
}

FkWGlyph* Glyphs(FkWFont& font) { return FkItems<FkWGlyph>(font.glyphs); }

// Compacts the FDs that glyphs use to the front, in their order, and renumbers the glyphs.
void DropUnusedFds(FkWFont& font) {
  const int32_t count = font.fds.count;
  bool used[256] = {};
  for (int32_t i = 0; i < font.glyphs.count; ++i) used[Glyphs(font)[i].fd] = true;
  int32_t map[256];
  int32_t next = 0;
  FkWFd* fds = FkItems<FkWFd>(font.fds);
  for (int32_t i = 0; i < count; ++i) {
    map[i] = -1;
    if (!used[i]) continue;
    // Swapping keeps every record whole while the unused ones drift behind. With FDs 1 and 3 of
    // four in use, map becomes -1, 0, -1, 1 and two FDs remain.
    if (i != next) std::swap(fds[i], fds[next]);
    map[i] = next++;
  }
  if (next == count) return;
  for (int32_t i = 0; i < font.glyphs.count; ++i) {
    FkWGlyph& glyph = Glyphs(font)[i];
    // A number outside the FD array is left alone, so that CompleteFont() still finds and rejects
    // it.
    if (glyph.fd < count && map[glyph.fd] >= 0) glyph.fd = static_cast<uint8_t>(map[glyph.fd]);
  }
  font.fds.count = next;
}

int CodeInEncoding(int which, int32_t sid) {
  if (which == 0) return sid >= 0 && sid <= 149 ? CffCodeOfSid(kCffStandardEncoding, sid) : 0;
  return sid >= 0 && sid <= 378 ? CffCodeOfSid(kCffExpertEncoding, sid) : 0;
}

// Only the font's own glyphs are compared, so a subset can still match. Glyph 0 must be unencoded,
// and A (SID 34) must carry code 65 to match the standard encoding.
bool MatchesEncoding(FkWFont& font, int which) {
  for (int32_t i = 0; i < font.glyphs.count; ++i) {
    const FkGlyphInfo& info = *Glyphs(font)[i].info;
    const int code = i == 0 ? 0 : CodeInEncoding(which, info.name.sid);
    if (code == 0 ? info.encoding.code != -1 : info.encoding.code != code) return false;
  }
  return true;
}

// Keeps the widths distinct and sorted, with a glyph count for each, which lets ChooseWidths()
// work by width instead of by glyph.
void CountWidth(FkCffWriter& w, FkWFd& fd, float width) {
  FkWWidth* first = FkItems<FkWWidth>(fd.widths);
  FkWWidth* last = first ? first + fd.widths.count : nullptr;
  FkWWidth* at =
      std::lower_bound(first, last, width, [](const FkWWidth& e, float v) { return e.width < v; });
  if (at != last && at->width == width) {
    ++at->count;
    return;
  }
  // The index is taken before Add() because growing the array may move it, which is also why first
  // is fetched again.
  const int32_t index = first ? static_cast<int32_t>(at - first) : 0;
  w.Add<FkWWidth>(fd.widths);
  first = FkItems<FkWWidth>(fd.widths);
  std::memmove(first + index + 1, first + index, sizeof(FkWWidth) * (fd.widths.count - 1 - index));
  first[index] = {width, 1};
}

// Chooses defaultWidthX and nominalWidthX; answers the bytes the glyphs' width operands take.
int64_t ChooseWidths(FkWFd& fd) {
  const int32_t n = fd.widths.count;
  const FkWWidth* w = FkItems<FkWWidth>(fd.widths);
  fd.default_width = fd.nominal_width = 0;
  if (n == 0) return 0;
  // One width shared by all becomes the default, and no glyph has to state it.
  if (n == 1) {
    fd.default_width = w[0].width;
    return 0;
  }
  int64_t baseline = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (w[k].width != 0) baseline += int64_t{FkCharstringNumberSize(w[k].width)} * w[k].count;
  }
  int64_t best = baseline;
  int32_t best_i = -1, best_j = -1;
  for (int32_t i = 0; i < n; ++i) {
    // Widths from w[i] to w[i] + 214 then differ from the nominal by at most 107, the range of a
    // one-byte charstring number.
    const float nominal = w[i].width + 107;
    int64_t total = 0;
    for (int32_t k = 0; k < n; ++k) {
      total += int64_t{FkCharstringNumberSize(w[k].width - nominal)} * w[k].count;
    }
    for (int32_t j = 0; j < n; ++j) {
      // Glyphs of the default width state nothing, so their share comes off the total.
      const int64_t cost =
          total - int64_t{FkCharstringNumberSize(w[j].width - nominal)} * w[j].count;
      if (cost < best) {
        best = cost;
        best_i = i;
        best_j = j;
      }
    }
  }
  if (best_i < 0) return baseline;
  const float default_width = w[best_j].width;
  const float nominal = w[best_i].width + 107;
  // The DICT entries, an operand and a one-byte operator each, must be paid for too. Ten glyphs of
  // 500 and three of 600 cost 26 bytes with both values at 0; default 500 and nominal 607 leave 3
  // bytes plus 6 in the DICT, so that pair is taken.
  const int64_t dict = (default_width != 0 ? FkCharstringNumberSize(default_width) + 1 : 0) +
                       (nominal != 0 ? FkCharstringNumberSize(nominal) + 1 : 0);
  if (best + dict < baseline) {
    fd.default_width = default_width;
    fd.nominal_width = nominal;
    return best;
  }
  return baseline;
}

}  // namespace

// Needs at least one glyph, with glyph 0 filled in. Sorting starts at glyph 1, so glyph 0 keeps
// its place; with CFFW_KEEP_ORDER the other glyphs keep theirs too.
void FkCffWriter::CompleteFont(FkWFont& font) {
  const bool cid = font.flags & kFkTopCidKeyed;
  const bool keep = flags & CFFW_KEEP_ORDER;
  FkWGlyph* glyphs = Glyphs(font);
  const int32_t n = font.glyphs.count;
  if (!glyphs[0].info) Fail(cid ? kFkCffwNoCid0 : kFkCffwNoNotdef);
  if (cid) {
    if (!keep) {
      std::stable_sort(glyphs + 1, glyphs + n, [](const FkWGlyph& a, const FkWGlyph& b) {
        return a.info->cid < b.info->cid;
      });
    }
    // Must come before FdSelectAdd() and CountWidth(), which use the renumbered FDs.
    DropUnusedFds(font);
    CharsetBegin(true);
    // The charset leaves glyph 0 out because the format implies it, while FDSelect covers it too.
    for (int32_t i = 1; i < n; ++i) CharsetAdd(glyphs[i].info->cid);
    font.charset = CharsetEnd();
    FdSelectBegin();
    for (int32_t i = 0; i < n; ++i) FdSelectAdd(glyphs[i].fd);
    font.fdselect = FdSelectEnd();
    font.encoding = 0;
    font.top.cid.CIDCount = glyphs[n - 1].info->cid + 1;
  } else {
    if (!keep) {
      std::stable_sort(glyphs + 1, glyphs + n, [](const FkWGlyph& a, const FkWGlyph& b) {
        // As an unsigned number the code -1 becomes the largest value, which puts unencoded glyphs
        // last.
        return static_cast<uint32_t>(a.info->encoding.code) <
               static_cast<uint32_t>(b.info->encoding.code);
      });
    }
    // Output SIDs replace the old ones in place, ahead of the sort by SID, the encoding match and
    // the charset, which all read them.
    for (int32_t i = 1; i < n; ++i) glyphs[i].info->name.sid = OutputSid(glyphs[i].info->name.sid);
    glyphs[0].info->name.sid = 0;
    if (!keep) {
      int32_t first_unencoded = n;
      while (first_unencoded > 1 && glyphs[first_unencoded - 1].info->encoding.code == -1) {
        --first_unencoded;
      }
      // Rising SIDs among the unencoded glyphs bring consecutive ones together, the runs that a
      // range-based charset stores briefly.
      std::stable_sort(
          glyphs + first_unencoded, glyphs + n,
          [](const FkWGlyph& a, const FkWGlyph& b) { return a.info->name.sid < b.info->name.sid; });
    }
    font.encoding = -1;
    for (int which = 0; which < 2 && font.encoding < 0; ++which) {
      if (MatchesEncoding(font, which)) font.encoding = which;
    }
    const bool custom = font.encoding < 0;
    CharsetBegin(false);
    if (custom) EncodingBegin();
    for (int32_t i = 1; i < n; ++i) {
      const FkGlyphInfo& info = *glyphs[i].info;
      CharsetAdd(static_cast<uint16_t>(info.name.sid));
      // A custom encoding lists codes in glyph order from glyph 1, which is why the sort brings
      // encoded glyphs to the front.
      if (!custom || info.encoding.code < 0) continue;
      EncodingAdd(static_cast<uint8_t>(info.encoding.code));
      // Further codes of the same glyph have no place in that list and become supplements of code
      // and SID.
      for (const FkCodeNode* node = info.encoding.next; node; node = node->next) {
        if (node->code >= 0) {
          EncodingSupplement(static_cast<uint8_t>(node->code),
                             static_cast<uint16_t>(info.name.sid));
        }
      }
    }
    font.charset = CharsetEnd();
    if (custom) font.encoding = EncodingEnd();
    font.fdselect = -1;
  }
  font.width_bytes = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (glyphs[i].fd >= font.fds.count) Fail(kFkCffwBadFdArray);
    CountWidth(*this, FkItem<FkWFd>(font.fds, glyphs[i].fd), glyphs[i].width);
  }
  for (int32_t i = 0; i < font.fds.count; ++i) {
    font.width_bytes += ChooseWidths(FkItem<FkWFd>(font.fds, i));
  }
  if (!keep && font.map) {
    for (int32_t i = 0; i < n; ++i) {
      font.map->map(font.map, static_cast<uint16_t>(i), glyphs[i].info);
    }
  }
}

namespace {

// Operators from 1200 up stand for the two-byte form: 1237 becomes 12, 37, while 15 is written as
// it is.
void AppendOp(FkCffWriter& w, FkArray& bytes, int op) {
  const int32_t at = FkArrayExtend(&bytes, 1, op >= 1200 ? 2 : 1);
  if (at < 0) w.Fail(kFkCffwNoMemory);
  uint8_t* out = FkItems<uint8_t>(bytes) + at;
  if (op >= 1200) {
    out[0] = 12;
    out[1] = static_cast<uint8_t>(op - 1200);
  } else {
    out[0] = static_cast<uint8_t>(op);
  }
}

// Measuring and writing both ask here, so the Name INDEX keeps the size that was laid out.
const char* FontName(FkCffWriter& w, FkWFont& font) {
  const int32_t sid =
      (font.flags & kFkTopCidKeyed)
          ? font.sids[kTsCIDFontName]
          : (font.fds.count ? FkItem<FkWFd>(font.fds, 0).font_name_sid : kFkNoOutputSid);
  return sid == kFkNoOutputSid ? "" : w.SidText(sid);
}

int64_t Entry(int64_t value) { return FkDictIntegerSize(value); }

}  // namespace

// Everything is measured before the destination is opened, because the open call is given the
// total size.
void FkCffWriter::WriteSet() {
  FkWFont* fonts = FkItems<FkWFont>(this->fonts);
  const int32_t count = this->fonts.count;
  // DICT bytes without offsets.
  for (int32_t f = 0; f < count; ++f) {
    FkWFont& font = fonts[f];
    TopDictBytes(font);
    for (int32_t i = 0; i < font.fds.count; ++i) {
      FkWFd& fd = FkItem<FkWFd>(font.fds, i);
      if (font.flags & kFkTopCidKeyed) FontDictBytes(fd);
      PrivateDictBytes(fd);
    }
  }
  int64_t names = 0;
  for (int32_t f = 0; f < count; ++f) names += std::strlen(FontName(*this, fonts[f]));
  name_index_size = IndexSize(count, names);
  string_index_size = StringIndexSize();
  gsubr_index_size = 2;
  charsets_size = CharsetsSize();
  encodings_size = EncodingsSize();
  fdselects_size = FdSelectsSize();
  int64_t top_data = 0;
  for (int32_t f = 0; f < count; ++f) {
    FkWFont& font = fonts[f];
    font.top_size = font.top_bytes.count;
    top_data += font.top_size;
    font.charstring_count = static_cast<uint16_t>(font.glyphs.count);
    // Width operands are not part of the stored charstrings, so their bytes are added here.
    const int64_t data = int64_t{font.charstring_data} + font.width_bytes;
    font.charstring_offset_size = static_cast<uint8_t>(OffsetSize(data));
    font.charstrings_size = IndexSize(font.glyphs.count, data);
    font.private_total = 0;
    int64_t fd_data = 0;
    for (int32_t i = 0; i < font.fds.count; ++i) {
      FkWFd& fd = FkItem<FkWFd>(font.fds, i);
      fd.private_size = fd.private_bytes.count;
      font.private_total += fd.private_size;
      fd_data += fd.font_bytes.count;
    }
    font.fdarray_size = (font.flags & kFkTopCidKeyed) ? IndexSize(font.fds.count, fd_data) : 0;
  }
  top_index_size = IndexSize(count, top_data);

  int64_t previous = -1;
  // Offsets sit in DICTs that precede what they point to, and a DICT integer grows with its value:
  // 1131 takes 2 bytes, 1132 takes 3. Each pass places the sections by the current sizes, then
  // sizes the DICTs again by the offsets found. An unchanged total ends the loop right after a
  // placement, before any size is touched again.
  for (int pass = 0; pass < 32; ++pass) {
    int64_t at = 4 + name_index_size;
    at += top_index_size;
    at += string_index_size;
    at += gsubr_index_size;
    charsets_offset = at;
    at += charsets_size;
    encodings_offset = at;
    at += encodings_size;
    fdselects_offset = at;
    at += fdselects_size;
    for (int32_t f = 0; f < count; ++f) {
      FkWFont& font = fonts[f];
      font.charset_offset = CharsetOffset(font.charset, charsets_offset);
      font.encoding_offset =
          font.encoding < 0 ? 0 : EncodingOffset(font.encoding, encodings_offset);
      font.fdselect_offset =
          font.fdselect < 0 ? 0 : FdSelectOffset(font.fdselect, fdselects_offset);
      // The output loop further down must keep this order for each font: CharStrings, FDArray,
      // Private DICTs.
      font.charstrings_offset = at;
      at += font.charstrings_size;
      font.fdarray_offset = at;
      at += font.fdarray_size;
      font.private_offset = at;
      for (int32_t i = 0; i < font.fds.count; ++i) {
        FkWFd& fd = FkItem<FkWFd>(font.fds, i);
        fd.private_offset = at;
        at += fd.private_size;
      }
    }
    total = at;
    if (total == previous) break;
    previous = total;
    top_data = 0;
    for (int32_t f = 0; f < count; ++f) {
      FkWFont& font = fonts[f];
      int64_t size = font.top_bytes.count;
      // Offset 0 is the DICT default for charset and encoding, so no entry is counted or written
      // for it.
      if (font.charset_offset != 0) size += Entry(font.charset_offset) + 1;
      if (font.encoding_offset != 0) size += Entry(font.encoding_offset) + 1;
      size += Entry(font.charstrings_offset) + 1;
      if (font.flags & kFkTopCidKeyed) {
        size += Entry(font.fdarray_offset) + 2 + Entry(font.fdselect_offset) + 2;
        int64_t fd_data = 0;
        for (int32_t i = 0; i < font.fds.count; ++i) {
          const FkWFd& fd = FkItem<FkWFd>(font.fds, i);
          fd_data += fd.font_bytes.count + Entry(fd.private_size) + Entry(fd.private_offset) + 1;
        }
        font.fdarray_size = IndexSize(font.fds.count, fd_data);
      } else {
        size += Entry(font.private_total) + Entry(font.private_offset) + 1;
      }
      font.top_size = size;
      top_data += size;
    }
    top_index_size = IndexSize(count, top_data);
  }

  // These entries must match the ones counted in the layout loop, operand for operand, or the
  // offsets they carry would be wrong.
  for (int32_t f = 0; f < count; ++f) {
    FkWFont& font = fonts[f];
    FkArray& bytes = font.top_bytes;
    if (font.charset_offset != 0) {
      FkAppendDictInteger(*this, bytes, font.charset_offset);
      AppendOp(*this, bytes, 15);
    }
    if (font.encoding_offset != 0) {
      FkAppendDictInteger(*this, bytes, font.encoding_offset);
      AppendOp(*this, bytes, 16);
    }
    FkAppendDictInteger(*this, bytes, font.charstrings_offset);
    AppendOp(*this, bytes, 17);
    if (font.flags & kFkTopCidKeyed) {
      FkAppendDictInteger(*this, bytes, font.fdselect_offset);
      AppendOp(*this, bytes, 1237);
      FkAppendDictInteger(*this, bytes, font.fdarray_offset);
      AppendOp(*this, bytes, 1236);
      for (int32_t i = 0; i < font.fds.count; ++i) {
        FkWFd& fd = FkItem<FkWFd>(font.fds, i);
        FkAppendDictInteger(*this, fd.font_bytes, fd.private_size);
        FkAppendDictInteger(*this, fd.font_bytes, fd.private_offset);
        AppendOp(*this, fd.font_bytes, 18);
      }
    } else {
      FkAppendDictInteger(*this, bytes, font.private_total);
      FkAppendDictInteger(*this, bytes, font.private_offset);
      AppendOp(*this, bytes, 18);
    }
  }

  destination = streams.open(&streams, kFkStreamCffDestination, static_cast<size_t>(total));
  if (!destination) Fail(kFkCffwDestinationError);
  // Two items of 3 and 5 bytes get the offsets 1, 4 and 9. length_of runs twice for each item, and
  // write_item must then put out exactly that many bytes, since the offsets are already written.
  auto write_index = [&](int32_t items, auto length_of, auto write_item) {
    OutU16(static_cast<uint32_t>(items));
    if (items == 0) return;
    int64_t data = 0;
    for (int32_t i = 0; i < items; ++i) data += length_of(i);
    const int size = OffsetSize(data);
    OutByte(static_cast<uint8_t>(size));
    int64_t offset = 1;
    OutOffset(static_cast<uint32_t>(offset), size);
    for (int32_t i = 0; i < items; ++i) {
      offset += length_of(i);
      OutOffset(static_cast<uint32_t>(offset), size);
    }
    for (int32_t i = 0; i < items; ++i) write_item(i);
  };
  const uint8_t header[4] = {1, 0, 4,
                             static_cast<uint8_t>(total < 0x100       ? 1
                                                  : total < 0x10000   ? 2
                                                  : total <= 0xFFFFFF ? 3
                                                                      : 4)};
  Out(header, 4);
  write_index(
      count, [&](int32_t i) { return int64_t(std::strlen(FontName(*this, fonts[i]))); },
      [&](int32_t i) {
        const char* name = FontName(*this, fonts[i]);
        Out(name, std::strlen(name));
      });
  write_index(
      count, [&](int32_t i) { return int64_t(fonts[i].top_bytes.count); },
      [&](int32_t i) { Out(FkItems<uint8_t>(fonts[i].top_bytes), fonts[i].top_bytes.count); });
  WriteStringIndex();
  OutU16(0);  // no global subroutines
  WriteCharsets();
  WriteEncodings();
  WriteFdSelects();
  window_start = window_end = nullptr;
  for (int32_t f = 0; f < count; ++f) {
    FkWFont& font = fonts[f];
    FkWGlyph* glyphs = Glyphs(font);
    // Answers the size of the width operand and fills the operand in, or answers 0 for the default
    // width, when the charstring carries none.
    auto width_of = [&](const FkWGlyph& glyph, float* operand) {
      if (glyph.fd >= font.fds.count) Fail(kFkCffwBadFdArray);
      const FkWFd& fd = FkItem<FkWFd>(font.fds, glyph.fd);
      if (glyph.width == fd.default_width) return 0;
      *operand = glyph.width - fd.nominal_width;
      return FkCharstringNumberSize(*operand);
    };
    write_index(
        font.glyphs.count,
        [&](int32_t i) {
          float operand = 0;
          return int64_t(width_of(glyphs[i], &operand)) + glyphs[i].length;
        },
        [&](int32_t i) {
          float operand = 0;
          // The width in the form its size was counted with.
          if (width_of(glyphs[i], &operand)) {
            uint8_t number[5];
            Out(number, FkEncodeCharstringNumber(operand, number));
          }
          // The charstring, read back from the temporary stream.
          int64_t offset = glyphs[i].offset;
          int64_t left = glyphs[i].length;
          // Sorting scatters the charstrings' offsets, so a block is kept as long as it covers the
          // next byte wanted. A charstring may also cross blocks: with 4096 to 5096 cached, 200
          // bytes at 5000 take 96 from it and the other 104 after another read.
          while (left > 0) {
            if (!(window_start && offset >= window_offset &&
                  offset < window_offset + (window_end - window_start))) {
              if (streams.seek(&streams, temporary, offset) != 0) Fail(kFkCffwTemporaryError);
              const char* block = nullptr;
              const size_t got = streams.read(&streams, temporary, &block);
              // An empty read before the charstring is complete is an error; without this test the
              // loop would make no progress.
              if (got == 0 || !block) Fail(kFkCffwTemporaryError);
              window_offset = offset;
              window_start = reinterpret_cast<const uint8_t*>(block);
              window_end = window_start + got;
            }
            const uint8_t* from = window_start + (offset - window_offset);
            const int64_t take = std::min<int64_t>(left, window_end - from);
            Out(from, static_cast<size_t>(take));
            offset += take;
            left -= take;
          }
        });
    if (font.flags & kFkTopCidKeyed) {
      write_index(
          font.fds.count,
          [&](int32_t i) { return int64_t(FkItem<FkWFd>(font.fds, i).font_bytes.count); },
          [&](int32_t i) {
            const FkWFd& fd = FkItem<FkWFd>(font.fds, i);
            Out(FkItems<uint8_t>(fd.font_bytes), fd.font_bytes.count);
          });
    }
    for (int32_t i = 0; i < font.fds.count; ++i) {
      const FkWFd& fd = FkItem<FkWFd>(font.fds, i);
      Out(FkItems<uint8_t>(fd.private_bytes), fd.private_bytes.count);
    }
  }
  // Cleared before the close, so a failed close leaves no stream behind in destination.
  FkStream* done = destination;
  destination = nullptr;
  if (streams.close(&streams, done) != 0) Fail(kFkCffwDestinationError);
}

}  // namespace zolf
