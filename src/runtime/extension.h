// Extensions: the host and its plug-ins.
#pragma once

#include "zolf/base.h"

struct _t_KSExtension {
  KSAtom name = KSAtomNull;
};
