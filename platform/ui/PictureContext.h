#pragma once
// PictureContext: a Context that keeps what is drawn into it, to be drawn again into
// another context as often as needed: the picture Context::makePicture gives where the
// context is no bitmap (a recording context in tests sees every operation again where the
// picture is laid). Images drawn into it are kept by address: they must outlive it.

#include <functional>
#include <vector>

#include "platform/ui/Context.h"

namespace platform {

class PictureContext : public Context {
 public:
  PictureContext() = default;

  // Draws what was drawn into it into `context`, in that context's current user space.
  void replay(Context& context) const;
  bool empty() const { return operations_.empty(); }

  void save() override;
  void restore() override;
  void translate(double dx, double dy) override;
  void concat(const AffineTransform& transform) override;
  void setAlpha(double alpha) override;
  void setBlendMode(BlendMode mode) override;
  void clip(const Rect& rect, double cornerRadius = 0) override;
  void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) override;
  void strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius = 0) override;
  void fillAndEdgeRects(std::span<const Rect> rects, std::span<const Color> colors, double lineWidth) override;
  void fillRects(std::span<const Rect> rects, const Color& color) override;
  void drawLine(Point from, Point to, const Color& color, double lineWidth) override;
  void drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius = 0) override;
  void drawImage(const Image& image, const Rect& rect) override;
  void drawText(std::string_view text, const Rect& rect, const TextStyle& style) override;
  void drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) override;
  void fillPath(const Path& path, const Color& color, FillRule rule = FillRule::NonZero) override;
  void strokePath(const Path& path, const Color& color, const StrokeStyle& style) override;

 private:
  std::vector<std::function<void(Context&)>> operations_;
};

}  // namespace platform
