// CMaps: they split PDF text into codes, and map each to a CID, a character code or a string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

class CMapBuilder;

enum class CMapValueKind : uint8_t {
  kCharCode = 0,  // 1 to 4 bytes. In a ToUnicode CMap, one or two UTF-16 units.
  kCID = 1,
  kNotdef = 2,  // Not mapped; the value is the CID that stands in, mostly 0.
  kName = 3,    // A glyph name.
  kString = 5,  // More than 4 bytes.
};

// One code and what it maps to.
struct CMapCode {
  // The value as big-endian bytes: two for a CID, none for a code that is not mapped.
  size_t ValueSize() const;
  void WriteValue(uint8_t* out) const;
  // The first character of a value that is UTF-16; 0 when there is none.
  char32_t FirstCharacter() const;

  uint32_t code = 0;
  uint8_t length = 0;  // Of the code, in bytes. Never more than the text had.
  uint8_t font = 0;    // From "usefont".
  CMapValueKind kind = CMapValueKind::kNotdef;
  uint8_t value_length = 0;  // Of a character code, in bytes.
  // A CID or a character code. For a string, what is to be added to its last bytes.
  uint32_t value = 0;
  ByteSpan string;  // Valid as long as the CMap. Read a kString through WriteValue.
};

// What says how long a code of a parsed CMap may be.
enum class CMapCodeBound : uint8_t {
  kCodespaces,  // The longest codespace range.
  // The mappings alone: for a ToUnicode CMap, which is asked about the codes that the font's own
  // encoding has split, a codespace that is too short must not cut them.
  kMappings,
};

// Immutable, so threads may share it.
class PDCMap : public RefCounted {
 public:
  // The first code of the text. Its length is 0 only for an empty text; a code that the text cuts
  // short is kNotdef.
  virtual CMapCode Lookup(ByteSpan text) const = 0;

  // The length of the first code as its first byte and the codespaces tell it, and the notdef
  // ranges, whatever the mappings say. Never more than the text has; 0 only for an empty text.
  virtual size_t CodeLength(ByteSpan text) const { return Lookup(text).length; }

  // As Lookup, and moves the text past the code.
  CMapCode Decode(ByteSpan& text) const {
    const CMapCode code = Lookup(text);
    text = text.subspan(code.length);
    return code;
  }

  // For "usecmap": adds every mapping to the builder.
  virtual void CopyTo(CMapBuilder& builder) const = 0;

  // Whether every code is one byte long, whatever the text: then a text decodes as its bytes do
  // one by one.
  virtual bool HasOnlyOneByteCodes() const { return false; }
};

// Two-byte codes, each its own CID.
Ref<PDCMap> PDCMapNewIdentity();

// One-byte codes, each mapping to its glyph name. The strings must outlive the CMap, or be null.
Ref<PDCMap> PDCMapNewSingleByte(const std::array<const char*, 256>& glyph_names);

}  // namespace zolf
