/*
 * Converts text between UTF-16 and the bytes of a host encoding. The encoding is first turned into
 * a code page. PDFDoc, Western and pure ASCII text is then mapped by tables, and the rest goes to
 * ICU, with the CMap hook tried when ICU gives nothing. HostToUtf16 refuses a text as a whole if
 * any part is invalid, and HostToUtf16Replacing then goes through it character by character. The
 * two function-table entries wrap these conversions with big-endian text, buffer sizes and a
 * status.
 */
#include "values/encoding/code_pages.h"

#include "values/encoding/icu.h"
#include "values/encoding/pdf_doc_encoding.h"
#include "values/encoding/unicode.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

constexpr uint32_t kCodePageGB18030 = 54936;
constexpr char kReplacement = kHostReplacementChar;
constexpr char16_t kUnicodeReplacement = 0xFFFD;
// Below this a byte ends a multi-byte character in every CJK code page.
constexpr uint8_t kLowestTrailByte = 0x40;

struct CharacterSet {
  KSHostEncoding encoding;
  uint32_t code_page;
};

// Lookups run in both directions and take the first match, so a code page listed twice would map
// back to the earlier encoding.
constexpr CharacterSet kCharacterSets[] = {
    {kKSEncodingWestern, kCodePageWestern},
    {kKSEncodingJapanese, kCodePageJapanese},
    {kKSEncodingKorean, kCodePageKorean},
    {kKSEncodingSimplifiedChinese, kCodePageSimplifiedChinese},
    {kKSEncodingTraditionalChinese, kCodePageTraditionalChinese},
    {kKSEncodingGreek, kCodePageGreek},
    {kKSEncodingTurkish, kCodePageTurkish},
    {kKSEncodingVietnamese, kCodePageVietnamese},
    {kKSEncodingHebrew, kCodePageHebrew},
    {kKSEncodingArabic, kCodePageArabic},
    {kKSEncodingBaltic, kCodePageBaltic},
    {kKSEncodingCyrillic, kCodePageCyrillic},
    {kKSEncodingThai, kCodePageThai},
    {kKSEncodingCentralEuropean, kCodePageCentralEuropean},
    {kKSEncodingPDFDoc, kCodePagePDFDoc},
};

// Where code page 1252 differs from Latin-1. Its five unassigned bytes stand for C1 controls.
constexpr uint8_t kFirstWesternSymbol = 0x80;
constexpr std::u16string_view kWesternSymbols =
    u"\u20AC\x81\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\x8D\u017D\x8F"
    u"\x90\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\x9D\u017E\u0178";

// ICU's code page 932 exchanges three control characters, as IBM's tables do.
constexpr std::u16string_view kPlainControls = u"\x1A\x1C\x7F";
// Pairs with kPlainControls by position: ICU's 0x1C stands for a plain 0x1A, its 0x7F for 0x1C and
// its 0x1A for 0x7F.
constexpr std::u16string_view kRotatedControls = u"\x1C\x7F\x1A";

void Substitute(U16String& units, std::u16string_view from, std::u16string_view to) {
  for (char16_t& unit : units) {
    // Each unit is replaced at most once, so the cycle of controls does not run on. A unit that is
    // not found gives npos, which fails the size test.
    if (const size_t at = from.find(unit); at < from.size()) unit = to[at];
  }
}

char16_t WesternToUnit(uint8_t byte) {
  // A byte below 0x80 wraps round to an index past the 32 symbols, so one comparison covers both
  // ends: 0x41 gives 0xC1 and stays 0x41, while 0x99 gives 25, the trade mark sign.
  const uint8_t index = byte - kFirstWesternSymbol;
  return index < kWesternSymbols.size() ? kWesternSymbols[index] : byte;
}

char WesternByteOf(char32_t c) {
  // A value up to 0xFF keeps its byte only if that byte reads back as the same character. U+0080
  // does not, since byte 0x80 is the euro sign, and as it is no symbol either it becomes the
  // replacement.
  if (c <= 0xFF && WesternToUnit(static_cast<uint8_t>(c)) == c) return static_cast<char>(c);
  const size_t at = std::ranges::find(kWesternSymbols, c) - kWesternSymbols.begin();
  return at < kWesternSymbols.size() ? static_cast<char>(kFirstWesternSymbol + at) : kReplacement;
}

U16String WesternToUtf16(std::string_view bytes) {
  U16String units(bytes.size(), 0);
  std::ranges::transform(AsBytes(bytes), units.begin(), WesternToUnit);
  return units;
}

String Utf16ToWestern(std::u16string_view units) {
  String bytes;
  bytes.reserve(units.size());
  while (!units.empty()) bytes += WesternByteOf(TakeCharacter(units).value_or(kReplacement));
  return bytes;
}

