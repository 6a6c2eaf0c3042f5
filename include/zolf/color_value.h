// Colours in a device space, as annotations and bookmarks have them.
#ifndef ZOLF_COLOR_VALUE_H_
#define ZOLF_COLOR_VALUE_H_

#include "zolf/geometry.h"

typedef int16_t PDColorSpace;
enum { kPDDeviceGray = 0, kPDDeviceRGB = 1, kPDDeviceCMYK = 2 };

// The space uses the first one, three or four values, which run from 0 to 1.
typedef struct PDColorValue {
  PDColorSpace space;
  KSFixed value[4];
} PDColorValue;

#endif  // ZOLF_COLOR_VALUE_H_
