// The hint half of the CFF writer's charstring builder: up to 96 distinct stems per glyph, the
// hint sets between substitutions and the counter groups they belong to, and at glyph end the
// stem operators, cntrmasks and hintmasks, with masks only where they are needed.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "fontkit/cff_writer_context.h"

namespace zolf {

namespace {

// Keeps a sorted list of stems beside masks that name them by arrival number, so a later insertion
// does not disturb bits already set. Stem() fills the initial mask until NewHintSet() first opens
// substitution, then the current one. NewHintSet() and NewCounterGroup() store a finished mask
// only when the next one starts, so the records run one step behind the calls. WriteHints() needs
// the final stem list, because only then can WriteMask() turn arrival numbers into the sorted bit
// order of the charstring.
constexpr int kHStem = 1, kVStem = 3, kHStemHM = 18, kVStemHM = 23, kHintMask = 19, kCntrMask = 20;
// Two operands a stem make 46, which with a glyph width in front stays within the 48 of a Type 2
// stack.
constexpr int kChunkStems = 23;
constexpr uint8_t kStemVertical = 1, kStemCounterOnly = 2;

// Horizontal stems come before vertical ones, then lower edges first. kStemCounterOnly takes no
// part, so a counter stem and a hint stem with equal edges share one entry.
bool Less(const FkWStem& a, const FkWStem& b) {
  if ((a.flags & kStemVertical) != (b.flags & kStemVertical)) {
    return (a.flags & kStemVertical) < (b.flags & kStemVertical);
  }
  if (a.edge0 != b.edge0) return a.edge0 < b.edge0;
  return a.edge1 < b.edge1;
}

// Builder masks go by id and from the low bit: id 10 is 0x04 in byte 1. Charstring masks go by
// sorted position and from the high bit.
void SetBit(uint8_t* mask, int id) { mask[id / 8] |= static_cast<uint8_t>(1 << (id % 8)); }
bool HasBit(const uint8_t* mask, int id) { return mask[id / 8] >> (id % 8) & 1; }

// Appends a stem value: an integer when it has no fraction at 1/100, else 16.16 fixed.
int PutValue(uint8_t* out, double value) {
  const double rounded = std::round(value * 100) / 100;
  const int32_t fixed = FkFixed(rounded);
  // A whole 16.16 value is within the short integers' range.
  if (fixed % 65536 == 0) return FkEncodeShortInteger(fixed / 65536, out);
  out[0] = 255;
  for (int k = 0; k < 4; ++k) out[1 + k] = static_cast<uint8_t>(uint32_t(fixed) >> (24 - 8 * k));
  return 5;
}

// Appends the mask to the glyph's pool and clears it for the next set. Only bytes for the stems
// known so far are kept, so a reader must pad with zeros. On failure the mask stays uncleared.
int32_t StoreMask(FkCffWriter& w, uint8_t* mask) {
  const int size = (w.builder.stem_count + 7) / 8;
  const int32_t at = FkArrayExtend(&w.builder.masks, 1, size);
  if (at < 0) {
    w.status = kFkCffwNoMemory;
    return -1;
  }
  if (size > 0) std::memcpy(FkItems<uint8_t>(w.builder.masks) + at, mask, size);
  std::memset(mask, 0, kFkMaskBytes);
  return at;
}

}  // namespace

// The set being closed is the one stored, with the position where it began. A first call at body
// byte 40 only opens substitution and sets hint_start to 40; the next call, at byte 90, stores
// {40, mask} and moves hint_start to 90.
void FkCffWriter::NewHintSet() {
  FkWBuilder& b = builder;
  const bool flushed = b.pending != 0;
  if (flushed) Flush(b.pending);
  // With no charstring bytes since the last set, that set would govern nothing, so its stems are
  // dropped and the coming ones replace it.
  if (!flushed && b.body.count == b.hint_start) {
    Warn(9);
    std::memset(b.current_mask, 0, sizeof b.current_mask);
    return;
  }
  if (b.flags & kBuiltHintSubs) {
    const int size = (b.stem_count + 7) / 8;
    const int32_t at = StoreMask(*this, b.current_mask);
    const int32_t index = FkArrayNext(&b.sets, sizeof(FkWHintSet));
    if (at < 0 || index < 0) {
      status = kFkCffwNoMemory;
    } else {
      FkItem<FkWHintSet>(b.sets, index) = {b.hint_start, at, size};
    }
  } else {
    b.flags |= kBuiltHintSubs;
  }
  b.hint_start = b.body.count;
}

void FkCffWriter::NewCounterGroup() {
  FkWBuilder& b = builder;
  if (b.pending) Flush(b.pending);
  if (b.flags & kBuiltCounterOpen) {
    const int size = (b.stem_count + 7) / 8;
    const int32_t at = StoreMask(*this, b.counter_mask);
    const int32_t index = FkArrayNext(&b.counters, sizeof(FkWCounterGroup));
    if (at < 0 || index < 0) {
      status = kFkCffwNoMemory;
    } else {
      FkItem<FkWCounterGroup>(b.counters, index) = {at, size};
    }
  } else {
    b.flags |= kBuiltCounterOpen;
  }
}

void FkCffWriter::Stem(uint32_t flags_in, float edge0, float edge1) {
  FkWBuilder& b = builder;
  const bool moved = b.flags & kBuiltMoveTo;
  // After a moveto even the first stem opens a set, which keeps it out of the initial mask. Before
  // one, a request ahead of any stem has nothing to replace.
  if ((moved && ((flags_in & kFkStemNewHintSet) || b.stem_count == 0)) ||
      (!moved && (flags_in & kFkStemNewHintSet) && b.stem_count > 0)) {
    NewHintSet();
  }
  const float width = edge1 - edge0;
  // Widths -20 and -21 are the Type 2 edge hints and keep their order; other negative widths are
  // turned round.
  if (width < 0 && width != -20 && width != -21) {
    std::swap(edge0, edge1);
    Warn(3);
  }
  const uint8_t stem_flags =
      static_cast<uint8_t>(((flags_in & kFkStemVertical) ? kStemVertical : 0) |
                           ((flags_in & kFkStemCounterOnly) ? kStemCounterOnly : 0));
  const FkWStem probe{edge0, edge1, 0, stem_flags};
  int position = 0;
  while (position < b.stem_count && Less(b.stems[position], probe)) ++position;
  int id = -1;
  if (position < b.stem_count && !Less(probe, b.stems[position])) {
    id = b.stems[position].id;
  } else {
    const bool counter_only = stem_flags & kStemCounterOnly;
    // Outside exact mode a hint stem may borrow the id of a sorted neighbour whose edges both lie
    // less than 2 units away, such as 100 to 150 beside a listed 101 to 151.
    if (!(flags & CFFW_EXACT_HINTS) && (b.flags & kBuiltCounterOpen) && !counter_only &&
        position < b.stem_count) {
      for (const int at : {position, position - 1}) {
        if (at < 0) continue;
        const FkWStem& near = b.stems[at];
        if ((near.flags & kStemVertical) == (stem_flags & kStemVertical) &&
            !(near.flags & kStemCounterOnly) && std::fabs(near.edge0 - edge0) < 2 &&
            std::fabs(near.edge1 - edge1) < 2) {
          id = near.id;
          break;
        }
      }
    }
    if (id < 0) {
      if (b.stem_count >= kFkMaxStems) {
        Warn(6);
        return;
      }
      // Only positions shift here; the id is the arrival number, so masks filled earlier still
      // name the right stems.
      std::memmove(b.stems + position + 1, b.stems + position,
                   sizeof(FkWStem) * (b.stem_count - position));
      id = b.stem_count;
      b.stems[position] = {edge0, edge1, static_cast<uint8_t>(id), stem_flags};
      ++b.stem_count;
    }
  }
  if (flags_in & (kFkStemCounterOnly | kFkStemCounterAndHint)) {
    if ((flags_in & kFkStemNewCounterGroup) || !(b.flags & kBuiltCounterOpen)) NewCounterGroup();
    SetBit(b.counter_mask, id);
  }
  if (!(flags_in & kFkStemCounterOnly)) {
    SetBit((b.flags & kBuiltHintSubs) ? b.current_mask : b.initial_mask, id);
  }
}

namespace {

// Each stem's place in the sorted list, by id.
void Positions(const FkWBuilder& b, int* position) {
  for (int i = 0; i < b.stem_count; ++i) position[b.stems[i].id] = i;
}

// Expects a mask in sorted order and compares neighbouring active stems of one direction. Touching
// counts: 10 to 50 followed by 50 to 80 warns.
void OverlapCheck(FkCffWriter& w, const uint8_t* sorted_mask) {
  if (!w.messages) return;
  const FkWBuilder& b = w.builder;
  const FkWStem* previous = nullptr;
  for (int i = 0; i < b.stem_count; ++i) {
    if (!(sorted_mask[i / 8] & (0x80 >> (i % 8)))) continue;
    const FkWStem& stem = b.stems[i];
    if (previous && (previous->flags & kStemVertical) == (stem.flags & kStemVertical) &&
        previous->edge1 >= stem.edge0) {
      w.Warn(7);
    }
    previous = &stem;
  }
}

bool SameMask(const uint8_t* a, int a_size, const uint8_t* b, int b_size) {
  return a_size == b_size && std::memcmp(a, b, a_size) == 0;
}

}  // namespace

// Moves each bit from its id to the stem's sorted position: id 0 at position 9 goes from 0x01 in
// byte 0 to 0x40 in byte 1. Needs mask_bytes set first.
void FkCffWriter::WriteMask(int op, const uint8_t* mask) {
  FkWBuilder& b = builder;
  int position[kFkMaxStems];
  Positions(b, position);
  uint8_t out[1 + kFkMaskBytes] = {static_cast<uint8_t>(op)};
  for (int id = 0; id < b.stem_count; ++id) {
    if (HasBit(mask, id))
      out[1 + position[id] / 8] |= static_cast<uint8_t>(0x80 >> (position[id] % 8));
  }
  if (op == kHintMask) {
    // last_mask holds the stems in force, so outside exact mode a hintmask that changes nothing is
    // left out. Cntrmasks neither consult nor change it.
    if (!(flags & CFFW_EXACT_HINTS) && std::memcmp(out + 1, b.last_mask, b.mask_bytes) == 0) {
      Warn(4);
      return;
    }
    std::memcpy(b.last_mask, out + 1, b.mask_bytes);
  }
  TempWrite(out, 1 + b.mask_bytes);
  if (op == kHintMask) OverlapCheck(*this, out + 1);
}

void FkCffWriter::WriteHints() {
  FkWBuilder& b = builder;
  const uint8_t* body = FkItems<uint8_t>(b.body);
  auto write_body = [&](int32_t from, int32_t to) {
    if (to > from) TempWrite(body + from, static_cast<size_t>(to - from));
  };
  if (b.stem_count == 0) {
    if (b.flags & kBuiltMoveTo) Warn(5);
    write_body(0, b.body.count);
    return;
  }
  b.mask_bytes = (b.stem_count + 7) / 8;
  uint8_t all[kFkMaskBytes] = {};
  for (int id = 0; id < b.stem_count; ++id) SetBit(all, id);
  // Without a hintmask every declared stem is active, so an initial mask short of even one stem
  // calls for a hintmask.
  const bool lacking = std::memcmp(b.initial_mask, all, b.mask_bytes) != 0;
  // A glyph whose sets were all recorded before its first stem stored only empty masks.
  static constexpr uint8_t kNoMasks[kFkMaskBytes] = {};
  const uint8_t* masks = b.masks.capacity ? FkItems<uint8_t>(b.masks) : kNoMasks;
  // Finds the first set that differs from the one before it, the initial mask standing before set
  // 0. If none does, no set is written.
  int32_t differing = -1;
  for (int32_t i = 0; i < b.sets.count && differing < 0; ++i) {
    const FkWHintSet& set = FkItem<FkWHintSet>(b.sets, i);
    const bool same =
        i == 0 ? SameMask(masks + set.mask_offset, set.mask_size, b.initial_mask, b.mask_bytes)
               : SameMask(masks + set.mask_offset, set.mask_size,
                          masks + FkItem<FkWHintSet>(b.sets, i - 1).mask_offset,
                          FkItem<FkWHintSet>(b.sets, i - 1).mask_size);
    if (!same) differing = i;
  }
  const bool counters = b.counters.count > 0;
  const bool needed = differing >= 0;
  // A mask operator directly after the vertical stems implies their operator, which can then be
  // left out.
  bool omit_last = lacking || counters;
  bool initial_hintmask = lacking;
  if (!needed) {
    if (lacking) {
      Warn(10);
    } else if (b.sets.count > 0) {
      Warn(8);
    }
  } else if (FkItem<FkWHintSet>(b.sets, differing).position == 0) {
    // The first change falls at the very start of the body, so its hintmask directly follows the
    // stem hints and can stand in for the initial one.
    omit_last = true;
    if (flags & CFFW_SPARSE_TOP) initial_hintmask = false;
  }
  const bool hm = needed || lacking;
  // Horizontal stems sort first; each direction is written in chunks of 23, the first taking
  // the remainder.
  int vertical_start = 0;
  while (vertical_start < b.stem_count && !(b.stems[vertical_start].flags & kStemVertical)) {
    ++vertical_start;
  }
  const bool exact = flags & CFFW_EXACT_HINTS;
  for (const bool vertical : {false, true}) {
    const int first = vertical ? vertical_start : 0;
    const int last = vertical ? b.stem_count : vertical_start;
    const int count = last - first;
    if (count == 0) continue;
    // For 50 stems the chunks are 4, 23 and 23; an exact multiple starts with a full chunk.
    int chunk = count % kChunkStems ? count % kChunkStems : kChunkStems;
    for (int at = first; at < last; at += chunk, chunk = kChunkStems) {
      uint8_t out[kChunkStems * 10 + 1];
      int size = 0;
      double previous = 0;
      for (int i = at; i < at + chunk; ++i) {
        const FkWStem& stem = b.stems[i];
        // Exact mode rounds the edges before subtracting, so the deltas add up to the rounded
        // edges. For 10.004 to 20.008 it writes 10 and 10.01, ending at 20.01; the other branch
        // rounds the difference to 10 and ends at 20.
        if (exact) {
          const double e0 = std::round(stem.edge0 * 100.0) / 100;
          const double e1 = std::round(stem.edge1 * 100.0) / 100;
          size += PutValue(out + size, e0 - previous);
          size += PutValue(out + size, e1 - e0);
          previous = e1;
        } else {
          size += PutValue(out + size, double(stem.edge0) - previous);
          size += PutValue(out + size, double(stem.edge1) - double(stem.edge0));
          previous = stem.edge1;
        }
      }
      const bool final_vertical = vertical && at + chunk >= last;
      if (!(final_vertical && omit_last)) {
        out[size++] =
            static_cast<uint8_t>(vertical ? (hm ? kVStemHM : kVStem) : (hm ? kHStemHM : kHStem));
      }
      TempWrite(out, size);
    }
  }
  for (int32_t i = 0; i < b.counters.count; ++i) {
    const FkWCounterGroup& group = FkItem<FkWCounterGroup>(b.counters, i);
    uint8_t mask[kFkMaskBytes] = {};
    std::memcpy(mask, masks + group.mask_offset, group.mask_size);
    WriteMask(kCntrMask, mask);
  }
  // Starts from all stems active, the state in force before a first hintmask, so that WriteMask()
  // compares against what a reader would hold.
  std::memset(b.last_mask, 0, sizeof b.last_mask);
  {
    int position[kFkMaxStems];
    Positions(b, position);
    for (int id = 0; id < b.stem_count; ++id) {
      b.last_mask[position[id] / 8] |= static_cast<uint8_t>(0x80 >> (position[id] % 8));
    }
  }
  if (initial_hintmask) {
    uint8_t mask[kFkMaskBytes] = {};
    std::memcpy(mask, b.initial_mask, b.mask_bytes);
    WriteMask(kHintMask, mask);
  } else {
    OverlapCheck(*this, b.last_mask);
  }
  int32_t from = 0;
  if (needed) {
    // The body is cut at each set's position, so that a hintmask stands right before the bytes it
    // governs.
    for (int32_t i = 0; i < b.sets.count; ++i) {
      const FkWHintSet& set = FkItem<FkWHintSet>(b.sets, i);
      write_body(from, set.position);
      from = set.position;
      uint8_t mask[kFkMaskBytes] = {};
      std::memcpy(mask, masks + set.mask_offset, set.mask_size);
      WriteMask(kHintMask, mask);
    }
  }
  write_body(from, b.body.count);
}

}  // namespace zolf
