// Which ISO subsets of PDF a document claims to conform to, and whether it is signed. Nothing here
// verifies a claim or a signature.
#pragma once

#include <cstdint>

#include "zolf/document.h"

namespace zolf {

// These look at the information dictionary and search the bytes of the metadata stream.
bool PDDocClaimsPDFA(PDDoc doc);
bool PDDocClaimsPDFE(PDDoc doc);
bool PDDocClaimsPDFX(PDDoc doc);

// Each tells whether a known version is claimed, and sets `version` to one such as "PDF/A-2b".
KSBool PDDocGetPDFAVersion(PDDoc doc, KSText version);
KSBool PDDocGetPDFEVersion(PDDoc doc, KSText version);
KSBool PDDocGetPDFUAVersion(PDDoc doc, KSText version);
KSBool PDDocGetPDFVTVersion(PDDoc doc, KSText version);
KSBool PDDocClaimsPDFX4(PDDoc doc, KSText version);
// The PDF/X version that the information dictionary gives, else the metadata, whatever it is.
KSBool PDDocGetPDFXVersion(PDDoc doc, KSText version);

// The bits of /SigFlags (ISO 32000-1, 12.7.2).
inline constexpr int32_t kSignaturesExist = 0x1;
inline constexpr int32_t kSignaturesAppendOnly = 0x2;

bool PDDocTestSigFlags(PDDoc doc, int32_t mask);
KSBool PDDocIsCertified(PDDoc doc);
// Whether the document was signed when it was opened.
KSBool PDDocGetSignedMark(PDDoc doc);
void PDDocSetSignedMark(PDDoc doc, KSBool was_signed);
// Whether a save must leave the file's bytes as they are.
KSBool PDDocSignedOrEFFSet(PDDoc doc);

}  // namespace zolf
