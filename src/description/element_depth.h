// The descent of the element describers through forms, containers and groups, bounded by the
// element model's own nesting limit, and the way they record a failure.
#pragma once

#include <cstdint>

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf::description {

// One level deeper for as long as it lives, unless the limit is reached.
class DescentGuard {
 public:
  DescentGuard();
  ~DescentGuard();
  DescentGuard(const DescentGuard&) = delete;
  DescentGuard& operator=(const DescentGuard&) = delete;
  bool Entered() const { return entered_; }
  // The first level of a descent.
  bool Outermost() const;

 private:
  bool entered_;
};

// What maps the content being described onto its page: the matrices of the forms entered, the
// identity outside them.
KSFixedMatrix& DescribedPlacement();

// Enters a form of the description for as long as it lives.
class PlacementScope {
 public:
  explicit PlacementScope(const KSFixedMatrix& form_matrix);
  ~PlacementScope() { DescribedPlacement() = saved_; }
  PlacementScope(const PlacementScope&) = delete;
  PlacementScope& operator=(const PlacementScope&) = delete;

 private:
  KSFixedMatrix saved_;
};

// A form's stream on the path of the description for as long as it lives; a form met again
// inside itself draws itself, which no reader follows, so its description lists no elements.
class FormScope {
 public:
  explicit FormScope(CosObj form);
  ~FormScope();
  FormScope(const FormScope&) = delete;
  FormScope& operator=(const FormScope&) = delete;
  // False when the form was already being described.
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

// An error record in the document's collector: `pattern` holds "%s" (the code's own message) and
// "%d" (the number).
void RecordFailure(CosDoc doc, KSErrorCode code, const char* pattern, int32_t number);

}  // namespace zolf::description
