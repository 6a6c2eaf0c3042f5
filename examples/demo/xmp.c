/* xmp: a document's XMP packet as the library hands it out, without its wrapper. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/metadata.h"
#include "zolf/text.h"

int RunXmp(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  const char* packet = Utf8Of(OwnText(PDDocGetXAPMetadata(doc)));
  const size_t length = strlen(packet);
  if (fwrite(packet, 1, length, stdout) != length) KSRaise(kErrFileWrite);
  return kExitSuccess;
}
