// The module's entry points: the library finds these by name and nothing else.
#include <new>

#include "instance.h"

extern "C" {

__attribute__((visibility("default"))) XyvoInstance* XyvoCreateInstanceRT() {
  return new (std::nothrow) dovra::Instance3D;
}

__attribute__((visibility("default"))) void XyvoRetireInstanceRT(XyvoInstance* instance) {
  delete instance;
}
}
