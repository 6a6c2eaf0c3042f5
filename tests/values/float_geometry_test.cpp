/*
 * Checks the float and double geometry where number formats and special values matter: conversion
 * between fixed and float rectangles, matrix products and inverses, and transforms of infinite,
 * NaN and signed zero coordinates. The two matrix families differ in operand order, so a product
 * cannot be carried from one to the other without swapping its operands. Float functions return
 * their results, while most double ones write through a pointer and raise an error when a record
 * is missing.
 */
#include "values/geometry/float_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/library.h"
#include "values/geometry/double_geometry.h"

namespace zolf {
namespace {

bool Same(const KSFloatMatrix& a, const KSFloatMatrix& b) { return KSFloatMatrixEqual(a, b); }

TEST(FloatGeometry, RectanglesConvertAndSaturate) {
  // Fixed rectangles list left, top, right, bottom, but float ones list left, bottom, right, top,
  // so the conversion must swap the vertical edges.
  const KSFloatRect from_fixed = KSFloatRectFromFixed({0, 20 << 16, 10 << 16, 5 << 16});
  EXPECT_EQ(std::tuple(from_fixed.left, from_fixed.bottom, from_fixed.right, from_fixed.top),
            std::tuple(0.f, 5.f, 10.f, 20.f));
  const KSFixedRect empty = KSFloatRectToFixed(kFloatEmptyRect);
  EXPECT_EQ(std::tuple(empty.left, empty.top, empty.right, empty.bottom),
            std::tuple(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX));
  // 40000 is beyond the 16.16 range, which ends just below 32768, so the edge saturates.
  EXPECT_EQ(KSFloatRectToFixed({0, 0, 40000, 1}).right, INT32_MAX);
  // The results match adding a half and cutting towards zero: -2.7 becomes -2.2 and then -2.
  const KSIntRect whole = KSFloatRectToIntRect({0.5f, 1.49f, -0.5f, -2.7f});
  EXPECT_EQ(std::tuple(whole.left, whole.bottom, whole.right, whole.top), std::tuple(1, 1, 0, -2));

  const KSFloatRect a = {0, 0, 1, 1}, b = {2, 2, 3, 3};
  EXPECT_TRUE(KSFloatRectIsInverted(KSFloatRectIntersect(a, b)));
  // The inverted result of disjoint rectangles acts as empty, so a union with it gives back the
  // other rectangle.
  const KSFloatRect joined = KSFloatRectUnion(KSFloatRectIntersect(a, b), b);
  EXPECT_EQ(std::tuple(joined.left, joined.bottom, joined.right, joined.top),
            std::tuple(2.f, 2.f, 3.f, 3.f));
}

TEST(FloatGeometry, MatricesInvertRotateAndConcatenate) {
  EXPECT_TRUE(Same(KSFloatMatrixInvert({0.5f, 0, 0, 0.25f, 0, 0}), {2, 0, 0, 4, 0, 0}));
  // The determinant, 1e-60, is too small for a float and would become zero; the result is the
  // identity.
  EXPECT_TRUE(Same(KSFloatMatrixInvert({1e-30f, 0, 0, 1e-30f, 0, 0}), kFloatIdentity));
  EXPECT_TRUE(Same(KSFloatMatrixRotate(kFloatIdentity, 90), {0, 1, -1, 0, 0, 0}));
  // 450 degrees is a full turn and 90 more.
  EXPECT_TRUE(Same(KSFloatMatrixRotate(kFloatIdentity, 450), {0, 1, -1, 0, 0, 0}));
  // The float product applies its first operand first; the double one its second.
  EXPECT_TRUE(
      Same(KSFloatMatrixConcat({2, 0, 0, 2, 0, 0}, {1, 0, 0, 1, 5, 0}), {2, 0, 0, 2, 5, 0}));
  KSDoubleMatrix product;
  const KSDoubleMatrix scale = {2, 0, 0, 2, 0, 0}, move = {1, 0, 0, 1, 5, 0};
  KSDoubleMatrixConcat(&product, &scale, &move);
  // The move acts first here and is scaled afterwards: 2 * 5 = 10, where the float product kept 5.
  EXPECT_EQ(product.h, 10);
  EXPECT_TRUE(KSDoubleMatrixEqual(nullptr, nullptr));
  const KSDoubleMatrix odd = {std::nan(""), 0, 0, 1, 0, 0};
  // NaN is unequal to itself, so even the same record does not compare equal.
  EXPECT_FALSE(KSDoubleMatrixEqual(&odd, &odd));
}

TEST(FloatGeometry, OnlyVectorsSkipTheCrossTerms) {
  const KSDoubleMatrix stretch = {2, 0, 0, 3, 1, 1};
  const KSDoublePoint far = {0, INFINITY};
  const KSDoublePoint vector = KSDoubleVectorTransform(stretch, far);
  EXPECT_EQ(vector.h, 0);
  EXPECT_EQ(vector.v, INFINITY);
  KSDoublePoint point;
  KSDoubleMatrixTransform(&point, &stretch, &far);
  // The full transform includes the cross term 0 * INFINITY, which is NaN and spoils h; the vector
  // form leaves that term out.
  EXPECT_TRUE(std::isnan(point.h));
  EXPECT_EQ(point.v, INFINITY);
}

// These are function-table entries, so a plug-in may hand them a missing record, as it may their
// fixed-point namesakes.
TEST(FloatGeometry, TheDoubleMatrixEntriesRefuseAMissingRecord) {
  KSDoubleMatrix m = kDoubleIdentity;
  KSDoublePoint point = {0, 0};
  KSDoubleRect rect = {0, 0, 0, 0};
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixConcat(nullptr, &m, &m));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixConcat(&m, nullptr, &m));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixConcat(&m, &m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixInvert(&m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixInvert(nullptr, &m));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixTransform(&point, nullptr, &point));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixTransform(&point, &m, nullptr));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixTransformRect(&rect, nullptr, &rect));
  EXPECT_RAISES(kErrBadParameter, KSDoubleMatrixTransformRect(nullptr, &m, &rect));
  EXPECT_TRUE(KSDoubleMatrixEqual(&m, &kDoubleIdentity));
}

// Without cross terms a zero coordinate is left as it is; a product is formed term by term.
TEST(FloatGeometry, ZeroCoordinatesStayAsTheyAre) {
  // Multiplying here would turn 0 into -0 in h, and 0 * INFINITY into NaN in v. Zeros therefore
  // skip the multiplication and keep their sign, so -0.0 also stays negative.
  const KSDoubleMatrix flip = {-1, 0, 0, INFINITY, 0, 0};
  const KSDoublePoint zero = KSDoubleVectorTransform(flip, {0, 0});
  EXPECT_FALSE(std::signbit(zero.h));
  EXPECT_EQ(zero.v, 0);
  EXPECT_TRUE(std::signbit(KSDoubleVectorTransform(flip, {-0.0, 1}).h));
  EXPECT_EQ(KSDoubleVectorTransform(flip, {2, 1}).h, -2);

  KSDoubleMatrix product;
  const KSDoubleMatrix mirror = {-1, 0, 0, 1, 0, 0}, swap = {0, 1, 1, 0, 0, 0};
  KSDoubleMatrixConcat(&product, &mirror, &swap);
  // a = swap.a * mirror.a + swap.b * mirror.c = -0 + 0, which is +0.
  EXPECT_FALSE(std::signbit(product.a));
  EXPECT_EQ(product.b, 1);
  EXPECT_EQ(product.c, -1);
  EXPECT_EQ(product.d, 0);
}

}  // namespace
}  // namespace zolf
