// The option bits of nodes, arrays, parsing, serialising and iterating.
#pragma once

#include <cstdint>

namespace zolf::xmp {

enum : uint32_t {
  kPropValueIsUri = 0x2,
  kPropHasQualifiers = 0x10,
  kPropIsQualifier = 0x20,
  kPropHasLang = 0x40,
  kPropHasType = 0x80,
  kPropValueIsStruct = 0x100,
  kPropValueIsArray = 0x200,
  kPropArrayIsOrdered = 0x400,
  kPropArrayIsAlternate = 0x800,
  kPropArrayIsAltText = 0x1000,
  kPropSchemaNode = 0x80000000,
  // A node is simple unless one of these is set.
  kPropCompositeMask = 0x80001F20,
  kPropArrayForms =
      kPropValueIsArray | kPropArrayIsOrdered | kPropArrayIsAlternate | kPropArrayIsAltText,
};

enum : uint32_t {
  kSerializeEncodingMask = 0x3,
  kSerializeUtf16 = 0x2,
  kSerializeLittleEndian = 0x1,
  kSerializeOmitPacketWrapper = 0x10,
  kSerializeReadOnlyPacket = 0x20,
  kSerializeCompact = 0x40,
};

enum : uint32_t { kIterateLeavesOnly = 0x200 };

}  // namespace zolf::xmp
