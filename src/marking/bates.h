// The "PDBates" function table: its first entry tells hosts that the table is there, its second
// saves every PDF file of a portfolio again, each to its own place in the portfolio.
#pragma once

#include "zolf/document.h"

namespace zolf {

// Always true.
KSBool PDBatesIsPresent();
// Opens, saves in full and closes each PDF member of the portfolio; a member that does not open is
// skipped. False when a failure ended the walk (it is logged); true otherwise, also for a document
// that is no portfolio.
KSBool PDBatesResavePortfolioMembers(PDDoc portfolio);

}  // namespace zolf
