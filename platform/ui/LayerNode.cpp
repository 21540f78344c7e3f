/*
 * Implements a tree of layers that keep model values, animate some of them and draw themselves.
 * Setters store the model value and call changed, which climbs to the root and asks its host view
 * to redraw; the view's drawing then comes down through render, which takes the position from the
 * running animations. Parents own their sublayers and children point back weakly, so nodes must be
 * held by shared pointers. Each animation sits under a key with a timer, and its end, replacement
 * and removal all go through finishAnimation, which tells the delegate.
 */
#include "platform/ui/LayerNode.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/core/Timer.h"
#include "platform/ui/Context.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Ids start at 1, so the 0 of a BasicAnimation that was never added matches no running one.
uint64_t nextAnimationId() {
  static uint64_t next = 1;
  return next++;
}

}  // namespace

LayerNode::~LayerNode() {
  // Nobody is left to be told; the timers must not outlive the layer.
  for (auto& [key, running] : animations_)
    if (running.timer) running.timer->invalidate();
}

// While presented_ is false the layer has no presented values and setPosition moves it without a
// glide. A layer made inside a transaction is therefore noted there and not marked at once, so its
// initial setup does not animate.
void LayerNode::made() {
  if (Transaction::isOpen())
    Transaction::notePendingLayer(shared_from_this());
  else
    presented_ = true;
}

// Only this node is marked; the ancestors are walked just to find the host. In a tree without a
// host view the mark is all that happens.
void LayerNode::changed() {
  needsDisplay_ = true;
  // Up to the root, whose view draws the tree.
  const LayerNode* node = this;
  while (auto parent = node->superlayer_.lock()) node = parent.get();
  if (auto view = node->host_.lock()) view->setNeedsDisplay();
}

void LayerNode::setNeedsDisplay() { changed(); }

void LayerNode::setBounds(const Rect& bounds) {
  if (bounds_ == bounds) return;
  bounds_ = bounds;
  changed();
}

void LayerNode::setPosition(Point position) {
  if (position_ == position) return;
  // A layer on show glides to its new place over the transaction's duration, unless the
  // code switched implicit animations off.
  const bool glide = presented_ && !superlayer_.expired() && !Transaction::disableActions() &&
                     Transaction::animationDuration() > 0;
  // Read before the model is overwritten, since presentedValue falls back on it. A layer gliding
  // from 0 to 100 that shows at 60 when sent to 200 starts its new glide at 60.
  const Point from{presentedValue("position.x").value_or(position_.x),
                   presentedValue("position.y").value_or(position_.y)};
  position_ = position;
  changed();
  if (!glide) return;
  for (const auto& [key, start, end] : {std::tuple{"position.x", from.x, position.x},
                                        std::tuple{"position.y", from.y, position.y}}) {
    BasicAnimation animation;
    animation.keyPath = key;
    animation.fromValue = start;
    animation.toValue = end;
    // The key path doubles as the key because presentedValue looks animations up by key. It also
    // means a new glide replaces the one still running on that axis.
    addAnimation(animation, key);
  }
}

Point LayerNode::presentedPosition() const {
  if (animations_.empty()) return position_;
  return {presentedValue("position.x").value_or(position_.x), presentedValue("position.y").value_or(position_.y)};
}

void LayerNode::setAnchorPoint(Point anchor) {
  if (anchorPoint_ == anchor) return;
  anchorPoint_ = anchor;
  changed();
}

// Computed from the model, not from what a glide shows. Position (50, 40) with anchor (0.5, 0.5)
// and size 20 by 10 gives the origin (40, 35).
Rect LayerNode::frame() const {
  const double w = bounds_.size.width, h = bounds_.size.height;
  return {position_.x - anchorPoint_.x * w, position_.y - anchorPoint_.y * h, w, h};
}

// The inverse of frame: the bounds keep their origin and take the new size at once, while the
// position goes through setPosition and may glide.
void LayerNode::setFrame(const Rect& frame) {
  const Rect f = frame.standardized();
  setBounds(Rect(bounds_.origin.x, bounds_.origin.y, f.width(), f.height()));
  setPosition({f.minX() + anchorPoint_.x * f.width(), f.minY() + anchorPoint_.y * f.height()});
}

void LayerNode::setZPosition(double z) {
  if (zPosition_ == z) return;
  zPosition_ = z;
  changed();
}

void LayerNode::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  changed();
}

void LayerNode::setBackgroundColor(std::optional<Color> color) {
  if (backgroundColor_ == color) return;
  backgroundColor_ = std::move(color);
  changed();
}

void LayerNode::setCornerRadius(double radius) {
  if (cornerRadius_ == radius) return;
  cornerRadius_ = radius;
  changed();
}

