// What an expression computes with: texts, and references to the entries of a cabinet.
#pragma once

#include <optional>

#include "runtime/containers.h"
#include "zolf/cabinet.h"

namespace zolf::expression {

class Value {
 public:
  Value() = default;
  explicit Value(U16String text) : text_(std::move(text)) {}
  explicit Value(double number);

  // The entry `name` of the cabinet that this value refers to; of `root` for the empty value.
  Value Member(KSCab root, const U16String& name) const;

  U16String Text() const;
  double Number() const;
  // Truncated; the lowest integer when it does not fit.
  int32_t Integer() const;
  bool IsTrue() const { return Number() != 0; }

  // Raises kErrBadParameter unless this is a reference.
  void Assign(const Value& value) const;
  // The empty value unless this refers to a function that gives a text.
  Value Call(KSCab arguments) const;

 private:
  // A reference keeps the way to its cabinet, since an assignment can destroy the cabinet itself.
  KSCab Holder() const;
  const char* Key() const { return path_.empty() ? nullptr : path_.back().c_str(); }

  std::optional<U16String> text_;
  KSCab root_ = nullptr;
  Vector<String> path_;
};

// The cabinet key that a name or label stands for.
String KeyOf(const U16String& name);

}  // namespace zolf::expression
