// Lets the later parts of a page be drawn although an earlier one is damaged.
#pragma once

#include "document/pages/page_errors.h"

namespace zolf {

class FirstError {
 public:
  // An error that says nothing about the file, such as a lack of memory, is raised at once.
  template <class Step>
  void Defer(Step step) {
    const KSErrorCode error = Try(step);
    Require(!IsPassingError(error), error);
    if (!error_) error_ = error;
  }
  void RaiseIfAny() const { RaiseIfError(error_); }
  bool Any() const { return error_ != kNoError; }

 private:
  KSErrorCode error_ = kNoError;
};

}  // namespace zolf