void LayerNode::setBorderWidth(double width) {
  if (borderWidth_ == width) return;
  borderWidth_ = width;
  changed();
}

void LayerNode::setBorderColor(const Color& color) {
  if (borderColor_ == color) return;
  borderColor_ = color;
  changed();
}

void LayerNode::setShadowColor(std::optional<Color> color) {
  if (shadowColor_ == color) return;
  shadowColor_ = std::move(color);
  changed();
}

void LayerNode::setShadowOffset(Size offset) {
  if (shadowOffset_ == offset) return;
  shadowOffset_ = offset;
  changed();
}

void LayerNode::setShadowOpacity(double opacity) {
  if (shadowOpacity_ == opacity) return;
  shadowOpacity_ = opacity;
  changed();
}

void LayerNode::setShadowRadius(double radius) {
  if (shadowRadius_ == radius) return;
  shadowRadius_ = radius;
  changed();
}

// ---- tree ----

void LayerNode::addSublayer(const std::shared_ptr<LayerNode>& layer) {
  insertSublayer(layer, sublayers_.size());
}

// Adds the layer or moves it here from its present parent. A null layer, this node itself or one
// of its ancestors is refused, as a cycle would make the walks up and down the tree endless. An
// index past the end is cut to the end. A move does not stop the layer's animations, unlike
// removeFromSuperlayer.
void LayerNode::insertSublayer(const std::shared_ptr<LayerNode>& layer, size_t index) {
  if (!layer) return;
  for (const LayerNode* up = this; up; up = up->superlayer_.lock().get())
    if (up == layer.get()) return;
  auto keep = layer;  // the list may hold the only reference while it moves
  if (auto old = layer->superlayer_.lock()) {
    if (old.get() == this) {
      auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
      const auto at = static_cast<size_t>(it - sublayers_.begin());
      sublayers_.erase(it);
      // Moving A to index 2 in A, B, C: once A is erased the index becomes 1, which gives B, A, C,
      // with A still in front of what was at index 2.
      if (index > at) --index;  // counted with the layer still in place
    } else {
      old->detach(*layer);
      old->changed();
    }
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = weak_from_this();
  changed();
}

// Only unlinks; the caller reports the change on the parent. The caller must also hold a reference
// to the child, because erasing it from the list may drop the last other one before superlayer_ is
// reset.
void LayerNode::detach(LayerNode& child) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == &child; });
  if (it != sublayers_.end()) sublayers_.erase(it);
  child.superlayer_.reset();
}

void LayerNode::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  if (!parent) return;
  auto keep = shared_from_this();
  parent->detach(*this);
  // Called on the parent because this node is already unlinked and its own changed would no longer
  // reach the host view.
  parent->changed();
  stopAnimationsBelow();
}

void LayerNode::stopAnimationsBelow() {
  removeAllAnimations();
  // A copy, since stopping animations calls delegates, which may add or remove sublayers during
  // the loop.
  const auto children = sublayers_;
  for (const auto& child : children) child->stopAnimationsBelow();
}

// ---- drawing ----

void LayerNode::drawInContext(Context& context) const { (void)context; }

// Draws back to front: background, own content, sublayers, then the border over them all. The two
// translations put the bounds' origin at the frame's corner, so content and sublayers are placed
// in bounds coordinates. A hidden layer hides its whole subtree.
void LayerNode::render(Context& context) const {
  if (hidden_) return;
  const Point at = presentedPosition();
  const Rect f(at.x - anchorPoint_.x * bounds_.width(), at.y - anchorPoint_.y * bounds_.height(), bounds_.width(),
               bounds_.height());
  context.save();
  context.translate(f.origin.x, f.origin.y);
  context.translate(-bounds_.origin.x, -bounds_.origin.y);
  if (backgroundColor_ && !bounds_.isEmpty()) context.fillRect(bounds_, *backgroundColor_, cornerRadius_);
  drawInContext(context);
  renderSublayers(context);
  // Inset by half the width so that a stroke centred on its path stays inside the bounds: a border
  // of 2 with corner radius 8 is stroked 1 inside with radius 7.
  if (borderWidth_ > 0 && !bounds_.isEmpty())
    context.strokeRect(bounds_.insetBy(borderWidth_ / 2, borderWidth_ / 2), borderColor_, borderWidth_,
                       std::max(0.0, cornerRadius_ - borderWidth_ / 2));
  context.restore();
  const_cast<LayerNode*>(this)->needsDisplay_ = false;
}

