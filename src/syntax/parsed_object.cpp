/*
 * Gives typed access to parsed objects. Each getter checks the node's type and raises an error
 * that names the expected one. Numbers convert between integer and real, with a range check where
 * the target is an integer.
 */
#include "syntax/parsed_object.h"

#include <cmath>
#include <limits>
#include <utility>

#include "runtime/error.h"

namespace zolf {
namespace {

// Drops the fraction, so 2.9 gives 2. NaN fails every comparison and is refused, as is -0.5 for an
// unsigned type.
template <typename Int>
Int Truncated(double real) {
  using Limits = std::numeric_limits<Int>;
  // The largest 64-bit values round up to a power of two, which no longer fits.
  const bool fits = real >= static_cast<double>(Limits::min()) &&
                    real <= static_cast<double>(Limits::max()) &&
                    real < std::ldexp(1.0, Limits::digits);
  Require(fits, kErrNumberOutOfRange);
  return static_cast<Int>(real);
}

template <typename Int>
Int Narrowed(Obj number) {
  // Reals do not go through GetInt64, which would refuse values that only uint64_t can hold.
  if (number.Is(ParsedType::kReal)) return Truncated<Int>(number.GetDouble());
  Require(number.Is(ParsedType::kInteger),
          std::is_signed_v<Int> ? kErrSyntaxExpectedInteger : kErrSyntaxExpectedUnsigned);
  const int64_t value = number.GetInt64();
  Require(std::in_range<Int>(value), kErrNumberOutOfRange);
  return static_cast<Int>(value);
}

}  // namespace

const Obj::Node Obj::kNullNode{};

int32_t Obj::GetInt32() const { return Narrowed<int32_t>(*this); }
uint32_t Obj::GetUns32() const { return Narrowed<uint32_t>(*this); }
uint64_t Obj::GetUns64() const { return Narrowed<uint64_t>(*this); }

int64_t Obj::GetInt64() const {
  if (Is(ParsedType::kInteger)) return node_->integer;
  Require(Is(ParsedType::kReal), kErrSyntaxExpectedInteger);
  return Truncated<int64_t>(node_->real);
}

double Obj::GetDouble() const {
  if (Is(ParsedType::kInteger)) return static_cast<double>(node_->integer);
  Require(Is(ParsedType::kReal), kErrSyntaxExpectedReal);
  return node_->real;
}

bool Obj::GetBool() const {
  Require(Is(ParsedType::kBoolean), kErrSyntaxExpectedBoolean);
  // Booleans share the integer field of the node.
  return node_->integer != 0;
}

std::string_view Obj::GetString() const {
  Require(Is(ParsedType::kString), kErrSyntaxExpectedString);
  return Text();
}

std::string_view Obj::GetName() const {
  Require(Is(ParsedType::kName), kErrSyntaxExpectedName);
  return Text();
}

FileObjNumAndGen Obj::GetReference() const {
  Require(Is(ParsedType::kReference), kErrSyntaxExpectedIndirect);
  return {static_cast<uint32_t>(node_->integer), node_->generation};
}

uint32_t Obj::GetCount() const {
  Require(Is(ParsedType::kArray) || Is(ParsedType::kDict), kErrSyntaxExpectedArray);
  return node_->size;
}

Obj Obj::GetElement(uint32_t index) const {
  Require(Is(ParsedType::kArray), kErrSyntaxExpectedArray);
  Require(index < node_->size, kErrArrayBoundsClass4);
  // Elements are reached one step at a time, so a loop over indices costs quadratic time; iterate
  // instead. The bounds check above must come first, as the walk has none.
  Iterator element = begin();
  while (index-- > 0) ++element;
  return *element;
}

Obj Obj::Find(std::string_view key) const {
  Require(Is(ParsedType::kDict), kErrSyntaxExpectedDict);
  Obj found;
  // Keys and values alternate, hence the second step inside the loop. The search runs to the end,
  // so the last of several equal keys wins; without a match the result is a default Obj.
  for (Iterator item = begin(); item != end(); ++item) {
    const bool matches = (*item).Text() == key;
    ++item;
    if (matches) found = *item;
  }
  return found;
}

}  // namespace zolf
