#pragma once
// RecordingContext: a Context that lists what was drawn, for tests. Each operation
// is kept with its rectangle in the coordinates of the context's origin (the
// translations applied; under a rotation or scale the upright rectangle around the
// mapped one), the transform in force, the opacity, blend and clip in force.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Context.h"

namespace platform {

class RecordingContext : public Context {
 public:
  enum class Kind { Clip, FillRect, StrokeRect, Line, Image, Text, Shadow, FillPath, StrokePath };

  struct Operation {
    Kind kind = Kind::FillRect;
    Rect rect;                  // for a line: from origin, size = to - from
    Color color;
    double lineWidth = 0;
    double cornerRadius = 0;
    double blur = 0;            // a shadow's soft band
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;  // the blend in force
    Rect clip = Rect::null();   // the clip in force; null when nothing clips
    AffineTransform transform;  // user space to the context's origin
    std::string text;
    TextStyle style;
    const platform::Image* image = nullptr;  // identity only; not kept alive
    // Paths: the path as given, in the user space of `transform`; `rect` is the upright
    // rectangle around it in the context's origin. Strokes keep their style (`lineWidth` too).
    Path path;
    FillRule fillRule = FillRule::NonZero;
    StrokeStyle stroke;
  };

  void save() override;
  void restore() override;
  void translate(double dx, double dy) override;
  void concat(const AffineTransform& transform) override;
  void setAlpha(double alpha) override;
  void setBlendMode(BlendMode mode) override;
  void clip(const Rect& rect, double cornerRadius = 0) override;
  void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) override;
  void strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius = 0) override;
  void drawLine(Point from, Point to, const Color& color, double lineWidth) override;
  void drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius = 0) override;
  void drawImage(const platform::Image& image, const Rect& rect) override;
  void drawText(std::string_view text, const Rect& rect, const TextStyle& style) override;
  void fillPath(const Path& path, const Color& color, FillRule rule = FillRule::NonZero) override;
  void strokePath(const Path& path, const Color& color, const StrokeStyle& style) override;

  const std::vector<Operation>& operations() const { return operations_; }
  // The operations of one kind, in order.
  std::vector<Operation> operationsOf(Kind kind) const;
  // The text operations' texts, in order.
  std::vector<std::string> texts() const;
  void clear() { operations_.clear(); }

 private:
  struct State {
    AffineTransform ctm;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    Rect clip = Rect::null();
  };

  Operation begin(Kind kind, const Rect& rect) const;

  State state_;
  std::vector<State> saved_;
  std::vector<Operation> operations_;
};

}  // namespace platform
