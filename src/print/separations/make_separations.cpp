// The export that writes a page's separations.
#include <cstring>

#include "document/pages/page.h"
#include "print/separations/separations.h"
#include "runtime/error.h"
#include "zolf/print.h"

using namespace zolf;

void PDPageMakeSeparations(PDPage page, const PDSeparationSpec* spec) {
  Guard([&] {
    Checked(page);
    Require(spec, kErrBadParameter);
    PDSeparationSpec own{};
    std::memcpy(&own, spec, std::min<uint64_t>(spec->size, sizeof own));
    own.size = sizeof own;
    print::WritePlates(page, own);
  });
}
