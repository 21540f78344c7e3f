/*
 * Keeps the view tree's geometry, order and layout marks in step. A new size resizes the subviews
 * by their masks and marks the view for layout. Marks climb to the topmost ancestor, and
 * layoutIfNeeded follows them down again, clearing them on the way. Points convert between views
 * by way of the topmost ancestor, one superview at a time, and hit testing uses the same single
 * step on its way down.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Splits a change of the superview's length among the flexible parts of a
// subview (leading margin, size, trailing margin) in proportion to their lengths,
// evenly when they are all zero.
void resizeAxis(double& origin, double& length, double superLength, double delta, bool flexLead, bool flexSize,
                bool flexTrail) {
  const double lead = origin;
  const double trail = superLength - origin - length;
  double parts[3] = {flexLead ? lead : 0, flexSize ? length : 0, flexTrail ? trail : 0};
  const int flexible = int{flexLead} + int{flexSize} + int{flexTrail};
  if (flexible == 0) return;
  double total = parts[0] + parts[1] + parts[2];
  // With no lengths to compare, each flexible part counts as 1, so two of them take half the
  // change each.
  if (total == 0) {
    for (double& p : parts) p = 1;
    if (!flexLead) parts[0] = 0;
    if (!flexSize) parts[1] = 0;
    if (!flexTrail) parts[2] = 0;
    total = flexible;
  }
  // Say the superview grows from 100 to 150 around a subview at 10 with length 60, leaving 30
  // behind it. With size and trailing margin flexible the total is 90, so the length gains 50 * 60
  // / 90 = 33.3, the origin stays, and the trailing margin takes the other 16.7.
  origin += delta * parts[0] / total;
  length += delta * parts[1] / total;
}

}  // namespace

View::View() = default;

View::~View() = default;

void View::init(const Rect& frame) { setFrame(frame); }

// Under a transform, frame_ gives only the centre. A 100 by 40 view centred at (50, 50) and turned
// a quarter reports (30, 0, 40, 100).
Rect View::frame() const {
  if (transform_.isIdentity()) return frame_;
  const Size s = bounds_.size;
  return transform_.applyToRect(Rect(-s.width / 2, -s.height / 2, s.width, s.height)).offsetBy(frame_.midX(), frame_.midY());
}

void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  Animation::noteChange(*this, "transform");
  transform_ = transform;
  setNeedsDisplay();
}

void View::setFrame(const Rect& requested) {
  Rect frame = requested;
  if (!transform_.isIdentity()) {
    // The requested size is dropped here, since it describes the upright rectangle and not the
    // bounds. Setting the turned view's own frame() back therefore changes nothing.
    const Size s = bounds_.size;
    frame = Rect(requested.midX() - s.width / 2, requested.midY() - s.height / 2, s.width, s.height);
  }
  if (frame == frame_) return;
  // Called before the new value is stored, as in the other setters here, so the old one can still
  // be read.
  Animation::noteChange(*this, "frame");
  const Size oldSize = bounds_.size;
  frame_ = frame;
  bounds_.size = frame.size;
  // A mere move leaves the view's content and its subviews' frames valid, so nothing is marked.
  if (oldSize != frame.size) {
    autoresizeSubviews(oldSize);
    setNeedsLayout();
    setNeedsDisplay();
  }
}

void View::setBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  Animation::noteChange(*this, "bounds");
  const Size oldSize = bounds_.size;
  // Read before frame_ changes, as center() comes from it. Shrinking a 100 by 40 view at (0, 0) to
  // 60 by 20 keeps the centre (50, 20) and puts the frame at (20, 10).
  const Point c = center();
  bounds_ = bounds;
  // Written directly, so an overridden setFrame does not run for a change of bounds.
  frame_ = Rect(c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width, bounds.size.height);
  if (oldSize != bounds.size) {
    autoresizeSubviews(oldSize);
    setNeedsLayout();
  }
  // Marked even when only the origin moved, because scrolling changes what shows without a new
  // layout.
  setNeedsDisplay();
}

void View::setCenter(Point c) {
  if (c == center()) return;
  Animation::noteChange(*this, "center");
  setFrame(Rect(c.x - frame_.size.width / 2, c.y - frame_.size.height / 2, frame_.size.width, frame_.size.height));
}

void View::autoresizeSubviews(Size oldSize) {
  if (!autoresizesSubviews_) return;
  const double dw = bounds_.size.width - oldSize.width;
  const double dh = bounds_.size.height - oldSize.height;
  // Walks a copy, because setFrame is virtual and an override may change the subview list.
  for (const auto& sub : std::vector(subviews_)) {
    const unsigned m = sub->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    // The untransformed rectangle; for a transformed subview setFrame then takes over only its
    // centre.
    Rect f = sub->frame_;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, dw, m & AutoresizingFlexibleLeftMargin,
               m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, dh, m & AutoresizingFlexibleTopMargin,
               m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin);
    sub->setFrame(f);
  }
}

// The bounds' origin is subtracted, so scrolled content moves the other way: y = 50 in a view at y
// = 100 scrolled by 30 lands at 50 + 100 - 30 = 120. Under a transform the point is first taken
// relative to the centre.
Point View::convertToSuperview(Point p) const {
  if (transform_.isIdentity()) return {p.x + frame_.origin.x - bounds_.origin.x, p.y + frame_.origin.y - bounds_.origin.y};
  const Point fromCentre{p.x - bounds_.origin.x - bounds_.size.width / 2, p.y - bounds_.origin.y - bounds_.size.height / 2};
  const Point turned = transform_.apply(fromCentre);
  return {turned.x + frame_.midX(), turned.y + frame_.midY()};
}

Point View::convertFromSuperview(Point p) const {
  if (transform_.isIdentity()) return {p.x - frame_.origin.x + bounds_.origin.x, p.y - frame_.origin.y + bounds_.origin.y};
  const Point back = transform_.inverted().apply(Point{p.x - frame_.midX(), p.y - frame_.midY()});
  return {back.x + bounds_.origin.x + bounds_.size.width / 2, back.y + bounds_.origin.y + bounds_.size.height / 2};
}

// The topmost view's own frame is never applied, since its coordinates are the root ones. A view
// without a superview returns the point unchanged.
Point View::toRoot(Point p) const {
  const View* v = this;
  for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock()) {
    p = v->convertToSuperview(p);
    v = parent.get();
  }
  return p;
}

Point View::fromRoot(Point p) const {
  // From the top down: each view below the topmost one takes the point from its superview.
  std::vector<const View*> chain;
  // Superview links are weak, so this holds the ancestors while chain points at them.
  std::vector<std::shared_ptr<View>> keep;
  const View* v = this;
  for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock()) {
    chain.push_back(v);
    keep.push_back(parent);
    v = parent.get();
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->convertFromSuperview(p);
  return p;
}

Point View::convertPointTo(Point p, const View* to) const {
  // Two views in separate trees are treated as if their roots shared one coordinate system.
  const Point root = toRoot(p);
  return to ? to->fromRoot(root) : root;
}

Point View::convertPointFrom(Point p, const View* from) const {
  const Point root = from ? from->toRoot(p) : p;
  return fromRoot(root);
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
  const Point o = convertPointTo(r.origin, to);
  const Point far = convertPointTo({r.origin.x + r.size.width, r.origin.y + r.size.height}, to);
  if (far.x - o.x == r.size.width && far.y - o.y == r.size.height) return Rect(o, r.size);  // only moved
  return boundingRectOfMappedCorners(r, [&](Point p) { return convertPointTo(p, to); });
}

std::shared_ptr<View> View::viewWithTag(int64_t tag) {
  if (tag_ == tag) return sharedView();
  for (const auto& sub : subviews_)
    if (auto found = sub->viewWithTag(tag)) return found;
  return nullptr;
}

std::shared_ptr<Window> View::window() const {
  // The walk starts at the view itself, so a window finds itself; a tree topped by another kind of
  // view gives null.
  std::shared_ptr<const Object> top = shared_from_this();
  for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock()) top = parent;
  return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<Object>(top));
}

// A view counts as its own descendant, and insertSubview relies on that to refuse adding a view to
// itself.
bool View::isDescendantOf(const View* view) const {
  if (!view) return false;
  if (view == this) return true;
  for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock())
    if (parent.get() == view) return true;
  return false;
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
  if (!view || isDescendantOf(view.get())) return;
  std::shared_ptr<View> keep = view;  // the old superview may hold the last reference
  // Reordering runs no move or add hooks. The index counts in the list after the removal: in A, B,
  // C, moving A to 1 gives B, A, C, and addSubview's 3 is cut to 2, giving B, C, A.
  if (view->superview_.lock().get() == this) {
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(std::min(index, subviews_.size())), view);
    markSubtreeNeedsLayout();  // a pass running over the list may have skipped a shifted subview
    setNeedsDisplay();
    return;
  }
  view->willMoveToSuperview(this);
  // Must come before the new link is set, as detachSubview clears superview_. Unlike
  // removeFromSuperview, this path does not itself make a focused view resign.
  if (auto old = view->superview_.lock()) old->detachSubview(*view);
  subviews_.insert(subviews_.begin() + static_cast<ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = sharedView();
  view->didMoveToSuperview();
  didAddSubview(*view);
  // Needs the new link in place, so that the mark climbs to the new ancestors.
  view->setNeedsLayout();
  setNeedsLayout();
  setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview_.lock().get() == this) insertSubview(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (view && view->superview_.lock().get() == this) insertSubview(view, 0);
}

// Callers must hold the subview, since erasing it may drop the last owner. The hook runs first,
// while the subview is still listed and linked; didMoveToSuperview is left to the caller.
void View::detachSubview(View& subview) {
  willRemoveSubview(subview);
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &subview; });
  if (it != subviews_.end()) subviews_.erase(it);
  subview.superview_.reset();
  setNeedsLayout();
  markSubtreeNeedsLayout();  // a pass running over the list may have skipped a shifted subview
  setNeedsDisplay();
}

void View::removeFromSuperview() {
  auto parent = superview_.lock();
  if (!parent) return;
  std::shared_ptr<View> keep = sharedView();  // the superview may hold the last reference
  // A focused view leaving the screen closes its keyboard.
  if (auto first = std::dynamic_pointer_cast<View>(firstResponder()); first && first->isDescendantOf(this))
    first->resignFirstResponder();
  willMoveToSuperview(nullptr);
  parent->detachSubview(*this);
  didMoveToSuperview();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  setNeedsDisplay();
}

void View::setAlpha(double alpha) {
  // Clamped before the comparison, so setting 1.5 on an opaque view counts as no change.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  Animation::noteChange(*this, "alpha");
  alpha_ = alpha;
  setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<Color> color) {
  if (color == backgroundColor_) return;
  Animation::noteChange(*this, "backgroundColor");
  backgroundColor_ = std::move(color);
  setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
  if (mode == contentMode_) return;
  contentMode_ = mode;
  setNeedsDisplay();
}

void View::setNeedsLayout() {
  // Only this view gets the full mark. Ancestors get the subtree mark, so a pass walks through
  // them without running their layoutSubviews.
  needsLayout_ = true;
  if (auto parent = superview_.lock()) parent->markSubtreeNeedsLayout();
}

void View::markSubtreeNeedsLayout() {
  if (subtreeNeedsLayout_) return;  // then its ancestors carry it too
  subtreeNeedsLayout_ = true;
  for (auto parent = superview_.lock(); parent && !parent->subtreeNeedsLayout_; parent = parent->superview_.lock())
    parent->subtreeNeedsLayout_ = true;
}

void View::layoutIfNeeded() {
  if (!needsLayout_ && !subtreeNeedsLayout_) return;
  // Cleared before the work: a mark made while it runs reaches this view again.
  bool below = subtreeNeedsLayout_;
  subtreeNeedsLayout_ = false;
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
    // layoutSubviews usually resizes subviews, which marks this view's subtree again. Those marks
    // are taken into this pass; otherwise the loop could be skipped and they would wait.
    below = below || subtreeNeedsLayout_;
    subtreeNeedsLayout_ = false;
  }
  if (!below) return;
  // By index, so layout code may add or remove subviews; each one is held while it runs.
  // A mark made on a subview already passed waits for the next pass.
  for (size_t i = 0; i < subviews_.size(); ++i) {
    const View& sub = *subviews_[i];
    if (!sub.needsLayout_ && !sub.subtreeNeedsLayout_) continue;
    std::shared_ptr<View> keep = subviews_[i];
    keep->layoutIfNeeded();
  }
}

void View::drawRect(Context& context, const Rect& rect) const {
  (void)context;
  (void)rect;
}

Size View::sizeThatFits(Size size) const {
  (void)size;
  return bounds_.size;
}

void View::sizeToFit() {
  const Size fit = sizeThatFits(bounds_.size);
  setFrame(Rect(frame_.origin, fit));
}

bool View::pointInside(Point point) const { return bounds_.contains(point); }

std::shared_ptr<View> View::hitTest(Point point) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  // A point outside the bounds ends the search, so a subview sticking out cannot be hit there,
  // even when it is drawn.
  if (!pointInside(point)) return nullptr;
  // Subviews are stored back to front, so the reverse walk asks the topmost first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (auto hit = (*it)->hitTest((*it)->convertFromSuperview(point))) return hit;
  }
  return sharedView();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // Done before view_ is set below, because removal clears that link. Adding a recogniser twice to
  // one view keeps a single entry.
  if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end())
    recognizers_.push_back(recognizer);
  recognizer->view_ = std::static_pointer_cast<View>(sharedView());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) return;
  recognizers_.erase(it);
  recognizer->view_.reset();
}

std::shared_ptr<Responder> View::nextResponder() const {
  if (auto controller = controller_.lock()) return controller;
  return superview_.lock();
}

void View::setAttachedValue(std::string key, Value value) { attached_.set(std::move(key), std::move(value)); }

// Touches go up unaltered: they hold window coordinates, so whichever superview takes them can
// convert them itself. At the top of the tree they are dropped.
void View::touchesBegan(const Touches& touches) {
  if (auto up = superview()) up->touchesBegan(touches);
}

void View::touchesMoved(const Touches& touches) {
  if (auto up = superview()) up->touchesMoved(touches);
}

void View::touchesEnded(const Touches& touches) {
  if (auto up = superview()) up->touchesEnded(touches);
}

void View::touchesCancelled(const Touches& touches) {
  if (auto up = superview()) up->touchesCancelled(touches);
}

}  // namespace platform
