#pragma once
// AffineTransform: the platform's 2-D affine matrix [a b 0; c d 0; tx ty 1]. A point
// (x, y) maps to (a x + c y + tx, b x + d y + ty). concat(t1, t2) applies t1 first,
// then t2, as the platform's concatenation does.

#include "platform/ui/Geometry.h"

namespace platform {

struct AffineTransform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise in the mathematical sense, which is clockwise on a screen whose y
  // axis points down.
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == identity(); }
  // Only a translation (a = d = 1, b = c = 0).
  bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }

  // This transform, then `then`.
  AffineTransform concat(const AffineTransform& then) const;
  AffineTransform translated(double dx, double dy) const { return translation(dx, dy).concat(*this); }
  AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
  AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
  // A matrix that cannot be inverted comes back unchanged, as on the platform.
  AffineTransform inverted() const;
  bool isInvertible() const { return a * d - b * c != 0; }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  // The smallest upright rectangle holding the mapped corners; null stays null. A
  // translation only moves the rectangle (a negative size stays as it is).
  Rect applyToRect(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform
