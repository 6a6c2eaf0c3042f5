// Texts as the strings that documents store and that hosts receive.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/text.h"

namespace zolf {

struct TextDestroyer {
  void operator()(KSText text) const { KSTextDestroy(text); }
};
using TextPtr = std::unique_ptr<_t_KSTextRec, TextDestroyer>;

TextPtr FromUtf8(std::string_view utf8);
String ToUtf8(KSText text);
// PDF text strings (ISO 32000-1, 7.9.2.2), without a terminator.
TextPtr FromPdfText(std::string_view bytes);
String ToPdfText(KSText text);
// The same, always as UTF-16 with its byte-order mark.
String ToUnicodePdfText(KSText text);
bool HasByteOrderMark(std::string_view bytes);
// In the thread's host encoding. The bytes are borrowed from the text.
TextPtr FromHostText(std::string_view bytes);
std::string_view ToHostText(KSText text);

// Raises kErrBadParameter for a negative length, or for null with a positive one.
std::string_view CheckedBytes(const char* bytes, int32_t length);
// Copies what fits before a terminator and returns its length. Without a buffer it returns the
// whole length.
int32_t CopyOut(std::string_view bytes, char* buffer, int32_t buffer_size);

// The local time as a PDF date string (ISO 32000-1, 7.9.4).
String CurrentPdfDate();

}  // namespace zolf
