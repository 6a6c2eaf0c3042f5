// The class map's operations for names that need not be atoms. They are function-table entries. A
// null name stands for no class, or in PDSClassMapRemoveAttrObjByName for all.
#pragma once

#include "zolf/structure.h"

namespace zolf {

int32_t PDSClassMapGetNumAttrObjsByName(PDSClassMap map, const char* name);
void PDSClassMapGetAttrObjByName(PDSClassMap map, const char* name, int32_t index,
                                 PDSAttrObj* attributes);
void PDSClassMapAddAttrObjByName(PDSClassMap map, const char* name, PDSAttrObj attributes);
void PDSClassMapRemoveClassByName(PDSClassMap map, const char* name);
void PDSClassMapRemoveAttrObjByName(PDSClassMap map, const char* name, PDSAttrObj attributes);

}  // namespace zolf
