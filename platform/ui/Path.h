#pragma once
// Path: a figure of straight lines and circular arcs, kept as the list of its elements
// so that a recording context can hand it to tests as it was built. Points are in the
// user space of whoever draws it. Arcs follow the platform's rule: an arc begins with a
// straight line from the current point to its first point (or starts a new subpath when
// there is none), and without `clockwise` it runs towards increasing angles (clockwise
// on a screen whose y axis points down). A sweep of 2π or more is a whole circle.

#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

enum class FillRule { NonZero, EvenOdd };

class Path {
 public:
  enum class ElementKind { MoveTo, LineTo, Arc, Close };

  struct Element {
    ElementKind kind = ElementKind::MoveTo;
    Point point;          // MoveTo, LineTo: the point; Arc: the centre
    double radius = 0;    // Arc
    double startAngle = 0;
    double endAngle = 0;
    bool clockwise = false;

    // The signed angle an arc runs through (positive towards increasing angles), at most
    // a whole turn either way.
    double sweep() const;

    friend bool operator==(const Element&, const Element&) = default;
  };

  void moveTo(Point p);
  void lineTo(Point p);
  // A negative or non-finite radius draws the arc as its centre point.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void closeSubpath();

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // Every coordinate, radius and angle is finite.
  bool isFinite() const;

  // The subpaths as polylines (arcs cut into chords no further than `tolerance` from the
  // arc); a closed subpath repeats its first point at the end.
  struct Polyline {
    std::vector<Point> points;
    bool closed = false;
  };
  std::vector<Polyline> flattened(double tolerance = 0.01) const;
  // The smallest upright rectangle around the flattened path; null for an empty path.
  Rect boundingBox() const;
  // Whether a fill of the path would cover the point; a point on the outline counts as
  // inside. Open subpaths count as closed, as a fill closes them.
  bool containsPoint(Point p, FillRule rule = FillRule::NonZero) const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
};

}  // namespace platform
