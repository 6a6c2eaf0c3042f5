// Between the interface's geometry and handles and those of the graphics library.
#pragma once

#include <optional>

#include "graphics/ports/port.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/draw.h"

namespace zolf {

// The sides are matched by role: left and bottom become x0 and y0, right and top become x1 and y1.
// Normalized() then deals with sides that were given the wrong way round.
inline vexel::Rect ToRect(const KSFixedRect& r) {
  return vexel::Rect{KSFixedToDouble(r.left), KSFixedToDouble(r.bottom), KSFixedToDouble(r.right),
                     KSFixedToDouble(r.top)}
      .Normalized();
}
inline vexel::Rect ToRect(const KSFloatRect& r) {
  return vexel::Rect{r.left, r.bottom, r.right, r.top}.Normalized();
}
inline vexel::Rect ToRect(const KSDoubleRect& r) {
  return vexel::Rect{r.left, r.bottom, r.right, r.top}.Normalized();
}
template <class Rect>
std::optional<vexel::Rect> ToOptionalRect(const Rect* rect) {
  // Null becomes no value rather than an empty rectangle, so a caller can still tell that none was
  // given.
  return rect ? std::optional(ToRect(*rect)) : std::nullopt;
}
// The fixed rectangle holds its top before its bottom, so y1 goes in ahead of y0: x0 0, y0 0, x1
// 612, y1 792 gives 0, 792, 612, 0.
inline KSFixedRect ToFixedRect(const vexel::Rect& r) {
  return {KSDoubleToFixed(r.x0), KSDoubleToFixed(r.y1), KSDoubleToFixed(r.x1),
          KSDoubleToFixed(r.y0)};
}

// h and v are the translation and become e and f; ToFixedMatrix puts them back.
inline vexel::Matrix ToMatrix(const KSFixedMatrix& m) {
  return {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
          KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)};
}
inline vexel::Matrix ToMatrix(const KSFloatMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }
inline vexel::Matrix ToMatrix(const KSDoubleMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }
inline KSFixedMatrix ToFixedMatrix(const vexel::Matrix& m) {
  return {KSDoubleToFixed(m.a), KSDoubleToFixed(m.b), KSDoubleToFixed(m.c),
          KSDoubleToFixed(m.d), KSDoubleToFixed(m.e), KSDoubleToFixed(m.f)};
}

// The handle is the port's own address and holds no reference, so it is good only while the port
// lives.
inline VexelPort ToHandle(vexel::Port& port) { return reinterpret_cast<VexelPort>(&port); }
// A reference for the duration of a call. Raises kErrBadParameter for null.
inline Ref<vexel::Port> HoldPort(VexelPort port) {
  Require(port);
  return Ref(reinterpret_cast<vexel::Port*>(port));
}

}  // namespace zolf
