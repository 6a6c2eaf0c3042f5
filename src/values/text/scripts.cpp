// Script codes and their host encodings, and tests for valid Unicode.

#include "values/encoding/unicode.h"
#include "values/text/text_entries.h"

namespace zolf {
namespace {

constexpr KSScript kLastScript = 87;

struct ScriptEncoding {
  KSScript script;
  KSHostEncoding encoding;
};

constexpr ScriptEncoding kScripts[] = {
    {kKSScriptRoman, kKSEncodingWestern},
    {kKSScriptJapanese, kKSEncodingJapanese},
    {kKSScriptTraditionalChinese, kKSEncodingTraditionalChinese},
    {kKSScriptKorean, kKSEncodingKorean},
    {kKSScriptArabic, kKSEncodingArabic},
    {kKSScriptHebrew, kKSEncodingHebrew},
    {kKSScriptGreek, kKSEncodingGreek},
    {kKSScriptCyrillic, kKSEncodingCyrillic},
    {kKSScriptThai, kKSEncodingThai},
    {kKSScriptSimplifiedChinese, kKSEncodingSimplifiedChinese},
    {kKSScriptCentralEuropean, kKSEncodingCentralEuropean},
    {kKSScriptVietnamese, kKSEncodingVietnamese},
};

template <class Char>
bool IsValidText(std::basic_string_view<Char> text) {
  if (text.empty()) return false;
  while (!text.empty()) {
    if (TakeCharacter(text).value_or(0) == 0) return false;
  }
  return true;
}

}  // namespace

KSScript KSScriptValidate(KSScript script) {
  return script >= 0 && script <= kLastScript ? script : kKSScriptNone;
}

KSBool KSIsValidUTF16BE(const void* bytes, size_t length) {
  return bytes && length % 2 == 0 &&
         IsValidText<char16_t>(FromBigEndian({static_cast<const char*>(bytes), length}));
}

}  // namespace zolf

using namespace zolf;

KSHostEncoding KSScriptToHostEncoding(KSScript script) {
  for (const ScriptEncoding& row : kScripts) {
    if (row.script == script) return row.encoding;
  }
  return kKSEncodingWestern;
}

KSScript KSScriptFromHostEncoding(KSHostEncoding encoding) {
  for (const ScriptEncoding& row : kScripts) {
    if (row.encoding == encoding) return row.script;
  }
  return kKSScriptUnknown;
}

KSBool KSIsValidUTF8(const void* bytes, size_t length) {
  return bytes && IsValidText<char>({static_cast<const char*>(bytes), length});
}
