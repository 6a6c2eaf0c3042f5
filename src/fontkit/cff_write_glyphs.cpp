// The CFF writer's glyph procedures: a glyph's absolute path becomes a compact Type 2
// charstring, with relative operators chosen by direction and runs of alternating lines and
// curves, and is stored in the temporary stream (Technical Note #5177).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "fontkit/cff_writer_context.h"

namespace zolf {

namespace {

// Turns the callbacks for one glyph into charstring bytes and files the result in the font. Begin
// resets the builder; the path callbacks turn absolute points into deltas from the builder's
// current point and keep the last operator pending, its operands on the stack, so that the next
// segment may join it. Flush moves operands and operator to the body. End finishes the charstring,
// takes the glyph's bytes as a stretch of the temporary stream, and either adds the glyph or
// rewinds. Errors travel in the writer's status.
enum Op : int {
  kVMoveTo = 4,
  kRLineTo = 5,
  kHLineTo = 6,
  kVLineTo = 7,
  kRRCurveTo = 8,
  kEndChar = 14,
  kRMoveTo = 21,
  kHMoveTo = 22,
  kRCurveLine = 24,
  kRLineCurve = 25,
  kVVCurveTo = 26,
  kHHCurveTo = 27,
  kVHCurveTo = 30,
  kHVCurveTo = 31,
  kHFlex = 1234,
  kFlex = 1235,
  kHFlex1 = 1236,
  kFlex1 = 1237,
};

const char* const kWarnings[kFkWarnings] = {
    "no initial moveto (inserted)",
    "moveto preceeds closepath (discarded)",
    "moveto sequence (collapsed)",
    "negative hint (reversed)",
    "duplicate hintsubs (discarded)",
    "unhinted",
    "stem list overflow (discarded)",
    "hint overlap",
    "all hintsubs removed (fixupmap enabled)",
    "consecutive hintsubs (discarded)",
    "unused hints",
    "non-perpendicular flex",
    "suspect flex args",
    "glyph skipped - duplicate of glyph in font",
    "glyph skipped - same name, different charstring as glyph in font",
};

constexpr uint32_t kInfoStoreUnencoded = kFkGlyphUsed;
constexpr uint32_t kInfoDelivered = kFkGlyphParsed;

FkCffWriter& Writer(FkGlyphCallbacks* record) { return *static_cast<FkCffWriter*>(record->direct); }

bool IsMoveTo(int op) { return op == kVMoveTo || op == kRMoveTo || op == kHMoveTo; }

}  // namespace

bool FkCffWriter::BodyPut(const void* bytes, size_t count) {
  const int32_t at = FkArrayExtend(&builder.body, 1, static_cast<int32_t>(count));
  if (at < 0) {
    status = kFkCffwNoMemory;
    return false;
  }
  std::memcpy(FkItems<uint8_t>(builder.body) + at, bytes, count);
  return true;
}

// A full stack ignores further operands, so callers that extend a pending operator call Room
// first.
void FkCffWriter::Push(float value) {
  if (builder.count < kFkCharstringStack) builder.stack[builder.count++] = value;
}

void FkCffWriter::Flush(int op) {
  FkWBuilder& b = builder;
  for (int i = 0; i < b.count; ++i) {
    uint8_t out[5];
    BodyPut(out, FkEncodeCharstringNumber(b.stack[i], out));
  }
  int written = op;
  if (op == kHLineTo || op == kVLineTo || op == kVHCurveTo || op == kHVCurveTo) {
    written = b.sequence_start;
  }
  // Two-byte operators are held as 1200 or 3072 plus their second byte: kHFlex, 1234, is written
  // as 12 34.
  if (written >= 1200) {
    const uint8_t two[2] = {12, static_cast<uint8_t>(written - (written >= 3072 ? 3072 : 1200))};
    BodyPut(two, 2);
  } else {
    const uint8_t one = static_cast<uint8_t>(written);
    BodyPut(&one, 1);
  }
  b.count = 0;
  b.pending = 0;
}

bool FkCffWriter::TempWrite(const void* bytes, size_t count) {
  if (count == 0) return true;
  if (streams.write(&streams, temporary, count, static_cast<const char*>(bytes)) != count) {
    status = kFkCffwTemporaryError;
    return false;
  }
  return true;
}

namespace {

void FlushPending(FkCffWriter& w) {
  if (w.builder.pending) w.Flush(w.builder.pending);
}

// Makes room for k more operands: the pending operator goes out when they would not fit.
void Room(FkCffWriter& w, int k) {
  // This can leave pending at 0, so callers test pending only afterwards; otherwise they would
  // extend an operator that is already written.
  if (w.builder.count + k > kFkCharstringStack) FlushPending(w);
}

// Ends the operator under way and leaves the new one pending for later segments to extend.
// sequence is given for the alternating operators, to record their first direction for Flush.
void Start(FkCffWriter& w, std::initializer_list<float> operands, int pending, int sequence = 0) {
  FlushPending(w);
  for (const float value : operands) w.Push(value);
  w.builder.pending = pending;
  if (sequence) w.builder.sequence_start = sequence;
}

void Append(FkCffWriter& w, std::initializer_list<float> operands) {
  for (const float value : operands) w.Push(value);
}

void Move(FkGlyphCallbacks* record, float x, float y) {
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  // Of two moves in a row only the last matters, so the first is taken back from the current point
  // before new deltas are formed. After a pending move of 30 40 from the origin, a move to (50,
  // 45) starts again at (0, 0) and becomes 50 45 rmoveto.
  if (IsMoveTo(b.pending)) {
    if (b.pending == kVMoveTo) b.y -= b.stack[0];
    if (b.pending == kHMoveTo) b.x -= b.stack[0];
    if (b.pending == kRMoveTo) b.x -= b.stack[0], b.y -= b.stack[1];
    b.count = 0;
    b.pending = 0;
    w.Warn(2);
  } else if (b.pending == kFkOpDotSection) {
    b.count = 0;
    b.pending = 0;
  } else {
    FlushPending(w);
  }
  const float dx = x - b.x, dy = y - b.y;
  b.x = x;
  b.y = y;
  if (dx == 0) {
    Start(w, {dy}, kVMoveTo);
  } else if (dy == 0) {
    Start(w, {dx}, kHMoveTo);
  } else {
    Start(w, {dx, dy}, kRMoveTo);
  }
  b.flags |= kBuiltMoveTo;
}

// A path has to open with a moveto, so a line, curve or flex that comes first gets one to the
// current point, which Begin put at the origin.
void EnsureMoveTo(FkGlyphCallbacks* record) {
  FkCffWriter& w = Writer(record);
  if (w.builder.flags & kBuiltMoveTo) return;
  w.Warn(0);
  Move(record, w.builder.x, w.builder.y);
}

void Line(FkGlyphCallbacks* record, float x, float y) {
  EnsureMoveTo(record);
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  const float dx = x - b.x, dy = y - b.y;
  b.x = x;
  b.y = y;
  if (dx == 0) {
    Room(w, 1);
    if (b.pending == kHLineTo) {
      Append(w, {dy});
      b.pending = kVLineTo;
    } else {
      Start(w, {dy}, kVLineTo, kVLineTo);
    }
  } else if (dy == 0) {
    Room(w, 1);
    if (b.pending == kVLineTo) {
      Append(w, {dx});
      b.pending = kHLineTo;
    } else {
      Start(w, {dx}, kHLineTo, kHLineTo);
    }
  } else {
    Room(w, 2);
    if (b.pending == kRLineTo) {
      Append(w, {dx, dy});
    } else if (b.pending == kRRCurveTo) {
      // One line may close a run of curves. The operator is complete with it, so it is flushed at
      // once and not left pending.
      Append(w, {dx, dy});
      w.Flush(kRCurveLine);
    } else {
      Start(w, {dx, dy}, kRLineTo);
    }
  }
}

void Curve(FkGlyphCallbacks* record, float x1, float y1, float x2, float y2, float x3, float y3) {
  EnsureMoveTo(record);
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  // Zero deltas choose the operator: the first vector tells whether the curve starts horizontal or
  // vertical, the last how it ends. Zeros that the operator implies are left out of the operands.
  // Within each starting direction the four-operand forms are tested before the five-operand one.
  const float d1x = x1 - b.x, d1y = y1 - b.y;
  const float d2x = x2 - x1, d2y = y2 - y1;
  const float d3x = x3 - x2, d3y = y3 - y2;
  b.x = x3;
  b.y = y3;
  if (d1x == 0 && d3y == 0) {
    Room(w, 4);
    // A pending kHVCurveTo means that the last curve ended vertically, which is how this one
    // starts, so the alternation goes on: pending flips and sequence_start stays.
    if (b.pending == kHVCurveTo) {
      Append(w, {d1y, d2x, d2y, d3x});
      b.pending = kVHCurveTo;
    } else {
      Start(w, {d1y, d2x, d2y, d3x}, kVHCurveTo, kVHCurveTo);
    }
  } else if (d1x == 0 && d3x == 0) {
    Room(w, 4);
    if (b.pending == kVVCurveTo) {
      Append(w, {d1y, d2x, d2y, d3y});
    } else {
      Start(w, {d1y, d2x, d2y, d3y}, kVVCurveTo);
    }
  } else if (d1x == 0) {
    Room(w, 5);
    // A fifth operand is allowed only on the last curve of an alternating run, hence the flush
    // right after it. With no run to end, sequence_start has to be set here, because Flush writes
    // that and not its argument.
    if (b.pending != kHVCurveTo) {
      FlushPending(w);
      b.sequence_start = kVHCurveTo;
    }
    Append(w, {d1y, d2x, d2y, d3x, d3y});
    w.Flush(kVHCurveTo);
  } else if (d1y == 0 && d3x == 0) {
    Room(w, 4);
    if (b.pending == kVHCurveTo) {
      Append(w, {d1x, d2x, d2y, d3y});
      b.pending = kHVCurveTo;
    } else {
      Start(w, {d1x, d2x, d2y, d3y}, kHVCurveTo, kHVCurveTo);
    }
  } else if (d1y == 0 && d3y == 0) {
    Room(w, 4);
    if (b.pending == kHHCurveTo) {
      Append(w, {d1x, d2x, d2y, d3x});
    } else {
      Start(w, {d1x, d2x, d2y, d3x}, kHHCurveTo);
    }
  } else if (d1y == 0) {
    Room(w, 5);
    if (b.pending != kVHCurveTo) {
      FlushPending(w);
      b.sequence_start = kHVCurveTo;
    }
    // The regular end delta d3y comes before the extra d3x, the reverse of the vertical case
    // above.
    Append(w, {d1x, d2x, d2y, d3y, d3x});
    w.Flush(kHVCurveTo);
  } else if (d3x == 0) {
    // The extra operand d1x goes in front and is allowed for the first curve only, so this opens a
    // new operator. Later vertical curves can still append four operands each.
    Start(w, {d1x, d1y, d2x, d2y, d3y}, kVVCurveTo);
  } else if (d3y == 0) {
    Start(w, {d1y, d1x, d2x, d2y, d3x}, kHHCurveTo);
  } else {
    Room(w, 6);
    if (b.pending == kRLineTo) {
      Append(w, {d1x, d1y, d2x, d2y, d3x, d3y});
      w.Flush(kRLineCurve);
    } else if (b.pending == kRRCurveTo) {
      Append(w, {d1x, d1y, d2x, d2y, d3x, d3y});
    } else {
      Start(w, {d1x, d1y, d2x, d2y, d3x, d3y}, kRRCurveTo);
    }
  }
}

void Flex(FkGlyphCallbacks* record, float depth, float x1, float y1, float x2, float y2, float x3,
          float y3, float x4, float y4, float x5, float y5, float x6, float y6) {
  EnsureMoveTo(record);
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  FlushPending(w);
  const float sx = b.x, sy = b.y;
  const float px[7] = {sx, x1, x2, x3, x4, x5, x6};
  const float py[7] = {sy, y1, y2, y3, y4, y5, y6};
  float dx[7], dy[7];
  for (int i = 1; i <= 6; ++i) dx[i] = px[i] - px[i - 1], dy[i] = py[i] - py[i - 1];
  b.x = x6;
  b.y = y6;
  auto emit = [&](std::initializer_list<float> operands, int op) {
    Append(w, operands);
    w.Flush(op);
  };
  // The shorter forms carry no depth and imply 50; any other depth needs the 13 operands of kFlex
  // at the end.
  if (depth == 50) {
    int candidate = 0;  // 1 horizontal, 2 vertical
    if (sy == y6) {
      if (y2 == y3 && y3 == y4) {
        // When the outer control points are level too, dy[5] is just -dy[2], so hflex drops it and
        // needs 7 operands where hflex1 takes 9.
        if (y1 == sy && y5 == y6) {
          return emit({dx[1], dx[2], dy[2], dx[3], dx[4], dx[5], dx[6]}, kHFlex);
        }
        return emit({dx[1], dy[1], dx[2], dy[2], dx[3], dx[4], dx[5], dy[5], dx[6]}, kHFlex1);
      }
      candidate = 1;
    } else if (sx == x6) {
      candidate = 2;
    } else {
      w.Warn(11);
    }
    if (candidate) {
      // flex1 stores one coordinate for the last point, and the interpreter takes it as x or y by
      // which distance from the start to point 5 is larger. That must agree with the axis on which
      // start and end coincide. With x5 - sx = 100, y5 - sy = 2 and y6 = sy, the operand is dx[6]
      // and y returns to sy.
      const bool wide = std::fabs(x5 - sx) > std::fabs(y5 - sy);
      if (wide == (candidate == 1)) {
        return emit({dx[1], dy[1], dx[2], dy[2], dx[3], dy[3], dx[4], dy[4], dx[5], dy[5],
                     candidate == 1 ? dx[6] : dy[6]},
                    kFlex1);
      }
      w.Warn(12);
    }
  }
  emit({dx[1], dy[1], dx[2], dy[2], dx[3], dy[3], dx[4], dy[4], dx[5], dy[5], dx[6], dy[6], depth},
       kFlex);
}

void Generic(FkGlyphCallbacks* record, int count, const float* arguments, int op) {
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  FlushPending(w);
  if (op == kFkOpCounterMask) {
    w.NewCounterGroup();
  } else if (op == kFkOpThreeStemOff) {
    b.pending = kFkOpThreeStemOff;
  } else if (op == kFkOpDotSection) {
    // Held back as pending, so that a Move or End right after it can drop it.
    for (int i = 0; i < count && i < kFkCharstringStack; ++i) w.Push(arguments[i]);
    b.pending = kFkOpDotSection;
  } else {
    for (int i = 0; i < count && i < kFkCharstringStack; ++i) w.Push(arguments[i]);
    w.Flush(op);
  }
}

void Seac(FkGlyphCallbacks* record, float accent_x, float accent_y, int base, int accent) {
  FkCffWriter& w = Writer(record);
  FlushPending(w);
  // The four operands stay on the stack with no pending operator. End sees seac and keeps them, so
  // they go out in front of endchar, which then composes the accented glyph.
  w.builder.seac = true;
  for (const float value : {accent_x, accent_y, float(base), float(accent)}) w.Push(value);
}

void Width(FkGlyphCallbacks* record, float width) { Writer(record).builder.width = width; }

void StemProc(FkGlyphCallbacks* record, uint32_t flags, float edge0, float edge1) {
  Writer(record).Stem(flags, edge0, edge1);
}

int Begin(FkGlyphCallbacks* record, FkGlyphInfo* info) {
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  b.info = info;
  record->info = info;
  const bool merge = w.flags & CFFW_MERGE;
  // A status left from before refuses the glyph, except that a merge clears certain codes, 9 and
  // 10 for duplicates among them, and goes on. start is not reset below, as it marks where this
  // glyph's bytes begin in the temporary stream.
  if (w.status != 0) {
    const int s = w.status;
    if (!merge || !(s == 1 || s == 2 || s == 3 || s == 8 || s == 9 || s == 10 || s == 11)) {
      return kFkGlyphFail;
    }
    w.status = 0;
  }
  if ((info->flags & kInfoDelivered) && !merge) return kFkGlyphSkip;
  if (!(info->flags & kFkGlyphCidKeyed) && (!info->name.text || !*info->name.text)) {
    return kFkGlyphFail;
  }
  b.flags = 0;
  b.pending = b.sequence_start = 0;
  b.count = 0;
  b.x = b.y = 0;
  b.body.count = 0;
  b.stem_count = 0;
  b.hint_start = -1;
  b.sets.count = b.counters.count = b.masks.count = 0;
  std::memset(b.initial_mask, 0, sizeof b.initial_mask);
  std::memset(b.current_mask, 0, sizeof b.current_mask);
  std::memset(b.counter_mask, 0, sizeof b.counter_mask);
  b.width = 0;
  b.seac = false;
  return kFkGlyphParse;
}

// Reads length bytes of the temporary stream at offset into bytes.
bool ReadTemporary(FkCffWriter& w, int64_t offset, int64_t length, uint8_t* bytes) {
  // Moves the stream's position, which the caller must put back. Blocks come in the stream's own
  // sizes, so one may stop short of length or run beyond it.
  if (w.streams.seek(&w.streams, w.temporary, offset) != 0) return false;
  while (length > 0) {
    const char* block = nullptr;
    const size_t count = w.streams.read(&w.streams, w.temporary, &block);
    if (count == 0 || !block) return false;
    const size_t take = static_cast<size_t>(std::min<int64_t>(length, int64_t(count)));
    std::memcpy(bytes, block, take);
    bytes += take;
    length -= static_cast<int64_t>(take);
  }
  return true;
}

// 9 or 10 when the font already has a glyph of this name or CID; *position is where its key goes.
int DuplicateTest(FkCffWriter& w, FkWFont& font, FkGlyphInfo& info, int64_t start, int64_t end,
                  int32_t* position) {
  struct Key {
    FkGlyphInfo* info;
  } key{&info};
  // The search needs keys sorted by CID or name, which is why AddGlyph inserts at *position.
  const bool found = FkSortedLookup(
      &key, FkItems<FkWGlyphKey>(font.keys), font.keys.count, sizeof(FkWGlyphKey),
      [](const void* k, const void* element, void*) {
        const FkGlyphInfo& a = *static_cast<const Key*>(k)->info;
        const FkGlyphInfo& b = *static_cast<const FkWGlyphKey*>(element)->info;
        if (a.flags & kFkGlyphCidKeyed) return int(a.cid) - int(b.cid);
        return std::strcmp(a.name.text ? a.name.text : "", b.name.text ? b.name.text : "");
      },
      position, nullptr);
  if (!found) return 0;
  const FkWGlyph& other =
      FkItem<FkWGlyph>(font.glyphs, FkItem<FkWGlyphKey>(font.keys, *position).glyph);
  const int64_t length = end - start;
  if (other.length != length) return kFkCffwDifferent;
  if (FkArraySetCount(&w.compare[0], 1, static_cast<int32_t>(length)) != 0 ||
      FkArraySetCount(&w.compare[1], 1, static_cast<int32_t>(length)) != 0) {
    w.status = kFkCffwNoMemory;
    return 0;
  }
  uint8_t* mine = FkItems<uint8_t>(w.compare[0]);
  uint8_t* theirs = FkItems<uint8_t>(w.compare[1]);
  const bool read = length == 0 || (ReadTemporary(w, start, length, mine) &&
                                    ReadTemporary(w, other.offset, length, theirs));
  // The reads moved the stream, so it returns to end, where writing continues, even if one failed.
  // Errors return 0 and set the status, which keeps End from storing the glyph.
  if (w.streams.seek(&w.streams, w.temporary, end) != 0 || !read) {
    w.status = kFkCffwTemporaryError;
    return 0;
  }
  return length == 0 || std::memcmp(mine, theirs, length) == 0 ? kFkCffwIdentical
                                                               : kFkCffwDifferent;
}

void AddGlyph(FkCffWriter& w, FkGlyphInfo& info, int64_t start, int64_t end, int32_t position) {
  FkWFont& font = w.Font();
  const bool cid = info.flags & kFkGlyphCidKeyed;
  int32_t index = 0;
  // .notdef and CID 0 go into slot 0, which must exist by now. Index 0 therefore also means that
  // nothing was appended and nothing needs taking back on failure.
  if (!(cid ? info.cid == 0 : std::strcmp(info.name.text, ".notdef") == 0)) {
    index = FkArrayNext(&font.glyphs, sizeof(FkWGlyph));
    if (index < 0) {
      w.status = kFkCffwNoMemory;
      return;
    }
  }
  if ((w.flags & CFFW_MERGE) && FkArrayExtend(&font.keys, sizeof(FkWGlyphKey), 1) < 0) {
    if (index > 0) --font.glyphs.count;
    w.status = kFkCffwNoMemory;
    return;
  }
  if (!cid) {
    try {
      info.name.sid = w.Sid(info.name.text);
    } catch (const FkExit&) {
      if (index > 0) --font.glyphs.count;
      return;
    }
  }
  FkItem<FkWGlyph>(font.glyphs, index) = {&info, w.builder.width,
                                          static_cast<uint32_t>(end - start),
                                          static_cast<uint32_t>(start), info.fd};
  if (w.flags & CFFW_MERGE) {
    FkWGlyphKey* keys = FkItems<FkWGlyphKey>(font.keys);
    const int32_t last = font.keys.count - 1;
    // The array has already grown by one. With 4 old keys and position 1, last is 4, and the keys
    // at 1 to 3 move to 2 to 4.
    std::memmove(keys + position + 1, keys + position, sizeof(FkWGlyphKey) * (last - position));
    keys[position] = {index, &info};
  }
  if (info.flags & kInfoStoreUnencoded) {
    info.encoding.code = -1;
    for (FkCodeNode* node = info.encoding.next; node; node = node->next) node->code = -1;
    info.flags &= ~kInfoStoreUnencoded;
  }
  font.charstring_data += static_cast<uint32_t>(end - start);
  if ((w.flags & CFFW_KEEP_ORDER) && font.map) {
    font.map->map(font.map, static_cast<uint16_t>(index), &info);
  }
}

void ReportWarnings(FkCffWriter& w, const FkGlyphInfo& info) {
  FkWBuilder& b = w.builder;
  if (!(b.flags & kBuiltWarnings) || !w.messages) return;
  for (int i = 0; i < kFkWarnings; ++i) {
    if (!b.warnings[i] || (i == 4 && !(w.flags & CFFW_REPORT_HINTSUBS))) continue;
    char suffix[16] = "";
    // Only repeats get a count: three collapsed movetos in glyph A end in <A> (X3).
    if (b.warnings[i] > 1) std::snprintf(suffix, sizeof suffix, " (X%hu)", b.warnings[i]);
    if (info.flags & kFkGlyphCidKeyed) {
      w.Message("%s <cid-%hu>%s", kWarnings[i], info.cid, suffix);
    } else {
      w.Message("%s <%s>%s", kWarnings[i], info.name.text ? info.name.text : "", suffix);
    }
    b.warnings[i] = 0;
  }
}

void End(FkGlyphCallbacks* record) {
  FkCffWriter& w = Writer(record);
  FkWBuilder& b = w.builder;
  if (!b.info || w.current < 0) return;
  if (IsMoveTo(b.pending)) {
    w.Warn(1);
    b.count = b.pending = 0;
  } else if (b.pending == kFkOpDotSection) {
    b.count = b.pending = 0;
  } else {
    FlushPending(w);
  }
  if (!b.seac) b.count = 0;
  w.Flush(kEndChar);
  w.NewHintSet();
  w.NewCounterGroup();
  const int64_t start = b.start;
  w.WriteHints();
  const int64_t end = w.streams.tell(&w.streams, w.temporary);
  if (end < 0) w.status = kFkCffwTemporaryError;
  FkGlyphInfo& info = *b.info;
  int32_t position = 0;
  const int duplicate = w.status == 0 && (w.flags & CFFW_MERGE)
                            ? DuplicateTest(w, w.Font(), info, start, end, &position)
                            : 0;
  if (duplicate) {
    w.status |= duplicate;
    w.Warn(duplicate == kFkCffwIdentical ? 13 : 14);
  } else if (w.status == 0) {
    AddGlyph(w, info, start, end, position);
  }
  // start advances only when the glyph was kept. Otherwise the stream goes back, and the next
  // glyph writes over the rejected bytes.
  if (w.status == 0) {
    b.start = end;
  } else if (w.streams.seek(&w.streams, w.temporary, start) != 0) {
    w.status = kFkCffwTemporaryError;
  }
  ReportWarnings(w, info);
  b.info = nullptr;
}

}  // namespace

// Const and without a writer: a client needs its own copy with direct pointing to its FkCffWriter,
// which Writer casts back in the callbacks.
const FkGlyphCallbacks FkCffWriteGlyphCallbacks = {
    nullptr, nullptr, nullptr, Begin, Width, Move, Line, Curve, StemProc, Flex, Generic, Seac, End,
};

}  // namespace zolf
