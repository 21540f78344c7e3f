/*
 * Records a figure as a list of elements and answers geometric questions about it. The building
 * methods only append to elements_, and nothing derived is cached, so each query walks the list
 * anew. Both boundingBox and containsPoint work on the polylines that flattened makes, which in
 * turn rests on Element::sweep for the direction and extent of an arc.
 */
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

double Path::Element::sweep() const {
  const Element& e = *this;
  double sweep = e.endAngle - e.startAngle;
  if (!e.clockwise) {
    if (sweep >= kTwoPi) return kTwoPi;
    // fmod keeps the sign of its first operand, so a negative remainder needs a whole turn added:
    // from 3π/2 to π/2 the difference is -π, and the arc runs π forward.
    if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + (std::fmod(sweep, kTwoPi) < 0 ? kTwoPi : 0);
    return sweep;
  }
  if (sweep <= -kTwoPi) return -kTwoPi;
  // The mirror case: clockwise from 0 to π/2 goes the long way round, π/2 - 2π = -3π/2.
  if (sweep > 0) sweep = std::fmod(sweep, kTwoPi) - (std::fmod(sweep, kTwoPi) > 0 ? kTwoPi : 0);
  return sweep;
}

namespace {

double sweepOf(const Path::Element& e) { return e.sweep(); }

Point onArc(const Path::Element& e, double angle) {
  return {e.point.x + e.radius * std::cos(angle), e.point.y + e.radius * std::sin(angle)};
}

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Clamping the projection to 0..1 measures to the nearer end when the point lies beyond the
  // segment; a zero-length segment measures to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether the point lies on the arc itself (not its chords), within `eps`.
bool onArcOutline(Point p, const Path::Element& e, double eps) {
  if (e.radius <= 0) return std::hypot(p.x - e.point.x, p.y - e.point.y) <= eps;
  if (std::abs(std::hypot(p.x - e.point.x, p.y - e.point.y) - e.radius) > eps) return false;
  const double sweep = sweepOf(e);
  if (std::abs(sweep) >= kTwoPi) return true;
  const double a = std::atan2(p.y - e.point.y, p.x - e.point.x);
  // Angle of the point measured from the start in the arc's own direction.
  double from = sweep >= 0 ? a - e.startAngle : e.startAngle - a;
  from = std::fmod(from, kTwoPi);
  if (from < 0) from += kTwoPi;
  // Turns the length eps into an angle. A point just before the start has wrapped to nearly 2π,
  // hence the second test below.
  const double slack = eps / e.radius;
  return from <= std::abs(sweep) + slack || from >= kTwoPi - slack;
}

}  // namespace

void Path::moveTo(Point p) {
  Element e;
  e.point = p;
  elements_.push_back(e);
}

void Path::lineTo(Point p) {
  Element e;
  e.kind = ElementKind::LineTo;
  e.point = p;
  elements_.push_back(e);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  // The negated comparison catches NaN as well as negative values, so a stored radius is finite
  // and not negative.
  if (!(radius >= 0) || !std::isfinite(radius)) radius = 0;
  elements_.push_back({ElementKind::Arc, center, radius, startAngle, endAngle, clockwise});
}

void Path::closeSubpath() {
  Element e;
  e.kind = ElementKind::Close;
  elements_.push_back(e);
}

bool Path::isFinite() const {
  return std::all_of(elements_.begin(), elements_.end(), [](const Element& e) {
    return finite(e.point) && std::isfinite(e.radius) && std::isfinite(e.startAngle) && std::isfinite(e.endAngle);
  });
}

std::vector<Path::Polyline> Path::flattened(double tolerance) const {
  std::vector<Polyline> out;
  Polyline current;
  auto finish = [&] {
    // A lone point, such as a move followed by another move, leaves no polyline.
    if (current.points.size() > 1) out.push_back(std::move(current));
    current = Polyline{};
  };
  for (const Element& e : elements_) {
    switch (e.kind) {
      case ElementKind::MoveTo:
        finish();
        current.points.push_back(e.point);
        break;
      case ElementKind::LineTo:
        current.points.push_back(e.point);
        break;
      case ElementKind::Arc: {
        const double sweep = sweepOf(e);
        double step = kTwoPi / 4;
        // A chord spanning the angle s strays r(1 - cos(s/2)) from its arc; solving for the
        // tolerance gives this step. Radius 10 and tolerance 0.01 give about 0.0894, so 71 chords
        // for a circle. Tiny radii keep the quarter turn, as acos has no value below -1.
        if (e.radius > tolerance && tolerance > 0) step = 2 * std::acos(1 - tolerance / e.radius);
        const int n = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 1, 100000);
        for (int i = 0; i <= n; ++i) current.points.push_back(onArc(e, e.startAngle + sweep * i / n));
        break;
      }
      case ElementKind::Close:
        if (!current.points.empty()) {
          const Point first = current.points.front();
          current.points.push_back(first);
          current.closed = true;
          finish();
          // A figure after a close without a move starts where the closed one began.
          current.points.push_back(first);
        }
        break;
    }
  }
  finish();
  return out;
}

Rect Path::boundingBox() const {
  const auto lines = flattened();
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const auto& line : lines) {
    for (Point p : line.points) {
      if (!any) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        any = true;
      }
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  // A path of moves alone also gives the null rectangle, since flattened drops single points.
  return any ? Rect(minX, minY, maxX - minX, maxY - minY) : Rect::null();
}

bool Path::containsPoint(Point p, FillRule rule) const {
  if (!finite(p) || !isFinite()) return false;
  constexpr double kEdge = 1e-7;
  // Chords fall inside their arcs: a point between the two must not be missed.
  constexpr double kTolerance = 1e-3;
  for (const Element& e : elements_)
    if (e.kind == ElementKind::Arc && onArcOutline(p, e, kTolerance)) return true;
  int winding = 0;
  for (const Polyline& line : flattened(kTolerance)) {
    std::vector<Point> pts = line.points;
    if (pts.size() < 2) {
      if (pts.size() == 1 && std::hypot(p.x - pts[0].x, p.y - pts[0].y) <= kEdge) return true;
      continue;
    }
    if (pts.front() != pts.back()) pts.push_back(pts.front());
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const Point a = pts[i], b = pts[i + 1];
      if (distanceToSegment(p, a, b) <= kEdge) return true;
      if (a.y <= p.y) {
        // Counts edges crossing the point's height on one side of it. The half-open test (a.y
        // included, b.y not) counts a vertex shared by two rising edges once.
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
      } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        --winding;
      }
    }
  }
  // The remainder may be -1, so it is compared with 0. A square traced twice the same way winds 2:
  // inside for NonZero, outside for EvenOdd.
  return rule == FillRule::NonZero ? winding != 0 : (winding % 2) != 0;
}

}  // namespace platform
