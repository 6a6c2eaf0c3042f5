#include "document/text_strings.h"

#include <algorithm>

#include "runtime/error.h"
#include "zolf/host_text.h"

namespace zolf {
namespace {

int32_t LengthOf(std::string_view bytes) {
  return static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
}

const char* DataOf(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

}  // namespace

String ToUnicodePdfText(KSText text) {
  String bytes = "\xFE\xFF";
  for (const char16_t unit : Utf16Of(text)) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit);
  }
  return bytes;
}

TextPtr FromHostText(std::string_view bytes) {
  return TextPtr(KSTextFromSizedEncoded(DataOf(bytes), LengthOf(bytes), PDGetHostEncoding()));
}

std::string_view ToHostText(KSText text) { return KSTextGetEncoded(text, PDGetHostEncoding()); }

std::string_view CheckedBytes(const char* bytes, int32_t length) {
  Require(length == 0 || (length > 0 && bytes), kErrBadParameter);
  return {bytes ? bytes : "", static_cast<size_t>(length)};
}

int32_t CopyBytes(std::string_view bytes, char* buffer, int32_t buffer_size) {
  if (!buffer) return LengthOf(bytes);
  return static_cast<int32_t>(bytes.copy(buffer, static_cast<size_t>(std::max(buffer_size, 0))));
}

int32_t CopyOut(std::string_view bytes, char* buffer, int32_t buffer_size) {
  if (!buffer) return LengthOf(bytes);
  if (buffer_size < 1) return 0;
  const size_t length = bytes.copy(buffer, buffer_size - 1);
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

}  // namespace zolf
