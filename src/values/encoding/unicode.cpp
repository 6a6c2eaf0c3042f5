/*
 * Decodes and encodes UTF-8 and UTF-16 one character at a time, and packs units to and from
 * big-endian bytes. The two TakeCharacter overloads shorten the caller's view on success and on
 * failure alike, which is what lets the conversion loops skip invalid input and still end. The
 * Append functions do the reverse and expect a scalar value. The big-endian pair validates
 * nothing.
 */
#include "values/encoding/unicode.h"

#include <algorithm>
#include <bit>

namespace zolf {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
// The least character that needs so many continuation bytes in UTF-8.
constexpr char32_t kLeastWithContinuations[] = {0, 0x80, 0x800, kFirstSupplementary};

}  // namespace

std::optional<char32_t> TakeCharacter(std::u16string_view& utf16) {
  const char32_t first = utf16.front();
  utf16.remove_prefix(1);
  if (IsScalarValue(first)) return first;
  // An unpaired surrogate costs one unit only; the unit after it stays in the view and is read on
  // its own.
  if (!IsHighSurrogate(first) || utf16.empty() || !IsLowSurrogate(utf16.front())) {
    return std::nullopt;
  }
  const char32_t second = utf16.front();
  utf16.remove_prefix(1);
  // Each half carries ten bits: D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, and adding 0x10000
  // makes U+1F600.
  return kFirstSupplementary + ((first & 0x3FF) << 10 | (second & 0x3FF));
}

std::optional<char32_t> TakeCharacter(std::string_view& utf8) {
  const auto lead = static_cast<uint8_t>(utf8.front());
  utf8.remove_prefix(1);
  if (lead < 0x80) return lead;
  // The leading one bits count the whole sequence: 0xE2 has three, so two continuations. A stray
  // continuation byte has a single one and gives 0, which is rejected.
  const int continuations = std::countl_one(lead) - 1;
  if (continuations < 1 || continuations > 3) return std::nullopt;

  // The shift binds before the mask: for E2 82 AC it is 0x3F >> 2 = 0x0F, leaving 2, and the loop
  // then builds 0x82 and 0x20AC.
  char32_t c = lead & 0x3F >> continuations;
  for (int i = 0; i < continuations; ++i) {
    // The byte that breaks the sequence is not taken, so the next call can start a character with
    // it.
    if (utf8.empty() || (utf8.front() & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (utf8.front() & 0x3F);
    utf8.remove_prefix(1);
  }
  // Rejects overlong forms, such as C0 80 for zero, as well as encoded surrogates and values above
  // 0x10FFFF.
  if (c < kLeastWithContinuations[continuations] || !IsScalarValue(c)) return std::nullopt;
  return c;
}

void AppendUtf16(U16String& out, char32_t c) {
  if (c < kFirstSupplementary) {
    out += static_cast<char16_t>(c);
    return;
  }
  out += static_cast<char16_t>(0xD800 | (c - kFirstSupplementary) >> 10);
  // The low ten bits need no subtraction, because those of 0x10000 are zero.
  out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
}

void AppendValidUtf16(U16String& out, std::u16string_view utf16) {
  // Without a zero, find gives npos and substr keeps the whole view.
  utf16 = utf16.substr(0, utf16.find(u'\0'));
  out.reserve(out.size() + utf16.size());
  while (!utf16.empty()) {
    // A unit outside the surrogates is a character of its own: such stretches are copied whole.
    const size_t plain = static_cast<size_t>(
        std::ranges::find_if(utf16, [](char16_t unit) { return !IsScalarValue(unit); }) -
        utf16.begin());
    out.append(utf16.substr(0, plain));
    utf16.remove_prefix(plain);
    if (utf16.empty()) break;
    // The front is a surrogate here: a valid pair is appended again as two units, and a lone one
    // is dropped.
    if (const auto c = TakeCharacter(utf16)) AppendUtf16(out, *c);
  }
}

template <typename Out>
static void AppendUtf8To(Out& out, char32_t c) {
  constexpr uint8_t kLeads[] = {0, 0xC0, 0xE0, 0xF0};
  // Counts down to the fewest continuation bytes that can hold `c`; the table's zero stops it at
  // 0. U+20AC stops at 2 and comes out as E2 82 AC.
  int left = 3;
  while (c < kLeastWithContinuations[left]) --left;
  out += static_cast<char>(kLeads[left] | c >> 6 * left);
  while (left-- > 0) out += static_cast<char>(0x80 | (c >> 6 * left & 0x3F));
}

void AppendUtf8(String& out, char32_t c) { AppendUtf8To(out, c); }
void AppendUtf8(std::string& out, char32_t c) { AppendUtf8To(out, c); }

U16String Utf8ToUtf16(std::string_view utf8) {
  U16String out;
  // Enough for any input, since no character takes more UTF-16 units than UTF-8 bytes.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    if (const auto c = TakeCharacter(utf8)) AppendUtf16(out, *c);
  }
  return out;
}

String Utf16ToUtf8(std::u16string_view utf16) {
  String out;
  out.reserve(utf16.size());
  while (!utf16.empty()) {
    // Most text is ASCII, which is its own UTF-8.
    if (utf16.front() < kLeastWithContinuations[1]) {
      out += static_cast<char>(utf16.front());
      utf16.remove_prefix(1);
    } else if (const auto c = TakeCharacter(utf16)) {
      AppendUtf8(out, *c);
    }
  }
  return out;
}

U16String FromBigEndian(std::string_view bytes) {
  const ByteSpan data = AsBytes(bytes);
  U16String units(data.size() / 2, 0);
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] << 8 | data[2 * i + 1]);
  }
  return units;
}

String ToBigEndian(std::u16string_view units) {
  String bytes;
  bytes.reserve(2 * units.size());
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit);
  }
  return bytes;
}

}  // namespace zolf
