// Operations on texts and scripts that are not exported.
#pragma once

#include <string_view>

#include "runtime/containers.h"
#include "runtime/hook.h"
#include "zolf/text.h"

namespace zolf {

// The script itself, or kKSScriptNone when no script has that code.
KSScript KSScriptValidate(KSScript script);

// Whether the bytes are big-endian UTF-16 for one or more characters, none of them U+0000.
KSBool KSIsValidUTF16BE(const void* bytes, size_t length);

// The thread's host encoding, which the document model keeps.
inline Hook<KSHostEncoding()> host_encoding_hook;

// Destroys the text and raises a code that has it as its message. On one thread, equal messages of
// one severity raise the same code.
[[noreturn]] void KSTextRaiseAsError(uint16_t severity, KSText text);

// Escapes the bytes that may not stand in a URL, and keeps the escapes that are there already.
String KSPercentEscape(std::string_view bytes);
// The same for the UTF-8 form of a text.
String KSPercentEscape(KSText text);

}  // namespace zolf
