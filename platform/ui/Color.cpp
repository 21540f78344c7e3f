#include "platform/ui/Color.h"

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
  if (a.space_ == Color::Space::Pattern) return a.pattern_ == b.pattern_;
  return a.r_ == b.r_ && a.g_ == b.g_ && a.b_ == b.b_ && a.a_ == b.a_;
}

}  // namespace platform
