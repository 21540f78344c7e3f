/*
 * Rectangle arithmetic that accepts negative sizes. The edge accessors and standardized turn such
 * a rectangle into its positive form, and the other operations build on them. A null rectangle,
 * marked by an infinite origin, stands for no result; it differs from an empty one, which still
 * has a position.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Numbers.h"

namespace platform {

Rect Rect::null() {
  const double inf = std::numeric_limits<double>::infinity();
  return Rect(inf, inf, 0, 0);
}

// One infinite coordinate is enough, whatever the size.
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

// A negative size is not empty, since it still covers an area.
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
  if (isNull()) return null();
  Rect r = *this;
  // An origin x of 10 with width -4 becomes x = 6 with width 4; the area covered is unchanged.
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
// Needs no standardizing: from 10 with width -4 the middle is 8 either way.
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  const double x1 = std::max(minX(), other.minX());
  const double y1 = std::max(minY(), other.minY());
  const double x2 = std::min(maxX(), other.maxX());
  const double y2 = std::min(maxY(), other.maxY());
  // Rectangles that merely touch pass this test: x from 0 to 10 and from 10 to 15 give a
  // zero-width result at 10, not null.
  if (x2 < x1 || y2 < y1) return null();
  return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::unionWith(const Rect& other) const {
  // Null adds nothing to a union; its infinite origin would otherwise stretch the result without
  // end. An empty rectangle that is not null does still extend it.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  const double x1 = std::min(minX(), other.minX());
  const double y1 = std::min(minY(), other.minY());
  const double x2 = std::max(maxX(), other.maxX());
  const double y2 = std::max(maxY(), other.maxY());
  return Rect(x1, y1, x2 - x1, y2 - y1);
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return null();
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // A width of 10 inset by 5 leaves zero and is kept; inset by 6 it would be -2, so the result is
  // null. Negative insets enlarge the rectangle.
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::inset(const EdgeInsets& insets) const {
  if (isNull()) return null();
  Rect r = standardized();
  r.origin.x += insets.left;
  r.origin.y += insets.top;
  r.size.width -= insets.left + insets.right;
  r.size.height -= insets.top + insets.bottom;
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return null();
  // The size keeps its sign here, unlike in the inset methods, which standardize first.
  return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

bool Rect::contains(Point p) const {
  if (isEmpty()) return false;
  // The far edges are excluded, so a point on the border shared by two adjacent rectangles belongs
  // to one of them.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  // Here shared edges count as inside, so a rectangle that is not null contains itself.
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
         other.maxY() <= maxY();
}

// Touching edges give an empty intersection and so do not count.
bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

// Appended piece by piece: a literal in front of a temporary string sets off a false
// overlap warning in GCC 12's optimised builds.
std::string Rect::description() const {
  std::string text = "{{";
  text += numberText(origin.x);
  text += ", ";
  text += numberText(origin.y);
  text += "}, ";
  text += sizeDescription(size);
  text += '}';
  return text;
}

std::string sizeDescription(Size s) {
  std::string text = "{";
  text += numberText(s.width);
  text += ", ";
  text += numberText(s.height);
  text += '}';
  return text;
}

}  // namespace platform
