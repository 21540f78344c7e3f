#pragma once
// CairoContext: a Context that paints into a bitmap with Cairo, text through Pango
// exactly as the Pango measurer measures it. The bitmap starts transparent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Context.h"
#include "platform/ui/Image.h"

struct _cairo;
struct _cairo_matrix;
struct _cairo_surface;

namespace platform {

class CairoContext : public Context {
 public:
  // A bitmap of size x scale pixels (rounded up), drawn in points. A size of no
  // pixels or above Image::kMaxPixels gives an invalid context that draws nothing.
  explicit CairoContext(Size size, double scale = 1);
  ~CairoContext() override;

  bool isValid() const { return valid_; }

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
  // In one go where no two of them touch a pixel in common.
  void fillRects(std::span<const Rect> rects, const Color& color) override;
  void drawLine(Point from, Point to, const Color& color, double lineWidth) override;
  void drawShadow(const Rect& rect, const Color& color, double blur, double cornerRadius = 0) override;
  void drawImage(const Image& image, const Rect& rect) override;
  void drawText(std::string_view text, const Rect& rect, const TextStyle& style) override;
  void drawAttributedText(const AttributedString& text, const Rect& rect, const TextStyle& style) override;
  void fillPath(const Path& path, const Color& color, FillRule rule = FillRule::NonZero) override;
  void strokePath(const Path& path, const Color& color, const StrokeStyle& style) override;
  // A picture is a bitmap at the scale this context draws at when it is made (its screen's
  // scale times what the transform scales by); nothing when that bitmap would be past
  // Image::kMaxPixels. It is laid as an image only where this context draws at that scale:
  // drawPicture refuses it elsewhere (false, nothing drawn), which laysPicture tells first.
  std::unique_ptr<Context> makePicture(Size size) const override;
  bool drawPicture(const Context& picture, Point origin) override;
  bool laysPicture(const Context& picture) const;

  // Texts laid out once are kept for every context of the process, this many at most, and
  // drawn again without being laid out anew: a screen of quotes redraws mostly the same
  // strings, often into a new bitmap. Paragraphs and attributed texts are not kept.
  static constexpr size_t kKeptTextLayouts = 512;
  static size_t keptTextLayouts();
  // Lets the kept layouts go (memory running short).
  static void forgetTextLayouts();

  // A rectangle in device pixels.
  struct DeviceBox {
    double x0, y0, x1, y1;
  };
  // A rectangle of whole device pixels.
  struct PixelBox {
    long x0, y0, x1, y1;
  };

  // What has been drawn so far; nothing when invalid.
  std::shared_ptr<Image> image() const;
  // What has been drawn so far as PNG bytes, encoded straight from the bitmap (no image
  // made on the way); empty when invalid or encoding fails. The same bytes as
  // image()->pngData().
  Data pngData() const;
  bool writePNG(const std::string& path) const;

 private:
  // Device pixels per point along the current transform's longer axis.
  double pixelsPerPoint() const;
  // `attributed`, when given, holds `text` with its runs.
  void showText(std::string_view text, const AttributedString* attributed, const Rect& rect, const TextStyle& style);
  void pathRect(const Rect& rect, double cornerRadius);
  // Makes the path Cairo's current path.
  void buildPath(const Path& path);
  // Runs the drawing through a group when the alpha in force is below 1. The waiting clip
  // is applied first unless `settlesClip` (the drawing applies it where it needs it).
  template <typename Fn>
  void withAlpha(Fn draw, bool settlesClip = false);
  // Saves Cairo's state for the innermost save, before the first change to it there.
  void holdState();
  // Hands the waiting clip to Cairo.
  void applyWaitingClip();
  // Whether the waiting clip (if any) would leave all drawn inside the rectangle, and
  // `margin` device pixels around it, as it is.
  bool clipLeavesWhole(const Rect& rect, double margin) const;
  // Rectangles that do not overlap, in one colour, filled in one go.
  void fillDisjointRects(std::span<const Rect> rects, const Color& color);
  // Opaque rows stacked on device pixels, edged with a line whose half width is not whole
  // pixels, drawn from a small sample of the same rows; false (nothing drawn) where that
  // cannot give the very pixels of filling and edging each row in turn.
  bool fillAndEdgeRowsFromSample(std::span<const Rect> rects, std::span<const Color> colors, double lineWidth);

  // Pixels set straight into the bitmap (where an opaque colour covers whole pixels, laying
  // it over what is there gives the colour itself).
  // The clip in force, the waiting one taken in, as boxes of whole device pixels inside the
  // bitmap, where pixels may be set straight: no group, no alpha below 1, colours laid over
  // (no other blend), the drawing neither turned nor skewed. Nothing otherwise.
  std::optional<std::vector<PixelBox>> writableClip(const _cairo_matrix& m);
  // Opaque rectangles on whole device pixels, set straight; false (nothing drawn) where
  // that would not give the very pixels of filling them.
  bool setOpaqueRects(std::span<const Rect> rects, const Color& color);
  void setPixels(const PixelBox& box, uint32_t value);
  // An opaque colour as Cairo stores it.
  uint32_t pixelOf(const Color& color);

  Size size_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  double scale_ = 1;
  bool valid_ = false;
  // A clip to an upright rectangle asked for but not yet handed to Cairo, with the user
  // space it was asked in; save and restore bracket it like Cairo's own state.
  struct WaitingClip {
    Rect rect;
    AffineTransform matrix;  // Cairo's matrix then
    DeviceBox box;
  };
  struct Saved {
    double alpha;
    std::optional<WaitingClip> waitingClip;
    bool inCairo;  // Cairo's state saved too
    std::optional<AffineTransform> matrix;  // Cairo's matrix at the save, when moved since
  };
  double alpha_ = 1;
  std::optional<WaitingClip> waitingClip_;
  std::vector<Saved> saved_;
  // Samples of edged rows drawn lately: a screen draws the same rows frame after frame.
  struct RowSample {
    double scale;
    double lineWidth;
    std::vector<Color> colors;
    std::vector<uint32_t> pixels;  // (2k+1) columns by (2k+1) rows per row, premultiplied ARGB
  };
  std::vector<RowSample> rowSamples_;
  std::vector<std::pair<Color, uint32_t>> pixels_;  // colours set lately, with their pixels
};

}  // namespace platform
