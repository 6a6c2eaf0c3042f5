// The "PDSysFont" table.

#include "startup/tables/built_in_table.h"
#include "zolf/content_fonts.h"
#include "zolf/sys_font.h"

namespace zolf::startup {

// Numbers 1 to 15 follow one another, and every entry uses Direct. The number is still stated on
// each line, so a function inserted in the middle must not renumber those after it.
TableEntries SysFontEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDEnumSysFonts),
      Direct(2, PDFindSysFont),
      Direct(3, PDFindSysFontEx),
      Direct(4, PDFindSysFontForPDEFont),
      Direct(5, PDSysFontGetAttrs),
      Direct(6, PDSysFontGetWidths),
      Direct(7, PDSysFontGetWidthsEx),
      Direct(8, PDSysFontGetEncoding),
      Direct(9, PDSysFontGetInfo),
      Direct(10, PDSysFontGetName),
      Direct(11, PDSysFontAcquirePlatformData),
      Direct(12, PDSysFontReleasePlatformData),
      Direct(13, PDEmbedSysFontForPDEFont),
      Direct(14, PDSysFontGetCIDSystemInfo),
      Direct(15, PDSysFontGetType0Widths),
  };
  return entries;
}

}  // namespace zolf::startup
