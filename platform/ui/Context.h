#pragma once
// Context: where views draw. Coordinates are points in the current user space,
// which translate() moves; save() and restore() bracket changes of translation,
// clip, alpha and blend. The Cairo context paints pixels; the recording context lists
// the operations for tests.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"
#include "platform/ui/TextStyle.h"

namespace platform {

class AttributedString;
class Image;

// How what is drawn next meets what is already there.
enum class BlendMode {
  Normal,     // source over
  HardLight,  // multiplies or screens by the source's lightness
};

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

// How a path is stroked. The dash lengths alternate drawn and skipped, starting `dashPhase`
// into the pattern; no lengths, all of them 0, or any negative or non-finite one draw a solid
// line (Cairo would stop drawing in that context for good).
struct StrokeStyle {
  double lineWidth = 1;
  LineJoin join = LineJoin::Miter;
  LineCap cap = LineCap::Butt;
  std::vector<double> dash;
  double dashPhase = 0;

  // The dash lengths that take effect: empty for a solid line.
  std::vector<double> effectiveDash() const;

  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

class Context {
 public:
  Context() = default;
  virtual ~Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void translate(double dx, double dy) = 0;
  // Applies the transform to what is drawn next (before the current user space).
  virtual void concat(const AffineTransform& transform) = 0;
  // The opacity of what is drawn next, until the matching restore (0..1, not
  // multiplied with an earlier value).
  virtual void setAlpha(double alpha) = 0;
  // The blend of what is drawn next, until the matching restore.
  virtual void setBlendMode(BlendMode mode) = 0;
  // Narrows the clip to the rectangle (with rounded corners when radius > 0).
  virtual void clip(const Rect& rect, double cornerRadius = 0) = 0;

  // Rectangles with rounded corners when radius > 0. A stroke is centred on the outline.
  virtual void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) = 0;
  virtual void strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius = 0) = 0;
  // Each rectangle filled and edged with a centred line of `lineWidth` in its own colour,
  // one after the other (rows of a table in alternating colours).
  virtual void fillAndEdgeRects(std::span<const Rect> rects, std::span<const Color> colors, double lineWidth) {
    for (size_t i = 0; i < rects.size() && i < colors.size(); ++i) {
      fillRect(rects[i], colors[i]);
      strokeRect(rects[i], colors[i], lineWidth);
    }
  }
  // Rectangles in one colour, as fillRect draws each (the lines of a table).
  virtual void fillRects(std::span<const Rect> rects, const Color& color) {
    for (const Rect& rect : rects) fillRect(rect, color);
  }
  virtual void drawLine(Point from, Point to, const Color& color, double lineWidth) = 0;
  // The soft shadow of a rectangle (rounded when radius > 0) in the colour, faded out
  // over `blur` points on both sides of its outline; a blur of 0 gives a hard edge.
  virtual void drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius = 0) = 0;
  // The image scaled to fill the rectangle.
  virtual void drawImage(const Image& image, const Rect& rect) = 0;
  // The text laid out in the rectangle from its top, wrapped to its width unless the
  // style asks for one line; what falls outside the rectangle is not drawn.
  virtual void drawText(std::string_view text, const Rect& rect, const TextStyle& style) = 0;
  // The same with the fonts and colours of the text's runs over the style's; a context
  // that cannot show them draws the plain text.
  virtual void drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style);
  // The area of the path (open subpaths closed) in the colour; a path with a non-finite
  // number draws nothing.
  virtual void fillPath(const Path& path, const Color& color, FillRule rule = FillRule::NonZero);
  // The outline of the path; nothing when the line width is 0 or less.
  virtual void strokePath(const Path& path, const Color& color, const StrokeStyle& style);

  // A picture drawn apart and laid on a context later, as often as needed (a drawing that
  // takes several frames is finished in it). makePicture gives a context of `size` points to
  // draw it in, from its top-left: a bitmap context a bitmap at its own scale, any other a
  // PictureContext that keeps the operations. drawPicture lays a picture made by a context
  // of the same kind with its top-left at `origin`; false (nothing drawn) for one it cannot lay.
  virtual std::unique_ptr<Context> makePicture(Size size) const;
  virtual bool drawPicture(const Context& picture, Point origin);
};

}  // namespace platform
