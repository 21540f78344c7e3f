#include "platform/ui/LayerAnimation.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double bezier(double a, double b, double t) {
  // One coordinate of the curve through 0, a, b, 1.
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t) {
  const double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

double TimingFunction::valueAt(double t) const {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  // Find the curve parameter whose x is t: Newton first, bisection when it stalls.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double err = bezier(c1x, c2x, s) - t;
    if (std::abs(err) < 1e-9) return bezier(c1y, c2y, s);
    const double slope = bezierSlope(c1x, c2x, s);
    if (std::abs(slope) < 1e-6) break;
    s = std::clamp(s - err / slope, 0.0, 1.0);
  }
  double lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 60; ++i) {
    const double x = bezier(c1x, c2x, s);
    if (std::abs(x - t) < 1e-9) break;
    (x < t ? lo : hi) = s;
    s = (lo + hi) / 2;
  }
  return bezier(c1y, c2y, s);
}

}  // namespace platform
