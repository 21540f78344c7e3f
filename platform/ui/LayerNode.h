#pragma once
// LayerNode: a layer of the tree a view can hold under its own layer (View::layer()
// .addSublayer): a rectangle placed by its position and anchor point in its superlayer,
// with a background, a border, a shadow, sublayers of its own and content it draws
// itself (drawInContext; ShapeLayer and TextLayer draw a path and a text). Siblings are
// drawn by z-position, lower first, the order of the list deciding ties; a view draws
// the sublayers of its layer with a z-position below 0 under its subviews and the others
// above them. Layers are made with LayerNode::make<T>() and owned by their superlayer.
//
// Numeric keys ("zPosition", and what a subclass adds) can be animated (LayerAnimation.h):
// presentedValue() reads the value shown at the clock's now.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayerAnimation.h"

namespace platform {

class Context;
class Timer;
class View;

class LayerNode : public std::enable_shared_from_this<LayerNode> {
 public:
  template <class T = LayerNode, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    std::shared_ptr<T> layer(new T(std::forward<Args>(args)...));
    static_cast<LayerNode&>(*layer).made();
    return layer;
  }

  virtual ~LayerNode();
  LayerNode(const LayerNode&) = delete;
  LayerNode& operator=(const LayerNode&) = delete;

  // ---- geometry ----
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  // Where the anchor point sits in the superlayer. A layer that has been shown and sits in
  // a tree moves there over the transaction's duration (animations of "position.x" and
  // "position.y"), unless implicit animations are switched off (Transaction.h); position()
  // is the new place at once, presentedPosition() where it is drawn now.
  Point position() const { return position_; }
  void setPosition(Point position);
  Point presentedPosition() const;
  // A share of the bounds' size; (0.5, 0.5), the centre, by default.
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point anchor);
  // The rectangle in the superlayer, from the position, anchor point and bounds' size.
  Rect frame() const;
  // Sets the bounds' size and the position that puts the layer there.
  void setFrame(const Rect& frame);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z);

  // ---- appearance ----
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  // The border is drawn inside the bounds, above the content and the sublayers; an
  // empty layer has none.
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color);
  // Kept for the subclasses that draw a shadow of their content (TextLayer).
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  // Pixels per point of the layer's content (kept; drawing follows the context).
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double scale) { contentsScale_ = scale; }

  // ---- tree ----
  const std::vector<std::shared_ptr<LayerNode>>& sublayers() const { return sublayers_; }
  std::shared_ptr<LayerNode> superlayer() const { return superlayer_.lock(); }
  // Adds on top; a layer that is already a sublayer here moves to the end, one of another
  // layer leaves it first. A layer cannot be added to itself or below itself.
  void addSublayer(const std::shared_ptr<LayerNode>& layer);
  // At the index (the end when beyond it).
  void insertSublayer(const std::shared_ptr<LayerNode>& layer, size_t index);
  // Leaves the superlayer; the animations of the layer and its sublayers stop (finished NO).
  void removeFromSuperlayer();

  // ---- drawing ----
  // Asks for the layer's content to be drawn again (the view that holds the tree redraws).
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  // The layer's own content in its coordinates; nothing by default.
  virtual void drawInContext(Context& context) const;
  // Draws the layer with its sublayers; the context's origin is the superlayer's.
  void render(Context& context) const;
  enum class ZRange { All, BelowZero, ZeroAndAbove };
  // Draws the sublayers in z order (those in the range), in this layer's coordinates.
  void renderSublayers(Context& context, ZRange range = ZRange::All) const;

  // ---- numeric keys and animations ----
  // The model value of a numeric key; nothing for a key the layer does not have.
  virtual std::optional<double> numericValue(std::string_view key) const;
  // False for a key the layer does not have.
  virtual bool setNumericValue(std::string_view key, double value);
  // Whether the layer has been shown (see Transaction.h); before that it has no presented
  // values.
  bool hasPresentation() const { return presented_; }
  // The value shown now: the running animation's value at the clock's now, else the model
  // value; nothing before the layer has a presentation or for a key it does not have.
  std::optional<double> presentedValue(std::string_view key) const;
  // Adds the animation under the key, replacing (and stopping) one there; tells its
  // delegate that it started. Returns it as added (id, begin time, resolved values).
  BasicAnimation addAnimation(BasicAnimation animation, const std::string& key);
  std::optional<BasicAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();

 protected:
  LayerNode() = default;
  // Content changed: ask for drawing.
  void changed();

 private:
  friend class Layer;
  friend class Transaction;

  struct Running {
    BasicAnimation animation;
    double duration = 0;
    std::shared_ptr<Timer> timer;
  };

  void made();
  void markPresented() { presented_ = true; }
  void detach(LayerNode& child);
  void finishAnimation(const std::string& key, uint64_t id, bool finished);
  void stopAnimationsBelow();

  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  double zPosition_ = 0;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Color> shadowColor_ = Color::black();
  Size shadowOffset_{0, -3};
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  double contentsScale_ = 1;
  bool needsDisplay_ = true;
  bool presented_ = false;
  std::vector<std::shared_ptr<LayerNode>> sublayers_;
  std::weak_ptr<LayerNode> superlayer_;
  std::weak_ptr<View> host_;  // the view whose layer holds the tree (root only)
  std::map<std::string, Running> animations_;
};

}  // namespace platform
