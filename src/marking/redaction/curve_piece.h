// Pieces of cubic Bezier curves cut out of a longer curve or line: where a point lies on a
// piece, which way a piece runs, and the order of the pieces of one curve.
#pragma once

#include <map>

#include "marking/redaction/coverage.h"

namespace zolf::redaction {

class CurvePiece {
 public:
  CurvePiece() = default;
  // An uncut curve (a line when the control points lie on the ends); its ends are located at
  // the parameters 0 and 1.
  CurvePiece(RealPoint p0, RealPoint p1, RealPoint p2, RealPoint p3);
  // A piece cut from the curve that runs from `start_ref` to `end_ref`.
  static CurvePiece Cut(RealPoint p0, RealPoint p1, RealPoint p2, RealPoint p3, RealPoint start_ref,
                        RealPoint end_ref);

  RealPoint p0() const { return p0_; }
  RealPoint p1() const { return p1_; }
  RealPoint p2() const { return p2_; }
  RealPoint p3() const { return p3_; }
  // The parameters located so far, each with the point found at it.
  const std::map<double, RealPoint>& parameters() const { return params_; }

  // Whether both control points lie on the ends (within 0.001).
  bool IsLine();
  // The point at parameter t, from 0 to 1.
  RealPoint PointAt(double t);
  // Finds the parameter of a point on the piece and records it; false when the point is not on
  // it (farther than 0.001 off a line, 0.05 off a curve).
  bool AddPoint(RealPoint p);
  // Turns the piece round when it runs against the curve it was cut from; true when it did.
  bool Orient();
  // Whether this piece starts nearer the cut curve's start than `other` does (both are pieces
  // of one curve).
  bool Before(const CurvePiece& other) const;

 private:
  std::optional<double> Locate(RealPoint p);
  std::optional<double> LocateOnClosedCurve(RealPoint p);
  double StartRatio() const;

  RealPoint start_ref_, end_ref_;
  RealPoint p0_, p1_, p2_, p3_;
  RealPoint direction_;
  std::map<double, RealPoint> params_;
  bool is_line_ = false;
  double chord_ = -1;
};

// Sorts pieces of one curve from its start to its end.
void SortAlongCurve(Vector<CurvePiece>& pieces);

}  // namespace zolf::redaction