void LayerNode::renderSublayers(Context& context, ZRange range) const {
  std::vector<std::shared_ptr<LayerNode>> order;
  for (const auto& l : sublayers_) {
    const bool below = l->zPosition_ < 0;
    if (range == ZRange::All || (range == ZRange::BelowZero) == below) order.push_back(l);
  }
  // The sort is stable so that layers of equal z keep their list order: A at 0, B at -1 and C at 0
  // draw as B, A, C.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a->zPosition_ < b->zPosition_; });
  for (const auto& l : order) l->render(context);
}

// ---- numeric keys and animations ----

std::optional<double> LayerNode::numericValue(std::string_view key) const {
  if (key == "zPosition") return zPosition_;
  if (key == "position.x") return position_.x;
  if (key == "position.y") return position_.y;
  return std::nullopt;
}

bool LayerNode::setNumericValue(std::string_view key, double value) {
  if (key == "zPosition") setZPosition(value);
  else if (key == "position.x" || key == "position.y") {
    // The model value of an animation's key: set as it is, with no glide of its own.
    (key == "position.x" ? position_.x : position_.y) = value;
    changed();
  } else {
    return false;
  }
  return true;
}

// Nothing for a layer not yet presented or an unknown key, the model value when no animation has
// that key, else a point between from and to. With a linear curve from 0 to 100 over 0.25 seconds,
// 0.125 seconds in gives 50.
std::optional<double> LayerNode::presentedValue(std::string_view key) const {
  if (!presented_) return std::nullopt;
  const std::optional<double> model = numericValue(key);
  if (!model) return std::nullopt;
  auto it = animations_.find(std::string(key));
  if (it == animations_.end()) return model;
  const Running& r = it->second;
  const double from = r.animation.fromValue.value_or(*model);
  const double to = r.animation.toValue.value_or(*model);
  const double gone = Clock::toSeconds(Clock::shared().now() - r.animation.beginTime);
  const double t = r.duration > 0 ? std::clamp(gone / r.duration, 0.0, 1.0) : 1.0;
  return from + (to - from) * r.animation.timingFunction.valueAt(t);
}

BasicAnimation LayerNode::addAnimation(BasicAnimation animation, const std::string& key) {
  // Read before the old animation is taken off, so a replacement starts from what is on show. The
  // missing end value is read after it, so it includes a model value set by the old one's
  // delegate.
  if (!animation.fromValue) animation.fromValue = presentedValue(animation.keyPath);
  removeAnimationForKey(key);
  if (!animation.toValue) animation.toValue = numericValue(animation.keyPath);
  animation.id = nextAnimationId();
  animation.beginTime = Clock::shared().now();
  double duration = animation.duration.value_or(Transaction::animationDuration());
  if (!std::isfinite(duration) || duration < 0) duration = 0;

  Running running;
  running.animation = animation;
  running.duration = duration;
  std::weak_ptr<LayerNode> weak = weak_from_this();
  const uint64_t id = animation.id;
  // The weak pointer keeps the timer from prolonging the layer's life, and the id lets
  // finishAnimation recognise a call meant for an animation since replaced.
  running.timer = Timer::performAfter(duration, [weak, key, id] {
    if (auto self = weak.lock()) self->finishAnimation(key, id, true);
  });
  animations_[key] = std::move(running);
  changed();
  // Told once the animation is stored, so the delegate can already look it up or remove it.
  if (auto delegate = animation.delegate.lock()) delegate->animationDidStart(animation);
  return animation;
}

void LayerNode::finishAnimation(const std::string& key, uint64_t id, bool finished) {
  auto it = animations_.find(key);
  // If animation 4 was replaced by 5 under the same key, a late call for 4 stops here and leaves 5
  // running.
  if (it == animations_.end() || it->second.animation.id != id) return;
  Running done = std::move(it->second);
  // Taken out of the map before the delegate is told, so the delegate may add another animation
  // under this key.
  animations_.erase(it);
  if (done.timer) done.timer->invalidate();
  changed();
  if (auto delegate = done.animation.delegate.lock()) delegate->animationDidStop(done.animation, finished);
}

std::optional<BasicAnimation> LayerNode::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  if (it == animations_.end()) return std::nullopt;
  return it->second.animation;
}

std::vector<std::string> LayerNode::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, running] : animations_) keys.push_back(key);
  return keys;
}

void LayerNode::removeAnimationForKey(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  finishAnimation(key, it->second.animation.id, false);
}

void LayerNode::removeAllAnimations() {
  // Keys and ids are noted first because finishAnimation erases from the map. An animation a
  // delegate adds meanwhile has a new id and stays.
  std::vector<std::pair<std::string, uint64_t>> running;
  for (const auto& [key, r] : animations_) running.emplace_back(key, r.animation.id);
  for (const auto& [key, id] : running) finishAnimation(key, id, false);
}

}  // namespace platform
