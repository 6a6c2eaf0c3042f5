// Translation between PDF text strings (ISO 32000-1, 7.9.2.2) and the host's encoding.
#ifndef ZOLF_HOST_TEXT_H_
#define ZOLF_HOST_TEXT_H_

#include "zolf/base.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

// The calling thread's encoding.
ZOLF_API KSHostEncoding PDGetHostEncoding(void);
// `lead_bytes` is null, or 256 entries that are 1 for the first bytes of double-byte characters.
ZOLF_API void PDSetHostEncoding(KSHostEncoding encoding, const char* lead_bytes);
// 1 if the text starts with a double-byte character, else 0.
ZOLF_API int32_t PDHostMBLen(const char* text);

// PDFDocEncoding to the host's, byte for byte, and in place if wanted. A character that the host's
// encoding lacks becomes a space.
ZOLF_API void PDXlateToHost(const char* in, char* out, int32_t length);
// The host's encoding to PDFDocEncoding in the same way.
ZOLF_API void PDXlateToPDFDocEnc(const char* in, char* out, int32_t length);
// Translates a PDF text string of either kind and returns the bytes written, without a terminator.
// With a size of 0 it returns the bytes needed.
ZOLF_API int32_t PDXlateToHostEx(const char* in, int32_t length, char* out, int32_t size);
// The same for a text, which must not be empty; its terminator is written and counted too.
ZOLF_API int32_t PDXlateToHostKSText(KSText in, char* out, int32_t size);
// Sets `out` to host text.
ZOLF_API void PDXlateToKSText(const char* in, int32_t length, KSText out);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_HOST_TEXT_H_
