// 3D and RichMedia annotations (ISO 32000-1, 13.6): the pictures handed to the 3D run time.
#ifndef ZOLF_THREED_H_
#define ZOLF_THREED_H_

#include "zolf/cos.h"
#include "zolf/stream.h"

// An image XObject of 1 to 8 bits in DeviceGray or DeviceRGB, directly or through an Indexed
// table, as a pixel image: a 512-byte header (magic 474, then 0, 8, the channel count, width,
// height and the channel count again, each 16-bit big-endian), then one byte a sample, bottom
// row first, each channel a plane or, when `interleaved` is set, each pixel's channels together.
// An SMask adds an alpha channel, scaled to the image. The caller closes the stream; NULL for any
// other image or object.
ZOLF_API KSStm PD3DGetRGBAStmFromImage(CosObj image, KSBool interleaved);

#endif  // ZOLF_THREED_H_