// All the code pages agree on ASCII, so such a text needs no converter.
template <class Char>
bool IsAscii(std::basic_string_view<Char> text) {
  // A byte from 0x80 up may be a negative char; it keeps its high bits when promoted, so the mask
  // still catches it.
  return std::ranges::all_of(text, [](Char c) { return (c & ~0x7F) == 0; });
}

bool IsDoubleByte(uint32_t code_page) {
  return code_page == kCodePageJapanese || code_page == kCodePageSimplifiedChinese ||
         code_page == kCodePageKorean || code_page == kCodePageTraditionalChinese;
}

std::optional<String> ThroughCMap(uint32_t code_page, bool to_ucs, std::string_view input) {
  // For a single-byte code page there is no second way, so a failure of ICU stands.
  if (!IsDoubleByte(code_page)) return std::nullopt;
  return convert_through_cmap_hook(code_page, to_ucs, input);
}

int32_t Report(EncStatus outcome, size_t size, uint32_t* status) {
  if (status) *status = outcome;
  return CheckedCast<int32_t>(size);
}

int32_t UCSToPDFDoc(std::u16string_view units, char* out, size_t room, uint32_t* status) {
  bool lossy = false;
  const String bytes = Utf16ToPdfDoc(units, &lossy);
  const bool is_cut = out && bytes.size() > room;
  // The extra one is the terminator, written only if it fits: three bytes and a zero fill a room
  // of four, while a room of three takes just the bytes and does not count as cut.
  if (out) std::copy_n(bytes.c_str(), std::min(bytes.size() + 1, room), out);
  // A replaced character outranks a cut, so a cut text may report kEncReplaced. With a null `out`
  // nothing is cut and the full size is returned.
  const EncStatus outcome = lossy ? kEncReplaced : is_cut ? kEncBufferTooSmall : kEncComplete;
  return Report(outcome, is_cut ? room : bytes.size(), status);
}

}  // namespace

uint32_t EncCharsetToCodePage(KSHostEncoding encoding) {
  const auto* set = std::ranges::find(kCharacterSets, encoding, &CharacterSet::encoding);
  return set != std::end(kCharacterSets) ? set->code_page : kCodePageWestern;
}

KSHostEncoding EncCodePageToCharset(uint32_t code_page) {
  const auto* set = std::ranges::find(kCharacterSets, code_page, &CharacterSet::code_page);
  return set != std::end(kCharacterSets) ? set->encoding : KSHostEncoding{kKSEncodingWestern};
}

// On this platform every one of the fourteen code pages counts as having a font, so that which
// fonts a machine has changes no choice of encoding.
bool EncCodePageHasFont(uint32_t code_page) {
  const auto* set = std::ranges::find(kCharacterSets, code_page, &CharacterSet::code_page);
  return set != std::end(kCharacterSets) && code_page != kCodePagePDFDoc;
}

KSBool EncCodePageSupported(KSHostEncoding encoding) {
  const uint32_t code_page = EncCharsetToCodePage(encoding);
  // ICU is asked directly because HostToUtf16 would pass "A" through the Western table and prove
  // nothing. The CMaps count only if they convert both ways.
  return !IsDoubleByte(code_page) || icu_calls::Decode(code_page, "A") ||
         (ThroughCMap(code_page, true, "A") && ThroughCMap(code_page, false, ToBigEndian(u"A")));
}

std::optional<U16String> HostToUtf16(KSHostEncoding encoding, std::string_view bytes) {
  const uint32_t code_page = EncCharsetToCodePage(encoding);
  if (code_page == kCodePagePDFDoc) return PdfDocToUtf16(bytes);
  // ASCII text leaves here before ICU sees it, so its control characters need no exchange; the one
  // below makes mixed Japanese text agree with it.
  if (code_page == kCodePageWestern || IsAscii(bytes)) return WesternToUtf16(bytes);

  std::optional<U16String> units = icu_calls::Decode(code_page, bytes);
  if (units && code_page == kCodePageJapanese) Substitute(*units, kRotatedControls, kPlainControls);
  if (!units && code_page == kCodePageSimplifiedChinese) {
    // The whole text is read again, so one result never mixes the two code pages.
    units = icu_calls::Decode(kCodePageGB18030, bytes);
  }
  if (units) return units;
  if (const auto ucs = ThroughCMap(code_page, true, bytes)) return FromBigEndian(*ucs);
  return std::nullopt;
}

