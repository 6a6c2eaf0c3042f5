#include "document/text_strings.h"

#include <algorithm>

#include "runtime/error.h"
#include "runtime/memory.h"
#include "zolf/date.h"
#include "zolf/host_text.h"

namespace zolf {
namespace {

int32_t LengthOf(std::string_view bytes) {
  return static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
}

const char* DataOf(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

}  // namespace

TextPtr FromUtf8(std::string_view utf8) {
  return TextPtr(KSTextFromSizedUnicode(DataOf(utf8), kKSUTF8, LengthOf(utf8)));
}

String ToUtf8(KSText text) {
  return Block<char>(static_cast<char*>(KSTextGetUnicodeCopy(text, kKSUTF8))).get();
}

TextPtr FromPdfText(std::string_view bytes) {
  return TextPtr(KSTextFromSizedPDText(DataOf(bytes), LengthOf(bytes)));
}

String ToPdfText(KSText text) {
  int32_t length = 0;
  const Block<char> bytes(KSTextGetPDTextCopy(text, &length));
  return bytes ? String(bytes.get(), length) : String();
}

String ToUnicodePdfText(KSText text) {
  String bytes = "\xFE\xFF";
  for (const char16_t unit : std::u16string_view(KSTextGetUnicode(text))) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit);
  }
  return bytes;
}

bool HasByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE");
}

TextPtr FromHostText(std::string_view bytes) {
  return TextPtr(KSTextFromSizedEncoded(DataOf(bytes), LengthOf(bytes), PDGetHostEncoding()));
}

std::string_view ToHostText(KSText text) { return KSTextGetEncoded(text, PDGetHostEncoding()); }

std::string_view CheckedBytes(const char* bytes, int32_t length) {
  Require(length == 0 || (length > 0 && bytes), kErrBadParameter);
  return {bytes ? bytes : "", static_cast<size_t>(length)};
}

int32_t CopyOut(std::string_view bytes, char* buffer, int32_t buffer_size) {
  if (!buffer) return LengthOf(bytes);
  if (buffer_size < 1) return 0;
  const size_t length = bytes.copy(buffer, buffer_size - 1);
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

String CurrentPdfDate() {
  const KSDate now = KSDateNew();
  const ScopeExit destroy([&] { KSDateDestroy(now); });
  KSDateSetToCurrentLocalTime(now);
  return Block<char>(KSDateGetTimeString(now, KSDateFormatPDF)).get();
}

}  // namespace zolf
