#pragma once
// View: a node of the retained view tree. The frame is in the superview's
// coordinates; the bounds are the view's own (their origin is the scroll offset).
// Subviews are ordered back to front and owned by their superview; the superview
// is a weak reference. Views are made by View::create<T>(frame), which constructs
// and then calls the virtual init(frame), so an overridden setFrame runs on a
// fully built object. Subclasses name themselves with QMX_VIEW.
//
// A transform turns and scales the view about its centre: frame() is then the upright
// rectangle around the transformed bounds, while hit testing, coordinate conversion and
// drawing follow the transformed view exactly.
//
// Main thread only, as all view work.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"

// Declares a View subclass: its class name for invocation by method name, and
// access for View::create to its protected constructors.
#define QMX_VIEW(Name, Base) \
  QMX_OBJECT(Name, Base)     \
  friend class ::platform::View;

namespace platform {

class Context;
class GestureRecognizer;
class ViewController;
class Window;

// The platform's autoresizing bits: which margins and sizes follow the superview.
enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

// The platform's numbering of how content fills a view.
enum class ContentMode {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

class View : public Responder {
 public:
  QMX_OBJECT(View, Responder)

  template <class T = View, class... Args>
  static std::shared_ptr<T> create(const Rect& frame = {}, Args&&... args) {
    std::shared_ptr<T> view(new T(std::forward<Args>(args)...));
    static_cast<View&>(*view).init(frame);
    return view;
  }

  ~View() override;

  // ---- geometry ----
  // Under a transform other than the identity: the upright rectangle around the
  // transformed view.
  Rect frame() const;
  // Under a transform other than the identity only the centre follows the frame; the
  // bounds keep their size.
  virtual void setFrame(const Rect& frame);
  const Rect& bounds() const { return bounds_; }
  // Keeps the centre; a new size lays the subviews out again.
  void setBounds(const Rect& bounds);
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  void setCenter(Point center);
  // About the centre; the identity by default.
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);
  // A point of this view in `to`'s coordinates; nullptr means the coordinates of
  // the topmost ancestor (the window).
  Point convertPointTo(Point p, const View* to) const;
  Point convertPointFrom(Point p, const View* from) const;
  Rect convertRectTo(const Rect& r, const View* to) const;
  // A point of the view's own coordinates in its superview's, and back.
  Point convertToSuperview(Point p) const;
  Point convertFromSuperview(Point p) const;

  // ---- tree ----
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  // This view when its tag matches, else the first match depth first through the subviews.
  std::shared_ptr<View> viewWithTag(int64_t tag);
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // The window at the top of the tree, if the top is one.
  std::shared_ptr<Window> window() const;
  // Adds on top; a view that is already a subview moves to the top. Adding the view
  // itself or one of its ancestors is refused (it would make a cycle).
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendantOf(const View* view) const;

  // ---- appearance ----
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  // Kept within 0..1.
  void setAlpha(double alpha);
  // Nothing: no background is drawn.
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  bool clipsToBounds() const { return layer_.masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

  // ---- layout and drawing ----
  // Marks the view and tells its ancestors that something below them waits for layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view when marked, then its marked subviews, top down; sub-trees with
  // nothing marked are not walked, so a pass costs what changed, not the whole tree.
  void layoutIfNeeded();
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  // Called by the renderer once the view has been drawn.
  void clearNeedsDisplay() { needsDisplay_ = false; }
  // The view's own content, in its coordinates, clipped to its bounds; it only
  // reads state. The background, border and subviews are drawn by the renderer.
  virtual void drawRect(Context& context, const Rect& rect) const;
  // Whether the view draws over its subviews now (a pressed look over a button's picture),
  // and what, in its coordinates, clipped to its bounds; nothing by default. Both only
  // read state.
  virtual bool drawsOverSubviews() const { return false; }
  virtual void drawOverSubviews(Context& context, const Rect& rect) const {
    (void)context;
    (void)rect;
  }
  // The size the view would like within `size`; by default its current size.
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // ---- touches ----
  // The deepest visible, interactive view under the point (in this view's
  // coordinates), topmost subview first; nothing when the point misses. Hidden
  // views, views with alpha below 0.01 and non-interactive views let touches pass.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const;

  // ---- gesture recognisers ----
  // The view keeps its recognisers; a recogniser belongs to one view at a time.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // ---- responder chain ----
  // The view controller whose view this is, else the superview.
  std::shared_ptr<Responder> nextResponder() const override;
  // The view controller whose view this is (set by the controller), or nothing.
  std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }

  // ---- attached values ----
  // Values any code may attach to a view under its own keys; a missing key reads null.
  const Value& attachedValue(std::string_view key) const { return attached_[key]; }
  void setAttachedValue(std::string key, Value value);

  // Touch hooks, called by the window for the view a touch began in. Public so a
  // view may pass touches on to another. A view that does not take a touch (these
  // defaults) passes it to its superview, so a plain label or picture over a view that
  // tracks touches does not swallow them.
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);

 protected:
  View();
  // Runs once after construction; overrides call the base first.
  virtual void init(const Rect& frame);

  virtual void layoutSubviews() {}
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didAddSubview(View& subview) { (void)subview; }
  virtual void willRemoveSubview(View& subview) { (void)subview; }

  std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

 private:
  friend class ViewController;

  void detachSubview(View& subview);
  void autoresizeSubviews(Size oldSize);
  void markSubtreeNeedsLayout();
  Point toRoot(Point p) const;
  Point fromRoot(Point p) const;

  Rect frame_;  // untransformed: the centre and the bounds' size
  Rect bounds_;
  AffineTransform transform_;
  int64_t tag_ = 0;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  // Beside each other: the layout and drawing passes read just these of a subview that has
  // nothing to do (thousands of hidden rows in a long list).
  bool hidden_ = false;
  bool needsLayout_ = true;
  // Some descendant is marked for layout. Kept so that every ancestor of a marked view
  // carries it; only layoutIfNeeded clears it, top down.
  bool subtreeNeedsLayout_ = false;
  double alpha_ = 1;
  std::optional<Color> backgroundColor_;
  Layer layer_{*this};
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  bool userInteractionEnabled_ = true;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsDisplay_ = true;
  Dictionary attached_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<ViewController> controller_;
};

}  // namespace platform
