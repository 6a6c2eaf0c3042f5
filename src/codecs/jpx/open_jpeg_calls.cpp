/*
 * Defines OpenJpeg(), which loads libopenjp2.so.7 and fills in its calls.
 */
#include "codecs/jpx/open_jpeg_calls.h"

namespace zolf::jpx {

ZOLF_COMPANION_LIBRARY(OpenJpegCalls, OpenJpeg, "libopenjp2.so.7", ZOLF_OPEN_JPEG_CALLS)

}  // namespace zolf::jpx
