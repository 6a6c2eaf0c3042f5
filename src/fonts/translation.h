// The characters behind a font's codes, beyond the translations of zolf/font.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cmap/converter.h"
#include "fonts/font.h"

namespace zolf {

// As PDFontXlateToUCS, but a simple font's ligatures become their letters, and a code that has no
// PDFDocEncoding code is taken for one.
int32_t PDFontXlateToUCSEx(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                           int32_t out_size);

// As PDFontXlateToUCS, but a code that the font's ToUnicode map leaves unmapped keeps the
// characters that the font gives it without that map (its encoding's, or its collection's), so
// that no text is lost; a ToUnicode map that cannot be read is taken for none. `out` may be empty
// for the size needed; negative when it is too small.
int32_t PDFontXlateToUCSKeepingUnmapped(PDFont font, ByteSpan codes, MutableByteSpan out);

// Whether PDFontXlateToUCSKeepingUnmapped gives a text what it gives its bytes one by one, joined:
// a simple font without a ToUnicode map, or with one that was read and has only one-byte codes.
// Reads nothing: a ToUnicode map not read yet, or one that could not be read, answers false.
bool PDFontXlatesByteByByte(PDFont font);

// One byte for each code; a space for a code without one. Raises kErrBadParameter for
// kPDBuiltInEncoding.
Bytes PDFontXlateToPDFDoc(PDFont font, ByteSpan codes);

struct HostRun {
  Bytes text;
  Vector<KSFixedPoint> advances;  // One for each byte.
  bool had_unmapped = false;      // Such codes became spaces.
};

// Translates a simple font's codes, each with its advance, into host text. The ligatures fi and fl
// become two letters that share the advance. None for a Type 0 font or kPDBuiltInEncoding.
std::optional<HostRun> PDFontXlateRunToHost(PDFont font, ByteSpan codes,
                                            std::span<const KSFixedPoint> advances);

// Makes the converter run the font's encoding CMap. Gives 0, or 1 for kPDBuiltInEncoding.
int32_t EncCMapConverterFromFont(EncCMapConverter* converter, PDFont font);

// A script code for text that is Unicode.
inline constexpr KSScript kScriptUnicode = 32;

// The script of the font's codes; kKSScriptUnknown when nothing tells.
KSScript PDFontComputeScript(PDFont font);
// The same with Roman for unknown, also for a null font.
KSScript PDFontGetScript(PDFont font);

// Gives the bytes produced or, when `out` is null, needed. Unicode has its low bytes first. Raises
// kErrBadParameter when there is no way from the font's script to the target, or no room.
int32_t PDFontXlateToScript(PDFont font, KSScript target, ByteSpan codes, MutableByteSpan out);

}  // namespace zolf
