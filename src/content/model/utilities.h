// Small routines that all of page content shares: the permission gate of the checked table
// entries, argument checks, and points of two doubles with decimal rounding.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/error.h"
#include "zolf/geometry.h"
#include "zolf/permissions.h"

namespace zolf {

// Whether the document of `obj`, if it has one, grants the operation. A request that raises is a
// refusal.
bool PEDocPermitted(CosValue obj, PDPermObject object, PDPermOperation operation);
// Raises kErrNotPermitted unless PEDocPermitted.
void PERequireDocPermission(CosValue obj, PDPermObject object, PDPermOperation operation);

// A failure that the caller handles, left in the log of the document that holds `doc` as
// "HANDLER file line N (err 0xC)"; nothing for a Cos document of no document.
void PELogHandled(CosDoc doc, KSErrorCode code, const char* file, int line);

// The object and operation that the checked table entries ask about.
inline constexpr PDPermObject kContentPermObject = kPDPermObjDoc;
inline constexpr PDPermOperation kContentPermOperation = kPDPermOpExport;

inline void PERaiseIf(bool condition) { Require(!condition); }
inline void PERaiseUnless(bool condition) { Require(condition); }
inline void PERaiseIfNull(const void* pointer) { Require(pointer != nullptr); }

struct PEDoublePoint {
  double x;
  double y;
  bool operator==(const PEDoublePoint&) const = default;
};

inline void PEDoublePointOffset(PEDoublePoint& point, double dx, double dy) {
  point.x += dx;
  point.y += dy;
}
// Rounds half up to 0 to 5 decimals: `precision` is 0, -1, ... -5. Zero stays as it is.
double PEDoubleRound(double value, int32_t precision);
void PEDoublePointRound(PEDoublePoint& point, int32_t precision);
// Each coordinate saturated.
KSFixedPoint PEDoublePointToFixed(const PEDoublePoint& point);

}  // namespace zolf
