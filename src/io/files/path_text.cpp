/*
 * Converts texts to UTF-8 path bytes and back, with one fixed host encoding to fall back on.
 */
#include "io/files/path_text.h"

#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

constexpr KSHostEncoding kHostCodePage = 1252;

}  // namespace

String PathBytes(KSText text) { return text ? Utf8Of(text) : String(); }

String PathBytes(const KSUTF16* text) {
  return text ? Utf8Of(TextFromUtf16(text).get()) : String();
}

void SetTextFromPathBytes(KSText text, std::string_view bytes) {
  const String terminated(bytes);
  const KSErrorCode code = Try([&] { KSTextSetUnicode(text, terminated.c_str(), kKSUTF8); });
  // Reading the text back catches bytes that were taken without an error but came out changed.
  if (code != kNoError || PathBytes(text) != terminated) {
    KSTextSetEncoded(text, terminated.c_str(), kHostCodePage);
  }
}

}  // namespace zolf
