/*
 * Builds, joins and inverts the matrices and maps rectangles through them, all by value with no
 * shared state.
 */
#include "platform/ui/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace platform {

AffineTransform AffineTransform::rotation(double radians) {
  const double cs = std::cos(radians);
  const double sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
          c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
  const double det = a * d - b * c;
  if (det == 0) return *this;
  // Undoes the translation too: scale 2 with tx 10 gives scale 0.5 with tx -20 / 4 = -5, so 3 maps
  // to 16 and back to 3.
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::applyToRect(const Rect& rect) const {
  if (rect.isNull()) return rect;
  if (isTranslation()) return rect.offsetBy(tx, ty);
  return boundingRectOfMappedCorners(rect, [this](Point p) { return apply(p); });
}

}  // namespace platform
