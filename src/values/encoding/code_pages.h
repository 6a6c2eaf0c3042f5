// Host encodings, their code pages, and conversion between them and UTF-16.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"
#include "runtime/hook.h"
#include "zolf/text.h"

namespace zolf {

inline constexpr uint32_t kCodePagePDFDoc = 0;
inline constexpr uint32_t kCodePageThai = 874;
inline constexpr uint32_t kCodePageJapanese = 932;
inline constexpr uint32_t kCodePageSimplifiedChinese = 936;
inline constexpr uint32_t kCodePageKorean = 949;
inline constexpr uint32_t kCodePageTraditionalChinese = 950;
inline constexpr uint32_t kCodePageCentralEuropean = 1250;
inline constexpr uint32_t kCodePageCyrillic = 1251;
inline constexpr uint32_t kCodePageWestern = 1252;  // also the system's own
inline constexpr uint32_t kCodePageGreek = 1253;
inline constexpr uint32_t kCodePageTurkish = 1254;
inline constexpr uint32_t kCodePageHebrew = 1255;
inline constexpr uint32_t kCodePageArabic = 1256;
inline constexpr uint32_t kCodePageBaltic = 1257;
inline constexpr uint32_t kCodePageVietnamese = 1258;

// What stands for a character that a code page lacks.
inline constexpr char kHostReplacementChar = '.';

// What is not listed counts as Western.
uint32_t EncCharsetToCodePage(KSHostEncoding encoding);
KSHostEncoding EncCodePageToCharset(uint32_t code_page);

// True for each of the fourteen code pages above, whatever fonts are installed.
bool EncCodePageHasFont(uint32_t code_page);
// False only for a CJK encoding that neither ICU nor the CMaps can convert.
KSBool EncCodePageSupported(KSHostEncoding encoding);

// None when the bytes are not valid in the encoding.
std::optional<U16String> HostToUtf16(KSHostEncoding encoding, std::string_view bytes);
// The same, keeping what converts: what is not valid in the encoding becomes U+FFFD.
U16String HostToUtf16Replacing(KSHostEncoding encoding, std::string_view bytes);
// A character that the code page lacks becomes kHostReplacementChar.
String Utf16ToHost(KSHostEncoding encoding, std::u16string_view units);

// The same two for function tables, with big-endian UTF-16 and the caller's buffer. They give the
// bytes produced or, with kEncBufferTooSmall, enough room for them. `status` may be null.
enum EncStatus : uint32_t {
  kEncComplete = 0,
  kEncBufferTooSmall = 2,
  kEncReplaced = 3,
  kEncNoMemory = 4,
  kEncInvalidInput = 5
};
int32_t EncMultiByteToUCS(KSHostEncoding encoding, const char* bytes, int32_t length, void* out,
                          uint32_t out_size, uint32_t* status);
int32_t EncUCSToMultiByte(KSHostEncoding encoding, const void* ucs, int32_t length, char* out,
                          int32_t out_size, uint32_t* status);

// Converts between a CJK code page and big-endian UTF-16 through CMaps, for what ICU cannot. None
// when the CMap is missing or the input is not valid.
inline Hook<std::optional<String>(uint32_t code_page, bool to_ucs, std::string_view input)>
    convert_through_cmap_hook;

}  // namespace zolf
