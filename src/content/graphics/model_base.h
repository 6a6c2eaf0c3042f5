// The ground of the graphics resource objects: the error that they throw, how it leaves them, and
// the shared lists that hold their bounds, functions, filters and calculator items.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/memory.h"
#include "zolf/errors.h"

namespace zolf::gro {

// A list that is full, or an iterator that has run past its end.
inline constexpr KSErrorCode kErrListFull = 0xFFFF0000u;
// A calculator program that holds a string.
inline constexpr KSErrorCode kErrCalculatorToken = 128;
// An Indexed space whose highest index is not 0 to 255.
inline constexpr KSErrorCode kErrImageParse = 0x40100010u;

// Thrown inside the model; the entry points raise its code as a library error.
class PDFError {
 public:
  explicit PDFError(KSErrorCode code) : code_(code) {}
  KSErrorCode GetCode() const { return code_; }

 private:
  KSErrorCode code_;
};

// Runs an entry point's body, raising a PDFError as the library error of the same code.
template <class Body>
auto AtModelBoundary(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const PDFError& error) {
    Raise(error.GetCode());
  }
}

// A list holds at most this many items.
inline constexpr int32_t kListItems = limits::kGraphicsListItems;

// A list shares its items: a copy of the handle is the same list.
template <class T>
class PDFList {
 public:
  PDFList() : body_(MakeRef<Body>()) {}
  explicit PDFList(T value) : PDFList() { Append(std::move(value)); }

  // Throws PDFError(kErrListFull) when the list is full.
  void Append(T value) const {
    if (GetCount() >= kListItems) throw PDFError(kErrListFull);
    body_->items.push_back(std::move(value));
  }
  int32_t GetCount() const { return static_cast<int32_t>(body_->items.size()); }
  // Nothing outside the list.
  std::optional<T> GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) return std::nullopt;
    return body_->items[static_cast<size_t>(index)];
  }
  const T* begin() const { return body_->items.data(); }
  const T* end() const { return body_->items.data() + body_->items.size(); }

 private:
  struct Body : RefCounted {
    Vector<T> items;
  };
  Ref<Body> body_;
};

template <class T>
class PDFIterator {
 public:
  explicit PDFIterator(PDFList<T> list) : list_(std::move(list)) {}

  bool HasNext() const { return index_ < list_.GetCount(); }
  // Throws PDFError(kErrListFull) past the end.
  T Next() {
    std::optional<T> item = list_.GetItem(index_);
    if (!item) throw PDFError(kErrListFull);
    ++index_;
    return std::move(*item);
  }

 private:
  PDFList<T> list_;
  int32_t index_ = 0;
};

}  // namespace zolf::gro
