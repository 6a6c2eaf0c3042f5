/* System encodings: how the codes of a page-content font map to glyphs, through a base encoding
 * with differences, a CMap by name or in a stream, or a system code page.
 *
 * A Create function gives the caller one reference, which PDERelease gives back. The others
 * raise kErrPDEWrongType for a handle that is not an encoding. */
#ifndef ZOLF_SYS_ENCODING_H_
#define ZOLF_SYS_ENCODING_H_

#include "zolf/atom.h"
#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

ZOLF_BEGIN_DECLS

/* A base encoding by name, or the font's own encoding for KSAtomNull, with `diffEnc` (256 glyph
 * names, null or empty where a code keeps its base glyph; may itself be null). */
ZOLF_API PDSysEncoding PDSysEncodingCreateFromBaseName(KSAtom baseEncName, const char** diffEnc);
/* A predefined CMap. Raises kErrBadParameter for KSAtomNull and kErrMissingCMap for a name that
 * no CMap file has. */
ZOLF_API PDSysEncoding PDSysEncodingCreateFromCMapName(KSAtom cmapName);
/* A CMap stream: its dictionary needs Type /CMap, CMapName and CIDSystemInfo. Null for an
 * invalid object; raises kErrBadParameter, or kErrMissingCMap for another Type. */
ZOLF_API PDSysEncoding PDSysEncodingCreateFromCMapStream(CosObj cmapStream);
/* A system code page, written horizontally (0) or vertically (1). Raises kErrBadParameter for 0
 * and -1. */
ZOLF_API PDSysEncoding PDSysEncodingCreateFromCodePage(int32_t codePage, uint16_t wMode);
/* 1 for vertical writing, else 0. */
ZOLF_API uint16_t PDSysEncodingGetWMode(PDSysEncoding sysEnc);
/* True for the Identity-H and Identity-V CMaps. */
ZOLF_API KSBool PDSysEncodingIsIdentity(PDSysEncoding sysEnc);
/* True when codes can be longer than one byte. */
ZOLF_API KSBool PDSysEncodingIsMultiByte(PDSysEncoding sysEnc);

ZOLF_END_DECLS

#endif /* ZOLF_SYS_ENCODING_H_ */
