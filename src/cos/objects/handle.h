// The bit layout of a CosObj. Nothing here looks anything up.
//
//   stored: index (63-32) | 1 (31) | indirect (30) | document slot (29-16) | check tag (15-0)
//   inline: payload bits 31-0 (63-32) | 0 (31) | type (30-27) | payload bits 58-32 (26-0)
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "zolf/cos.h"

namespace zolf {

inline constexpr CosObj kCosNullObj = 0;

namespace cos_handle {

inline constexpr CosObj kStoredBit = 0x80000000;
inline constexpr CosObj kIndirectBit = 0x40000000;
inline constexpr int kTypeShift = 27;
inline constexpr int kSlotShift = 16;
inline constexpr uint32_t kSlotMask = 0x3FFF;

constexpr bool IsStored(CosObj obj) { return (obj & kStoredBit) != 0; }
constexpr bool IsIndirect(CosObj obj) { return IsStored(obj) && (obj & kIndirectBit) != 0; }
constexpr bool IsDirectStored(CosObj obj) { return IsStored(obj) && (obj & kIndirectBit) == 0; }

// A stored object's place in its store; for an inline one, the low half of the payload.
constexpr uint32_t Index(CosObj obj) { return static_cast<uint32_t>(obj >> 32); }
constexpr uint32_t Slot(CosObj obj) { return (obj >> kSlotShift) & kSlotMask; }
constexpr uint16_t Tag(CosObj obj) { return static_cast<uint16_t>(obj); }

constexpr CosObj MakeStored(uint32_t slot, uint32_t index, uint16_t tag, bool indirect) {
  return CosObj{index} << 32 | kStoredBit | (indirect ? kIndirectBit : 0) |
         CosObj{slot & kSlotMask} << kSlotShift | tag;
}

// Only types up to kCosName can be inline; other bit patterns read as null.
constexpr CosType InlineType(CosObj obj) {
  const auto type = static_cast<CosType>(static_cast<uint32_t>(obj) >> kTypeShift);
  return type <= kCosName ? type : kCosNull;
}
constexpr uint64_t Payload(CosObj obj) {
  return (obj & ((CosObj{1} << kTypeShift) - 1)) << 32 | obj >> 32;
}
constexpr CosObj MakeInline(CosType type, uint64_t payload) {
  return payload << 32 | static_cast<CosObj>(type) << kTypeShift | payload >> 32;
}

// An integer is 58 signed bits, or the bit above them and an index into the thread's table.
inline constexpr int kIntegerBits = 58;
inline constexpr uint64_t kBigIntegerBit = uint64_t{1} << kIntegerBits;

constexpr int64_t SignExtend(uint64_t payload) {
  return static_cast<int64_t>(payload << (64 - kIntegerBits)) >> (64 - kIntegerBits);
}
constexpr bool FitsInline(int64_t value) {
  return SignExtend(static_cast<uint64_t>(value)) == value;
}
constexpr CosObj MakeInteger(int64_t value) {
  return MakeInline(kCosInteger, static_cast<uint64_t>(value) & (kBigIntegerBit - 1));
}
constexpr bool IsBigInteger(CosObj obj) {
  return InlineType(obj) == kCosInteger && (Payload(obj) & kBigIntegerBit) != 0;
}

// A real is the upper 56 bits of a double, below the digits that it has beyond the least.
inline constexpr int kRealBits = 56;
inline constexpr int kMinDigits = 6;
inline constexpr int kMaxDirectDigits = 13;
inline constexpr int kMaxIndirectDigits = 16;

constexpr CosObj MakeReal(double value, int digits = kMinDigits) {
  const uint64_t extra = std::clamp(digits, kMinDigits, kMaxDirectDigits) - kMinDigits;
  return MakeInline(kCosReal,
                    extra << kRealBits | std::bit_cast<uint64_t>(value) >> (64 - kRealBits));
}
constexpr double RealValue(CosObj obj) {
  return std::bit_cast<double>(Payload(obj) << (64 - kRealBits));
}
constexpr int RealDigits(CosObj obj) {
  return static_cast<int>(Payload(obj) >> kRealBits) + kMinDigits;
}

// A name's word is an atom, or this bit and an index into the thread's table of extended names.
// Those keep the names that only documents use out of the process's atom table.
inline constexpr uint32_t kExtendedNameBit = 0x40000000;

constexpr bool IsExtendedWord(uint32_t word) {
  return (word & kExtendedNameBit) != 0 && word != UINT32_MAX;
}
constexpr CosObj MakeName(uint32_t word) { return MakeInline(kCosName, word); }
constexpr CosObj MakeBoolean(bool value) { return MakeInline(kCosBoolean, value ? 1 : 0); }

}  // namespace cos_handle
}  // namespace zolf
