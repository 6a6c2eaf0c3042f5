// Encapsulated PostScript with a TIFF preview: the DOS EPS binary header, the PostScript, and a
// little-endian TIFF holding an 8-bit palette image of the page at 72 dpi and a 1-bit mask.
#pragma once

#include "zolf/document.h"
#include "zolf/file_sys_record.h"
#include "zolf/stream.h"

namespace zolf::print {

// Writes the finished EPS of page `page_index` into `out`, the PostScript read from `postscript`
// on `fs`. Raises the file system's errors, kErrFileWrite for a short write, kErrNoMemory and
// kErrInternal for a preview that cannot be drawn, before `out` gets anything.
void WriteEpsWithPreview(PDDoc doc, int32_t page_index, KSFileSys fs, KSPathName postscript,
                         KSStm out);

}  // namespace zolf::print
