// Texts as the strings that documents store and that hosts receive.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"
#include "values/encoding/pdf_text.h"
#include "values/text/text_ptr.h"

namespace zolf {

// A PDF text string that is UTF-16 even if PDFDocEncoding would do.
String ToUnicodePdfText(KSText text);
// In the thread's host encoding. The bytes are borrowed from the text.
TextPtr FromHostText(std::string_view bytes);
std::string_view ToHostText(KSText text);

// Raises kErrBadParameter for a negative length, or for null with a positive one.
std::string_view CheckedBytes(const char* bytes, int32_t length);
// Copies what fits before a terminator and returns its length. Without a buffer it returns the
// whole length.
int32_t CopyOut(std::string_view bytes, char* buffer, int32_t buffer_size);
// Copies what fits, with no terminator, and returns its length. Without a buffer it returns the
// whole length.
int32_t CopyBytes(std::string_view bytes, char* buffer, int32_t buffer_size);

}  // namespace zolf
