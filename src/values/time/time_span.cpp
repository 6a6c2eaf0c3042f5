// Exact spans of time.

#include "values/c_strings.h"
#include "values/time/calendar.h"

using namespace zolf;

namespace {

int64_t& SecondsOf(KSTimeSpan span) { return Required(span).seconds; }

}  // namespace

KSTimeSpan KSTimeSpanNew() {
  return Guard([] { return new _t_KSTimeSpanRec; });
}

KSTimeSpan KSTimeSpanDup(KSTimeSpan span) {
  return Guard([&] { return new _t_KSTimeSpanRec(Required(span)); });
}

void KSTimeSpanDestroy(KSTimeSpan span) { delete span; }

void KSTimeSpanCopy(KSTimeSpan source, KSTimeSpan destination) {
  Guard([&] { SecondsOf(destination) = SecondsOf(source); });
}

int32_t KSTimeSpanCompare(KSTimeSpan a, KSTimeSpan b) {
  // Two comparisons give 1, 0 or -1; a subtraction could overflow for spans far apart.
  return Guard([&] { return (SecondsOf(a) > SecondsOf(b)) - (SecondsOf(a) < SecondsOf(b)); });
}

void KSTimeSpanAdd(KSTimeSpan a, KSTimeSpan b, KSTimeSpan result) {
  Guard([&] { SecondsOf(result) = WrappingAdd(SecondsOf(a), SecondsOf(b)); });
}

void KSTimeSpanDiff(KSTimeSpan a, KSTimeSpan b, KSTimeSpan result) {
  Guard([&] { SecondsOf(result) = WrappingSubtract(SecondsOf(a), SecondsOf(b)); });
}

void KSTimeSpanNegate(KSTimeSpan span) {
  // Zero minus the value through the wrapping helper, because a unary minus on the smallest
  // int64_t is undefined.
  Guard([&] { SecondsOf(span) = WrappingSubtract(0, SecondsOf(span)); });
}

void KSTimeSpanSet(KSTimeSpan span, int32_t high, uint32_t low) {
  // The low half is unsigned and so adds no sign bits: high -1 with low 0xFFFFFFFF gives -1, high
  // 1 with low 0 gives 4294967296.
  Guard([&] { SecondsOf(span) = int64_t{high} << 32 | low; });
}

void KSTimeSpanSetFromKSInt32(KSTimeSpan span, int32_t seconds) {
  Guard([&] { SecondsOf(span) = seconds; });
}

void KSTimeSpanSetFromString(KSTimeSpan span, const char* text) {
  Guard([&] {
    // Cleared before parsing, so a text refused part way leaves 0. "-" alone also gives 0.
    SecondsOf(span) = 0;
    const bool negative = Required(text) == '-';
    uint64_t magnitude = 0;
    for (const char digit : ViewOf(text + negative)) {
      Require(KSisdigit(digit));
      magnitude = magnitude * 10 + (digit - '0');
    }
    // Negating in unsigned arithmetic lets "-9223372036854775808" through; magnitudes too large
    // for 64 bits wrap modulo 2^64.
    SecondsOf(span) = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  });
}

int32_t KSTimeSpanGetKSInt32(KSTimeSpan span, KSBool* overflow) {
  return Guard([&] {
    if (std::in_range<int32_t>(SecondsOf(span))) return static_cast<int32_t>(SecondsOf(span));
    // Set on overflow but not cleared otherwise, so callers start it at false.
    if (overflow) *overflow = true;
    return 0;
  });
}
