/*
 * Binds liblcms2.so.2 to LittleCms() and the list of its calls.
 */
#include "color/little_cms_calls.h"

namespace zolf::kce {

ZOLF_COMPANION_LIBRARY(LittleCmsCalls, LittleCms, "liblcms2.so.2", ZOLF_LITTLE_CMS_CALLS)

}  // namespace zolf::kce
