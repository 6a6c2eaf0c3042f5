/* Path elements: the segments of one path and the way it is painted.
 *
 * Segment data is a sequence of 32-bit items: each segment is its operator (an unsigned integer)
 * followed by its operands (16.16 numbers). Functions raise kErrPDEWrongType for a handle that is
 * not a path. */
#ifndef ZOLF_CONTENT_PATH_H_
#define ZOLF_CONTENT_PATH_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

/* Segment operators and the operands each takes. */
enum {
  kPDEMoveTo = 0,   /* x, y */
  kPDELineTo = 1,   /* x, y */
  kPDECurveTo = 2,  /* x1, y1, x2, y2, x3, y3 */
  kPDECurveToV = 3, /* x2, y2, x3, y3: the first control point is the current point */
  kPDECurveToY = 4, /* x1, y1, x3, y3: the second control point is the end point */
  kPDERect = 5,     /* x, y, width, height */
  kPDEClosePath = 6,
  kPDEPathLastType = 7
};

/* Paint flags; 0 leaves the path unpainted. Other bits are kept as they are. */
enum { kPDEStroke = 1, kPDEFill = 2, kPDEEoFill = 4 };

/* A new path without segments or paint, with the default graphics state and the identity matrix.
 * The caller releases it. */
ZOLF_API PDEPath PDEPathCreate(void);
/* Appends one segment with as many of the six values as `op` takes, in order. Raises
 * kErrBadParameter for an operator of kPDEPathLastType or more. */
ZOLF_API void PDEPathAddSegment(PDEPath path, uint32_t op, KSFixed x1, KSFixed y1, KSFixed x2,
                                KSFixed y2, KSFixed x3, KSFixed y3);
/* The length of the segment data in bytes. With a buffer, also writes as many whole items as
 * `size` bytes hold (a segment may be cut short). */
ZOLF_API int32_t PDEPathGetData(PDEPath path, int32_t* data, int32_t size);
/* Replaces the segments by `size` bytes of `data`. Raises kErrBadParameter, and changes nothing,
 * for null data, a size of 0, an unknown operator or a segment without all its operands. */
ZOLF_API void PDEPathSetData(PDEPath path, const int32_t* data, int32_t size);
ZOLF_API uint32_t PDEPathGetPaintOp(PDEPath path);
ZOLF_API void PDEPathSetPaintOp(PDEPath path, uint32_t op);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_PATH_H_ */
