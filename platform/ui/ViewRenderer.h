#pragma once
// Drawing a view tree. For each visible view, back to front: the layer's shadow, the background
// (rounded by the layer's corner radius), the view's own drawRect clipped to its
// bounds, the subviews (clipped to the bounds, rounded, when the layer masks to
// bounds), what the view draws over its subviews (clipped to its bounds), then the
// border inside the bounds. Hidden views and views with no
// alpha are skipped with their subviews; alpha multiplies down the tree. A subview's
// transform turns and scales it, with everything inside it, about its centre.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Context;
class Image;
class View;

// One drawing of a tree on this thread. Files a drawing reads (images by name) are taken
// not to change while it lasts, so lookups may be checked against the disk once a pass
// instead of once a call. Nested passes belong to the outermost.
class DrawingPass {
 public:
  DrawingPass();
  ~DrawingPass();
  DrawingPass(const DrawingPass&) = delete;
  DrawingPass& operator=(const DrawingPass&) = delete;
  // The pass open on this thread, or 0 outside any drawing; each pass has a new number.
  static uint64_t current();

 private:
  bool outermost_;
};

// Lays the tree out, then draws it with the view's bounds origin at the context's
// current origin.
void drawViewTree(View& view, Context& context);
// The view's bounds as an image of size x scale pixels; nothing for an empty view.
std::shared_ptr<Image> renderToImage(View& view, double scale);
bool renderToPNG(View& view, const std::string& path, double scale);

}  // namespace platform
