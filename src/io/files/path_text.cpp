#include "io/files/path_text.h"

#include "runtime/error.h"

namespace zolf {
namespace {

constexpr KSHostEncoding kHostCodePage = 1252;

}  // namespace

String PathBytes(KSText text) {
  if (!text) return {};
  const Block<char> bytes(static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8)));
  return bytes ? bytes.get() : "";
}

String PathBytes(const KSUTF16* text) {
  if (!text) return {};
  return PathBytes(ScratchText(KSTextFromUnicode(text, kKSUTF16HostEndian)).get());
}

void SetTextFromPathBytes(KSText text, std::string_view bytes) {
  const String terminated(bytes);
  const KSErrorCode code = Try([&] { KSTextSetUnicode(text, terminated.c_str(), kKSUTF8); });
  if (code != kNoError || PathBytes(text) != terminated) {
    KSTextSetEncoded(text, terminated.c_str(), kHostCodePage);
  }
}

char* NewHostString(std::string_view bytes) {
  char* copy = static_cast<char*>(KSmallocOrRaise(bytes.size() + 1));
  copy[bytes.copy(copy, bytes.size())] = '\0';
  return copy;
}

}  // namespace zolf
