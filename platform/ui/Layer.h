#pragma once
// Layer: the drawing properties of a view's backing layer: rounded corners, a
// border drawn inside the bounds above the content and subviews, clipping of the
// subviews (masksToBounds) and a shadow, and the animations running on it (see
// Animation.h). Owned by its view; every change asks the view to redraw.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

class LayerNode;
class View;

class Layer {
 public:
  // `owner` holds the layer as a member and outlives it.
  explicit Layer(View& owner) : owner_(owner) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);

  // The shadow, drawn under the view when its opacity is above 0 and the layer does not
  // mask to bounds: the shadow path (in the view's coordinates), else the bounds rounded
  // by the corner radius, moved by the offset and softened over the radius, in the
  // colour at the opacity.
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  const std::optional<Rect>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<Rect> path);

  // Adds the animation under the key (an earlier one under that key is taken off first,
  // finished NO) and records it.
  void addAnimation(const KeyframeAnimation& animation, const std::string& key);
  void addTransition(const Transition& transition, const std::string& key);
  // The keys of the animations still running, in key order.
  std::vector<std::string> animationKeys() const;
  bool hasAnimation(const std::string& key) const;
  // Takes the animation off: its completion runs now with finished NO.
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();

  // The tree of layers under this one (LayerNode.h), back to front; the view draws those
  // with a z-position below 0 under its subviews and the others above them.
  const std::vector<std::shared_ptr<LayerNode>>& sublayers() const;
  void addSublayer(const std::shared_ptr<LayerNode>& layer);
  void insertSublayer(const std::shared_ptr<LayerNode>& layer, size_t index);
  // The node that holds the sublayers (their superlayer), made on first use.
  LayerNode& sublayerRoot();
  const LayerNode* sublayerRootIfMade() const { return sublayerRoot_.get(); }

 private:
  template <typename T>
  void change(T& member, T value);

  View& owner_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  bool masksToBounds_ = false;
  std::optional<Color> shadowColor_ = Color::black();
  Size shadowOffset_{0, -3};
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  std::optional<Rect> shadowPath_;
  std::map<std::string, uint64_t> animations_;  // key -> running animation
  std::shared_ptr<LayerNode> sublayerRoot_;
};

}  // namespace platform
