// Entries of the private content table that hand out and take font-library objects. Each is
// guarded like an export; Create and Acquire give the caller a reference. The font context and
// the records of a face are exports of zolf/sys_font.h, which the table offers too.
#pragma once

#include "content/fonts/sys_font.h"
#include "glyphs/font_encoding.h"
#include "zolf/content_objects.h"

namespace zolf {

// The record's face, lent; null when it has none. Exported as PDSysFontGetGXFont.
GXFontDict* SysFontFace(PDSysFont sysFont);
// A font of the face, through a system-font record of it. Raises kErrBadParameter for null.
PDEFont PDEFontCreateFromGXFontInCosDoc(GXFontDict* font, uint32_t flags, KSAtom name,
                                        const KSFixed* designVector, CosDoc cosDoc);
PDEFont PDEFontCreateFromGXFont(GXFontDict* font, uint32_t flags, KSAtom name,
                                const KSFixed* designVector);
// Always raises kErrBadParameter: no such object is handed out.
void* PDEFontGetGXEncodingObj(PDEFont font);
// The font-library encoding of the font's system encoding, or null without one.
GXEncoding* PDEFontAcquireGXEncoding(PDEFont font);
void PDEFontReleaseGXEncoding(PDEFont font, GXEncoding* encoding);

}  // namespace zolf
