// What kind of character a UTF-16 unit is.
#pragma once

#include <cstdint>

namespace zolf {

enum CharFlag : uint32_t {
  kCharLetter = 0x2,
  kCharUpperCase = 0x4,
  kCharDigit = 0x8,
  kCharPunctuation = 0x10,  // symbols too
  kCharHyphen = 0x20,
  kCharSoftHyphen = 0x40,
  kCharCompatibilityForm = 0x80,
  kCharSpace = 0x100,  // controls too
  kCharComma = 0x200,
  kCharFullStop = 0x400,
  kCharUnclassified = 0x1000,
  kCharBreakOpportunity = 0x8000,
  kCharDirectionNeutral = 0x10000,
  kCharLeftToRight = 0x20000,
  kCharRightToLeft = 0x40000,
  kCharArabic = 0x80000,
  kCharNumberSymbol = 0x100000,
  kCharNumberSeparator = 0x200000,
  kCharCombiningMark = 0x400000,
  kCharBracket = 0x800000,
  kCharTatweel = 0x1000000,
  kCharThaiConsonant = 0x40000000,
  kCharPresentationForm = 0x80000000,
};

// The CharFlag flags of a unit in host byte order.
uint32_t EncCharClass(char16_t unit);
// From a coarser table, which has no flags above kCharBreakOpportunity.
uint32_t EncCharClassSimple(char16_t unit);

}  // namespace zolf
