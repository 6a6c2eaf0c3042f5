// Fixed-point numbers, and the points, rectangles and matrices that the interface passes around.
// Coordinates follow PDF user space: x grows to the right and y upwards. Nothing here raises.
#ifndef ZOLF_GEOMETRY_H_
#define ZOLF_GEOMETRY_H_

#include "zolf/base.h"

// A signed 16.16 number. The two extremes also stand for the infinities.
typedef int32_t KSFixed;

#define kKSFixedOne 0x10000
#define kKSFixedHalf 0x8000
#define kKSFixedMax INT32_MAX
#define kKSFixedMin INT32_MIN

typedef struct KSFixedPoint {
  KSFixed h, v;
} KSFixedPoint;

// Normal when left <= right and bottom <= top.
typedef struct KSFixedRect {
  KSFixed left, top, right, bottom;
} KSFixedRect;

// Maps (x, y) to (a x + c y + h, b x + d y + v).
typedef struct KSFixedMatrix {
  KSFixed a, b, c, d, h, v;
} KSFixedMatrix;

// The top left, top right, bottom left and bottom right corners.
typedef struct KSFixedQuad {
  KSFixedPoint tl, tr, bl, br;
} KSFixedQuad;

typedef struct KSFloatPoint {
  float x, y;
} KSFloatPoint;

// Unlike the other rectangles, this one lists its lower left corner first.
typedef struct KSFloatRect {
  float left, bottom, right, top;
} KSFloatRect;

typedef struct KSFloatMatrix {
  float a, b, c, d, h, v;
} KSFloatMatrix;

typedef struct KSDoublePoint {
  double h, v;
} KSDoublePoint;

typedef struct KSDoubleRect {
  double left, top, right, bottom;
} KSDoubleRect;

typedef struct KSDoubleMatrix {
  double a, b, c, d, h, v;
} KSDoubleMatrix;

// The product, saturated; halves round upwards.
ZOLF_API KSFixed KSFixedMul(KSFixed a, KSFixed b);
// The quotient, saturated; halves round away from zero. Dividing by zero gives an infinity.
ZOLF_API KSFixed KSFixedDiv(KSFixed a, KSFixed b);
// The nearest float.
ZOLF_API float KSFixedToFloat(KSFixed value);
// The nearest fixed-point number, computed in single precision and saturated.
ZOLF_API KSFixed FloatToKSFixed(double value);
// Reads a decimal number, saturated, and ignores what follows it. No digits give 0.
ZOLF_API KSFixed KSCStringToFixed(const char* text);
// Writes the number with at most `precision` (0 to 9) decimals and no trailing zeros. A text that
// does not fit `size` bytes is cut short; it always ends with a NUL.
ZOLF_API void KSFixedToCString(KSFixed value, char* buffer, size_t size, int16_t precision);

// In the matrix operations the result may be one of the operands. A null pointer raises
// kErrBadParameter.

// The matrix that applies `m2` first and then `m1`.
ZOLF_API void KSFixedMatrixConcat(KSFixedMatrix* result, const KSFixedMatrix* m1,
                                  const KSFixedMatrix* m2);
// The inverse; a singular matrix gives the identity.
ZOLF_API void KSFixedMatrixInvert(KSFixedMatrix* result, const KSFixedMatrix* m);
// Maps a point.
ZOLF_API void KSFixedMatrixTransform(KSFixedPoint* result, const KSFixedMatrix* m,
                                     const KSFixedPoint* point);
// The bounding box of the mapped rectangle.
ZOLF_API void KSFixedMatrixTransformRect(KSFixedRect* result, const KSFixedMatrix* m,
                                         const KSFixedRect* rect);

#endif  // ZOLF_GEOMETRY_H_
