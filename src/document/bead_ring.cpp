/*
 * Lists the dictionaries reached from `first` along N, in order, ending at a missing link or a
 * repeat.
 */
#include "document/bead_ring.h"

#include "runtime/atoms.h"

namespace zolf {

Vector<CosDict> BeadRing(CosDict first) {
  Vector<CosDict> beads;
  CosObjSet seen;
  for (CosDict bead = first; bead && seen.insert(bead).second; bead = bead.FindDict(atoms::N)) {
    beads.push_back(bead);
  }
  return beads;
}

}  // namespace zolf
