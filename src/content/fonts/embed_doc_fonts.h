// Installed fonts embedded in place of a document's Type 3 fonts of the same name, with the text
// that used them rewritten into the new fonts' codes.
#pragma once

#include <cstdint>

#include "zolf/document.h"
#include "zolf/progress.h"
#include "zolf/text.h"

// Told of each font that could not be handled (kind 1, with the font's name and what went wrong)
// and of a cancellation (kind 2, no text).
typedef void (*EmbedFontsReportProc)(int32_t kind, KSErrorCode code, int32_t unused, KSText text,
                                     int32_t unused2, void* data);

// Mode bit 0 embeds the fonts found (0 counts as 1); bit 1 takes fonts that already have a
// program instead of those without. Without `substitute`, a font that no installed face is named
// after is reported; with it, such a font whose text is all Latin-1 gets a synthesised stand-in
// fitted to its widths.
void EmbedDocFonts(PDDoc doc, uint32_t mode, uint16_t substitute, KSProgressMonitor monitor,
                   void* monitor_data, KSCancelProc cancel, void* cancel_data,
                   EmbedFontsReportProc report, void* report_data);
