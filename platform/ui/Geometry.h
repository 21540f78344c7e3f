#pragma once
// Points, sizes, rectangles and edge insets in points (the screen's logical unit).
// Rectangles follow the platform's rules: a rectangle with a negative width or
// height stands for the same area as its standardised form; the null rectangle
// (origin at infinity) is "no rectangle" and is what an empty intersection gives.

#include <algorithm>
#include <string>

namespace platform {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point o, Size s) : origin(o), size(s) {}
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

  static Rect null();
  static Rect zero() { return {}; }

  bool isNull() const;
  // Null, or no width or no height.
  bool isEmpty() const;
  // Width and height made non-negative, keeping the covered area. Null stays null.
  Rect standardized() const;

  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // absolute
  double height() const;  // absolute

  // Null when either is null, or when they do not meet. Rectangles that only touch
  // give a rectangle of zero width or height.
  Rect intersection(const Rect& other) const;
  // The smallest rectangle holding both; a null rectangle is ignored.
  Rect unionWith(const Rect& other) const;
  // Shrinks by dx on the left and right and dy at top and bottom (negative grows).
  // Null when the result would have a negative size.
  Rect insetBy(double dx, double dy) const;
  Rect inset(const EdgeInsets& insets) const;
  Rect offsetBy(double dx, double dy) const;
  // The left and top edges belong to the rectangle, the right and bottom ones do not.
  bool contains(Point p) const;
  bool contains(const Rect& other) const;
  // True when the intersection is not empty.
  bool intersects(const Rect& other) const;

  // "{{x, y}, {w, h}}", the platform's text form.
  std::string description() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding the four corners of `rect` (standardized) after `map`:
// where a rectangle lands under a transform.
template <class Map>
Rect boundingRectOfMappedCorners(const Rect& rect, Map map) {
  const Rect r = rect.standardized();
  const Point corners[] = {map(Point{r.minX(), r.minY()}), map(Point{r.maxX(), r.minY()}),
                           map(Point{r.minX(), r.maxY()}), map(Point{r.maxX(), r.maxY()})};
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// "{w, h}", the platform's text form of a size (numbers in shortest form).
std::string sizeDescription(Size s);

}  // namespace platform
