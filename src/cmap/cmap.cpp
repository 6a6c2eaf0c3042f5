/*
 * Supplies two built-in CMaps and the reading of a code's value. Both maps answer straight from
 * the text's bytes, without range tables. CopyTo gives a builder the whole identity map as one
 * range, but for single bytes the codespace alone, without the glyph names.
 */
#include "cmap/cmap.h"

#include "cmap/builder.h"

namespace zolf {
namespace {

constexpr uint32_t kLargestTwoByteCode = 0xFFFF;

class IdentityCMap final : public PDCMap {
 public:
  CMapCode Lookup(ByteSpan text) const override {
    CMapCode result;
    if (text.size() >= 2) {
      result.code = result.value = uint32_t{text[0]} << 8 | text[1];
      result.length = 2;
      result.kind = CMapValueKind::kCID;
    } else if (!text.empty()) {
      // A lone last byte stays kNotdef but has length 1, so Decode moves past it.
      result.code = text[0];
      result.length = 1;
    }
    return result;
  }

  void CopyTo(CMapBuilder& builder) const override {
    const CodeRange all{0, kLargestTwoByteCode, 2};
    builder.AddCodespace(all);
    builder.AddCIDs(all, 0);
  }
};

class SingleByteCMap final : public PDCMap {
 public:
  explicit SingleByteCMap(const std::array<const char*, 256>& glyph_names)
      : glyph_names_(glyph_names) {}

  CMapCode Lookup(ByteSpan text) const override {
    CMapCode result;
    if (text.empty()) return result;
    result.code = text[0];
    result.length = 1;
    result.kind = CMapValueKind::kName;
    // Without a name the string stays empty, and so ValueSize is 0.
    if (const char* name = glyph_names_[text[0]]) {
      result.string = AsBytes(name);
    }
    return result;
  }

  void CopyTo(CMapBuilder& builder) const override { builder.AddCodespace({0, 0xFF, 1}); }
  bool HasOnlyOneByteCodes() const override { return true; }

 private:
  std::array<const char*, 256> glyph_names_;
};

}  // namespace

size_t CMapCode::ValueSize() const {
  switch (kind) {
    case CMapValueKind::kCharCode:
      return value_length;
    case CMapValueKind::kCID:
      return 2;
    case CMapValueKind::kNotdef:
      return 0;
    default:
      return string.size();
  }
}

void CMapCode::WriteValue(uint8_t* out) const {
  // A number is an empty string with that number added.
  uint64_t carry = value;
  // Runs from the last byte up, so that a carry reaches the byte before: 00 FF plus 1 gives 01 00.
  for (size_t i = ValueSize(); i-- > 0; carry >>= 8) {
    if (!string.empty()) carry += string[i];
    out[i] = static_cast<uint8_t>(carry);
  }
}

char32_t CMapCode::FirstCharacter() const {
  uint32_t units = value;
  if (kind == CMapValueKind::kString) {
    units = ReadBigEndianCode(string.first(4));
  } else if (kind != CMapValueKind::kCharCode) {
    return 0;
  } else if (value_length < 4) {
    return value & 0xFFFF;
  }
  const char32_t first = units >> 16;
  // Tests both surrogates at once. D83D DE00 gives 10000 + F400 + 200, all hexadecimal, so 1F600;
  // without a pair, the first unit is the character.
  const bool is_pair = (units & 0xFC00FC00) == 0xD800DC00;
  return is_pair ? 0x10000 + ((first & 0x3FF) << 10) + (units & 0x3FF) : first;
}

Ref<PDCMap> PDCMapNewIdentity() { return MakeRef<IdentityCMap>(); }

Ref<PDCMap> PDCMapNewSingleByte(const std::array<const char*, 256>& glyph_names) {
  return MakeRef<SingleByteCMap>(glyph_names);
}

}  // namespace zolf
