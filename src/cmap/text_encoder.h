// Text encoders: they tell the spaces, breaks and character classes in the text of one font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cmap/cmap.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

enum class BreakMode {
  kSpace = 0,  // Any character of the space class.
  kTab = 1,
  kNone = 2,
  kWordSpace = 3,  // The one-byte code 32, to which word spacing applies.
};

struct TextBreak {
  size_t codes_before = 0;
  const uint8_t* position = nullptr;  // Of the code that was found; null when there is none.
};

// The questions about a code are about the first code of `text`, which must not be empty.
class PDTextEncoder : public RefCounted {
 public:
  // Of a text that ends in a zero, in bytes; for the Unicode encoder, in 16-bit units.
  virtual size_t Length(const uint8_t* text) const;
  // Moves the text past the first break, or to its end. With kNone it passes over no codes.
  virtual TextBreak FindBreak(ByteSpan& text, BreakMode mode) const = 0;
  virtual size_t LastCodeOffset(ByteSpan text) const = 0;

  // The flags of EncCharClassSimple.
  virtual uint32_t ClassOf(ByteSpan text) const = 0;
  virtual bool IsSpace(ByteSpan text) const = 0;
  virtual bool IsCarriageReturn(ByteSpan text) const = 0;
  virtual bool IsBreakOpportunity(ByteSpan text) const = 0;
  // Whether it is a letter, a digit, a punctuation mark or a space.
  virtual bool IsOrdinary(ByteSpan text) const = 0;
};

// For simple fonts. It knows no classes: the three questions that need them are answered with 1.
Ref<PDTextEncoder> PDEncodeNewByteEncoder();

// Classifies by the CIDs of the collection.
Ref<PDTextEncoder> PDEncodeNewCIDEncoder(Ref<PDCMap> cmap, std::string_view collection);

// Classifies by the values of a ToUnicode CMap.
Ref<PDTextEncoder> PDEncodeNewUnicodeEncoder(Ref<PDCMap> to_unicode);

}  // namespace zolf
