/*
 * Chooses the host encoding for a text by narrowing a set of code pages. Each character has a mask
 * of the pages that hold it, and the scan intersects these until one page is left, the text ends
 * or the next character would leave none. Of the pages that remain, the first in order of
 * preference wins, unless the caller prefers a charset whose page is also in the set and has a
 * font.
 */
#include "values/encoding/best_encoding.h"

#include <algorithm>
#include <bit>

#include "values/c_strings.h"
#include "values/encoding/char_maps.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"
#include "values/encoding/unit_pairs.h"

namespace zolf {
namespace {

// The order of the rows, not of the bits, settles ties: a mask of 0x41 gives Western, though
// Japanese has the lower bit.
struct MaskBit {
  uint32_t code_page;
  CodePageMask bit;
};

// In the order of preference.
constexpr MaskBit kMaskBits[] = {
    {kCodePageWestern, 0x40},  {kCodePageCentralEuropean, 0x10},
    {kCodePageCyrillic, 0x20}, {kCodePageGreek, 0x80},
    {kCodePageTurkish, 0x100}, {kCodePageHebrew, 0x200},
    {kCodePageArabic, 0x400},  {kCodePageThai, 0x2000},
    {kCodePageBaltic, 0x800},  {kCodePageVietnamese, 0x1000},
    {kCodePageJapanese, 0x1},  {kCodePageSimplifiedChinese, 0x2},
    {kCodePageKorean, 0x4},    {kCodePageTraditionalChinese, 0x8},
};

constexpr UnitPair kSingleByteMasks[] = {
#include "values/encoding/generated/single_byte_masks.inc"
};

// The four double-byte code pages take one hexadecimal digit a character, in pages of 256.
constexpr uint8_t kDoubleBytePages[256] = {
#include "values/encoding/generated/double_byte_pages.inc"
};
constexpr char kDoubleByteMasks[] =
#include "values/encoding/generated/double_byte_masks.inc"
    ;

// Runs of supplementary characters that an extended double-byte set gives a code, ascending.
struct SupplementaryRun {
  char32_t first;
  uint8_t further;
  CodePageMask mask;
};
constexpr SupplementaryRun kSupplementaryRuns[] = {
#include "values/encoding/generated/supplementary_masks.inc"
};

// Characters before the first run take its mask; one that no run covers has none.
std::optional<CodePageMask> SupplementaryMaskOf(char32_t c) {
  if (c < kSupplementaryRuns[0].first) return kSupplementaryRuns[0].mask;
  // Finds the first run that starts after c, then steps back to the only one that may hold it. The
  // test above keeps that step inside the array.
  const auto* run = std::ranges::upper_bound(kSupplementaryRuns, c, {}, &SupplementaryRun::first);
  --run;
  if (c - run->first > run->further) return std::nullopt;
  return run->mask;
}

CodePageMask BitOf(uint32_t code_page) {
  const auto* row = std::ranges::find(kMaskBits, code_page, &MaskBit::code_page);
  return row != std::end(kMaskBits) ? row->bit : 0;
}

}  // namespace

std::optional<CodePageMask> BestEncodingMaskOf(char32_t c) {
  if (c < 0x80 || c == 0xFFFD || (c >= 0x202A && c <= 0x202E)) return kEveryCodePage;
  if (c >= 0x0590 && c <= 0x05FF) return BitOf(kCodePageHebrew);
  if (c >= 0x0600 && c <= 0x06FF) return BitOf(kCodePageArabic);
  // Has to come before the lookup below, whose table of pages ends at 0xFF.
  if (c > 0xFFFF) return SupplementaryMaskOf(c);
  // U+4E2D is looked up at 0x2D in the page listed for 0x4E. The digit gives bits 0 to 3, so a 5
  // means Japanese and Korean.
  const char digit = kDoubleByteMasks[kDoubleBytePages[c >> 8] * 256 + (c & 0xFF)];
  return FindPair(kSingleByteMasks, static_cast<char16_t>(c)).value_or(0) | *HexDigitOf(digit);
}

CodePageMask BestEncodingScan(std::u16string_view text) {
  CodePageMask common = kEveryCodePage;
  while (!text.empty() && !std::has_single_bit(common)) {
    const std::optional<char32_t> c = TakeCharacter(text);
    std::optional<CodePageMask> mask = c ? BestEncodingMaskOf(*c) : std::nullopt;
    // An empty optional does not equal 0, so c has a value here. A character that no code page has
    // is judged by the last unit of its decomposition.
    if (mask == 0) {
      const std::u16string_view parts = EncDecompose(static_cast<char16_t>(*c));
      if (!parts.empty()) mask = BestEncodingMaskOf(parts.back());
    }
    // Stopping before the set gets empty keeps it usable: with 0x50 left, a character of mask 0x20
    // ends the scan and 0x50 is returned.
    if (!(common & mask.value_or(0))) break;
    common &= *mask;
  }
  return common;
}

uint32_t BestEncodingCodePageOfMask(CodePageMask mask) {
  for (const MaskBit& row : kMaskBits) {
    if (mask & row.bit) return row.code_page;
  }
  return kCodePageWestern;
}

KSHostEncoding EncBestCharsetPreferring(std::u16string_view text, KSHostEncoding preferred) {
  preferred &= 0xFF;
  const CodePageMask mask = BestEncodingScan(text);
  const KSHostEncoding best = EncCodePageToCharset(BestEncodingCodePageOfMask(mask));
  // A preference that the text fits holds where a font can show it, which is everywhere here.
  const uint32_t code_page = EncCharsetToCodePage(preferred);
  if (preferred == best || !(mask & BitOf(code_page))) return best;
  return EncCodePageHasFont(code_page) ? preferred : best;
}

KSHostEncoding EncBestCharsetForUCS(const void* ucs, int32_t length) {
  // Null or a negative length counts as empty text, which rules out no code page and so gives
  // Western.
  const size_t size = ucs ? std::max(length, 0) : 0;
  return EncBestCharsetPreferring(FromBigEndian({static_cast<const char*>(ucs), size}),
                                  kKSEncodingWestern);
}

}  // namespace zolf