U16String HostToUtf16Replacing(KSHostEncoding encoding, std::string_view bytes) {
  if (auto units = HostToUtf16(encoding, bytes)) return std::move(*units);
  // A lead byte starts a pair, or in GB 18030 four bytes; each is tried whole.
  constexpr size_t kSequenceSizes[] = {2, 4};
  U16String units;
  while (!bytes.empty()) {
    std::optional<U16String> character;
    size_t taken = 1;
    if (KSHostMBLen(encoding, static_cast<uint8_t>(bytes[0])) == 0) {
      character = HostToUtf16(encoding, bytes.substr(0, 1));
    } else {
      // The pair goes first, so that it is not taken together with the character after it. In GB
      // 18030 the bytes 81 30 81 30 fail as a pair and convert as four.
      for (const size_t size : kSequenceSizes) {
        if (size > bytes.size()) break;
        // After a failure this is the last size tried, not what to skip, so it is set anew below:
        // for 0x81 and a space only the 0x81 is dropped, and the space is read next.
        taken = size;
        if ((character = HostToUtf16(encoding, bytes.substr(0, size)))) break;
      }
      // A byte that no code page takes as a trail byte starts afresh.
      if (!character) taken = bytes.size() > 1 && uint8_t(bytes[1]) >= kLowestTrailByte ? 2 : 1;
    }
    units += character ? *character : U16String(1, kUnicodeReplacement);
    bytes.remove_prefix(taken);
  }
  return units;
}

String Utf16ToHost(KSHostEncoding encoding, std::u16string_view units) {
  const uint32_t code_page = EncCharsetToCodePage(encoding);
  if (code_page == kCodePagePDFDoc) return Utf16ToPdfDoc(units);
  if (code_page == kCodePageWestern || IsAscii(units)) return Utf16ToWestern(units);

  U16String adjusted(units);
  if (code_page == kCodePageJapanese) Substitute(adjusted, kPlainControls, kRotatedControls);
  std::optional<String> bytes = icu_calls::Encode(code_page, adjusted, kReplacement);
  // The CMaps get `units`, not `adjusted`, since the exchanged controls are peculiar to ICU.
  if (!bytes) bytes = ThroughCMap(code_page, false, ToBigEndian(units));
  return bytes ? std::move(*bytes) : Utf16ToWestern(units);
}

int32_t EncMultiByteToUCS(KSHostEncoding encoding, const char* bytes, int32_t length, void* out,
                          uint32_t out_size, uint32_t* status) {
  if (!bytes || length < 1) return Report(kEncComplete, 0, status);
  const auto units = HostToUtf16(encoding, {bytes, bytes + length});
  if (!units) return Report(kEncInvalidInput, 0, status);
  const String ucs = ToBigEndian(*units);
  // An odd last byte is left unused, so no half unit is written. With an `out_size` of 5, three
  // units write 4 bytes, and the call returns 6 with kEncBufferTooSmall. A null `out` makes the
  // call a measurement.
  const size_t room = out ? out_size & ~1u : 0;
  ucs.copy(static_cast<char*>(out), room);
  return Report(ucs.size() > room ? kEncBufferTooSmall : kEncComplete, ucs.size(), status);
}

int32_t EncUCSToMultiByte(KSHostEncoding encoding, const void* ucs, int32_t length, char* out,
                          int32_t out_size, uint32_t* status) {
  // A negative size counts as no room, as does a null `out`.
  const size_t room = out ? std::max(out_size, 0) : 0;
  if (!ucs || length < 2) {
    if (room > 0) out[0] = '\0';
    return Report(kEncComplete, 0, status);
  }
  const U16String units = FromBigEndian({static_cast<const char*>(ucs), size_t(length)});
  if (encoding == kKSEncodingPDFDoc) return UCSToPDFDoc(units, out, room, status);
  const String bytes = Utf16ToHost(encoding, units);
  // What fits is written, without a terminator. Six bytes against a room of four write four and
  // return 12.
  bytes.copy(out, room);
  // Callers count on a measurement that leaves room to spare.
  if (bytes.size() > room) return Report(kEncBufferTooSmall, 2 * bytes.size(), status);
  return Report(kEncComplete, bytes.size(), status);
}

}  // namespace zolf

// Gives the number of trail bytes that follow `byte`, 1 or 0, rather than the length of the
// character. HostToUtf16Replacing relies on this to tell a lead byte from one that stands alone.
int32_t KSHostMBLen(KSHostEncoding encoding, uint8_t byte) {
  // Only the low byte of the encoding counts.
  const uint32_t code_page = zolf::EncCharsetToCodePage(encoding & 0xFF);
  if (code_page == zolf::kCodePageJapanese) {
    // The gap between the two ranges holds the single-byte half-width katakana, such as 0xB1.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  }
  return zolf::IsDoubleByte(code_page) && byte >= 0x81 && byte <= 0xFE;
}
