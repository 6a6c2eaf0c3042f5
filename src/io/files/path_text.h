// Between texts and the bytes that paths are made of.
#pragma once

#include "runtime/containers.h"
#include "values/text/text_ptr.h"

namespace zolf {

// The text in UTF-8; empty for null.
String PathBytes(KSText text);
String PathBytes(const KSUTF16* text);

// Bytes that are not UTF-8 are read in the host's code page, so that any name can be shown.
void SetTextFromPathBytes(KSText text, std::string_view bytes);

}  // namespace zolf
