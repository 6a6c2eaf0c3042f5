#include "structure/listings.h"

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {

void Listings::Meet(CosDict element) {
  // A doubling tree of forty levels would have its deepest element met 2^40 times.
  if (!met_.insert(element).second) {
    Require(++repeats_ <= limits::kModelTreeRepeats, kErrTooComplex);
  }
}

}  // namespace zolf
