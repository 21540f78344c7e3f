/*
 * Holds the drawing properties of a view's layer, the animations started on it and the root of its
 * sublayer tree. Property setters ask the owning view to redraw. Animations are handed to
 * Animation::begin, and only the returned id is kept here under the caller's key, so whether one
 * still runs is asked of Animation each time. Sublayer calls are passed on to a root node that is
 * made when first needed.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/ui/LayerNode.h"
#include "platform/ui/View.h"

namespace platform {

template <typename T>
void Layer::change(T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  owner_.setNeedsDisplay();
}

void Layer::setCornerRadius(double radius) { change(cornerRadius_, radius); }
void Layer::setBorderWidth(double width) { change(borderWidth_, width); }
void Layer::setBorderColor(const Color& color) { change(borderColor_, color); }
void Layer::setMasksToBounds(bool masks) { change(masksToBounds_, masks); }
void Layer::setShadowColor(std::optional<Color> color) { change(shadowColor_, std::move(color)); }
void Layer::setShadowOffset(Size offset) { change(shadowOffset_, offset); }
void Layer::setShadowOpacity(double opacity) { change(shadowOpacity_, opacity); }
void Layer::setShadowRadius(double radius) { change(shadowRadius_, radius); }
void Layer::setShadowPath(std::optional<Rect> path) { change(shadowPath_, std::move(path)); }

void Layer::addAnimation(const KeyframeAnimation& animation, const std::string& key) {
  removeAnimationForKey(key);
  AnimationRecord record;
  record.kind = AnimationKind::KeyFrame;
  record.duration = animation.duration;
  record.curve = animation.curve;
  record.view = owner_.sharedAs<View>();
  record.key = key;
  record.keyframes = animation;
  // The completion goes to begin as an argument, so the copy kept in the record carries none.
  record.keyframes.completion = nullptr;
  const double times = animation.repeatCount > 0 ? animation.repeatCount : 1;
  // The record keeps the duration of one pass while begin gets the total: 0.3 seconds repeated 3
  // times runs for 0.9. A repeat count of 0 or less counts as one pass.
  const uint64_t id = Animation::begin(std::move(record), animation.completion, std::max(0.0, animation.duration) * times);
  if (Animation::isRunning(id)) animations_[key] = id;
  // An animation that holds its last frame is matched by setting the view's transform to the last
  // value.
  if (!animation.removedOnCompletion && animation.fillsForwards && animation.keyPath == "transform" &&
      !animation.values.empty())
    owner_.setTransform(animation.values.back());
}

void Layer::addTransition(const Transition& transition, const std::string& key) {
  removeAnimationForKey(key);
  AnimationRecord record;
  record.kind = AnimationKind::Transition;
  record.duration = transition.duration;
  record.curve = transition.curve;
  record.view = owner_.sharedAs<View>();
  record.key = key;
  record.transitionType = transition.type;
  record.transitionSubtype = transition.subtype;
  const uint64_t id = Animation::begin(std::move(record), transition.completion, std::max(0.0, transition.duration));
  if (Animation::isRunning(id)) animations_[key] = id;
  owner_.setNeedsDisplay();
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  // Entries of animations that ended by themselves stay in the map until their key is reused or
  // removed, so each id is checked.
  for (const auto& [key, id] : animations_)
    if (Animation::isRunning(id)) keys.push_back(key);
  return keys;
}

bool Layer::hasAnimation(const std::string& key) const {
  auto it = animations_.find(key);
  return it != animations_.end() && Animation::isRunning(it->second);
}

void Layer::removeAnimationForKey(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  const uint64_t id = it->second;
  // Erased before the stop, because the completion runs inside it and may add a new animation
  // under the same key, which must not be erased with the old one.
  animations_.erase(it);
  Animation::stop(id);
}

void Layer::removeAllAnimations() {
  // The map is emptied before anything is stopped, so completions can add animations without
  // disturbing this loop, and what they add is kept.
  const auto running = std::move(animations_);
  animations_.clear();
  for (const auto& [key, id] : running) Animation::stop(id);
}

const std::vector<std::shared_ptr<LayerNode>>& Layer::sublayers() const {
  static const std::vector<std::shared_ptr<LayerNode>> none;
  return sublayerRoot_ ? sublayerRoot_->sublayers() : none;
}

LayerNode& Layer::sublayerRoot() {
  if (!sublayerRoot_) {
    sublayerRoot_ = LayerNode::make();
    // The host link is how a change anywhere in the sublayer tree reaches the view that draws it.
    sublayerRoot_->host_ = owner_.sharedAs<View>();
  }
  return *sublayerRoot_;
}

void Layer::addSublayer(const std::shared_ptr<LayerNode>& layer) { sublayerRoot().addSublayer(layer); }

void Layer::insertSublayer(const std::shared_ptr<LayerNode>& layer, size_t index) {
  sublayerRoot().insertSublayer(layer, index);
}

}  // namespace platform
