/* geo: what the geospatial services can do with a document, through the "PDGeospatial" table. */
#include <stdio.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/hft.h"

enum { kGeospatialVersion = 0x90000, kIsEngineAvailable = 7 };

int RunGeo(const Options* options) {
  OpenDocument(options->operands[0], options);
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("PDGeospatial"), kGeospatialVersion);
  if (!table) KSRaise(kErrOutOfDateHFT);
  const KSBool available = ((KSBool(*)(void))table[kIsEngineAvailable])();
  printf("projection engine: %s\n", available ? "available" : "unavailable");
  return kExitSuccess;
}
