/*
 * Pins down the conventions of the transform type: the order of composition, the direction of
 * rotation, inversion and the mapping of rectangles. Each test sends points or rectangles with
 * known answers through the transforms, which catches a swapped operand or a flipped sign.
 */
#include "platform/ui/AffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace platform {
namespace {

// Rotations go through sine and cosine, so results are compared within a tolerance.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstTransformFirst) {
  const auto scaleThenMove = AffineTransform::scale(2, 3).concat(AffineTransform::translation(10, 20));
  const auto moveThenScale = AffineTransform::translation(10, 20).concat(AffineTransform::scale(2, 3));
  // Scaling first gives 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23; moving first gives (1 + 10) * 2 = 22
  // and (1 + 20) * 3 = 63.
  expectNear(scaleThenMove.apply({1, 1}), {12, 23});
  expectNear(moveThenScale.apply({1, 1}), {22, 63});
  // The chained forms put the new step before the transform, as the platform's do.
  expectNear(AffineTransform::translation(10, 20).scaled(2, 3).apply({1, 1}), {12, 23});
}

TEST(AffineTransformTest, RotationTurnsClockwiseOnTheScreen) {
  expectNear(AffineTransform::rotation(std::numbers::pi / 2).apply({1, 0}), {0, 1});
}

TEST(AffineTransformTest, InverseUndoesAndASingularMatrixStaysAsItIs) {
  const auto t = AffineTransform::rotation(0.7).concat(AffineTransform::scale(2, 0.5)).translated(3, -4);
  expectNear(t.inverted().apply(t.apply({5, 7})), {5, 7});
  // A zero x scale makes the determinant 0, so there is no inverse.
  const auto singular = AffineTransform::scale(0, 1);
  EXPECT_FALSE(singular.isInvertible());
  EXPECT_EQ(singular.inverted(), singular);
}

TEST(AffineTransformTest, RectanglesMapToTheUprightRectangleAroundThem) {
  const Rect r(0, 0, 10, 20);
  EXPECT_EQ(AffineTransform::translation(5, 6).applyToRect(r), Rect(5, 6, 10, 20));
  // A translation keeps a negative size, as the recording context's callers expect.
  EXPECT_EQ(AffineTransform::translation(1, 1).applyToRect(Rect(0, 0, -4, 2)), Rect(1, 1, -4, 2));
  // The quarter turn sends (x, y) to (-y, x), so x runs from -20 to 0 and y from 0 to 10.
  const Rect turned = AffineTransform::rotation(std::numbers::pi / 2).applyToRect(r);
  EXPECT_NEAR(turned.minX(), -20, 1e-9);
  EXPECT_NEAR(turned.width(), 20, 1e-9);
  EXPECT_NEAR(turned.height(), 10, 1e-9);
  EXPECT_TRUE(AffineTransform::scale(2, 2).applyToRect(Rect::null()).isNull());
}

}  // namespace
}  // namespace platform
