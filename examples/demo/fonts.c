/* zolf-demo fonts: the installed fonts that page content can use, or the one a name finds. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/sys_font.h"

static const char* NameOf(KSAtom atom) { return atom ? KSAtomGetString(atom) : ""; }

/* The font library's technology of the program: 0 Type 1, 1 TrueType, 2 CID-keyed, 4 composite. */
static int TechnologyOf(const PDEFontAttrs* attrs) {
  switch (attrs->fontType) {
    case 1:
    case 6: /* OpenType with CFF outlines */
      return 0;
    case 2:
      return 1;
    case 3:
    case 8: /* OpenType with CID-keyed CFF outlines */
      return 2;
    case 5:
      return 4;
    default:
      return -1;
  }
}

static KSBool PrintFont(PDSysFont font, void* client_data) {
  (void)client_data;
  PDEFontAttrs attrs;
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  printf("%s\t%d\t%s\t%s\n", NameOf(attrs.psName), TechnologyOf(&attrs), NameOf(attrs.type),
         NameOf(attrs.encoding));
  return true;
}

int RunFonts(const Options* options) {
  if (!options->match) {
    PDEnumSysFonts(PrintFont, NULL);
    return kExitSuccess;
  }
  PDEFontAttrs wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.name = KSAtomFromString(options->match);
  PDSysFont found = PDFindSysFont(&wanted, sizeof wanted, 0);
  if (found) {
    PrintFont(found, NULL);
  } else {
    puts("none");
  }
  return kExitSuccess;
}
