/*
 * Builds colours in three spaces and reads them back as components, hue or equality. A white level
 * is stored in r_, g_ and b_ alike, so getRed and getHue need no separate case for grey. A pattern
 * leaves those three at 0 and carries an image instead, so the getters test space_ before they
 * read numbers. hsb and getHue are opposite conversions over a hue circle of six sectors.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>

namespace platform {

Color::Color(double red, double green, double blue, double alpha)
    : space_(Space::RGB), r_(red), g_(green), b_(blue), a_(alpha) {}

Color Color::white(double level, double alpha) {
  Color c;
  c.space_ = Space::White;
  c.r_ = c.g_ = c.b_ = level;
  c.a_ = alpha;
  return c;
}

Color Color::pattern(std::shared_ptr<const Image> image) {
  Color c;
  c.space_ = Space::Pattern;
  c.pattern_ = std::move(image);
  return c;
}

Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
  // Subtracting the floor wraps whole turns: -0.25 becomes 0.75 and 1 becomes 0. A non-finite
  // value is taken as 0, because casting NaN to int below would be undefined.
  double h = std::isfinite(hue) ? hue - std::floor(hue) : 0;
  const double sat = std::isfinite(saturation) ? std::clamp(saturation, 0.0, 1.0) : 0;
  const double v = std::isfinite(brightness) ? std::clamp(brightness, 0.0, 1.0) : 0;
  h *= 6;
  // A tiny negative hue can round to exactly 1 after wrapping, giving h = 6; the cap keeps it in
  // the last sector, which ends at red.
  const int sector = std::min(static_cast<int>(h), 5);
  const double f = h - sector;
  // Hue 0.25 at full saturation and brightness gives h = 1.5, sector 1, f = 0.5, q = 0.5 and p =
  // 0, so the result is (0.5, 1, 0).
  const double p = v * (1 - sat), q = v * (1 - sat * f), t = v * (1 - sat * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
  }
}

bool Color::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
  if (space_ == Space::Pattern) return false;
  const double max = std::max({r_, g_, b_});
  const double min = std::min({r_, g_, b_});
  const double delta = max - min;
  double h = 0;
  if (delta > 0) {
    // The largest component picks the third of the circle: (0.5, 1, 0) gives 2 - 0.5 = 1.5, then
    // 0.25 of a turn. Red with more blue than green comes out negative and is moved up by one
    // turn.
    if (max == r_) h = (g_ - b_) / delta;
    else if (max == g_) h = 2 + (b_ - r_) / delta;
    else h = 4 + (r_ - g_) / delta;
    h /= 6;
    if (h < 0) h += 1;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = max > 0 ? delta / max : 0;
  if (brightness) *brightness = max;
  if (alpha) *alpha = a_;
  return true;
}

bool Color::getRed(double* red, double* green, double* blue, double* alpha) const {
  if (space_ == Space::Pattern) return false;
  if (red) *red = r_;
  if (green) *green = g_;
  if (blue) *blue = b_;
  if (alpha) *alpha = a_;
  return true;
}

std::vector<double> Color::components() const {
  switch (space_) {
    case Space::White: return {r_, a_};
    case Space::RGB: return {r_, g_, b_, a_};
    case Space::Pattern: break;
  }
  return {};
}

Color Color::withAlpha(double alpha) const {
  Color c = *this;
  c.a_ = alpha;
  return c;
}

bool operator==(const Color& a, const Color& b) {
  if (a.space_ != b.space_) return false;
  // Compares the image pointers, so two images with equal pixels still make different patterns.
  if (a.space_ == Color::Space::Pattern) return a.pattern_ == b.pattern_;
  return a.r_ == b.r_ && a.g_ == b.g_ && a.b_ == b.b_ && a.a_ == b.a_;
}

}  // namespace platform
