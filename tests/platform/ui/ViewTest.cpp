/*
 * Checks the behaviour that views build on: creation, the tree of subviews, tag lookup, hit
 * testing, resizing with the parent, layout passes, redraw marks and point conversion. Small trees
 * are built by hand, changed, and compared with results that can be worked out from their frames.
 * A probe view counts the calls it receives, so the layout tests can tell a view that was laid out
 * from one that was only passed on the way to another.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Window.h"

namespace platform {
namespace {

// Records what its overrides saw; the members exist before init runs setFrame.
class ProbeView : public View {
 public:
  QMX_VIEW(ProbeView, View)

  std::vector<Rect> framesSeen;
  int layouts = 0;
  int added = 0;
  // Lets a test change the tree or mark views in the middle of a layout pass.
  std::function<void()> onLayout;

  // Notes the frame and then hands it on; without the call to the base class the view would keep
  // its old frame.
  void setFrame(const Rect& frame) override {
    framesSeen.push_back(frame);
    View::setFrame(frame);
  }

 protected:
  ProbeView() = default;
  void layoutSubviews() override {
    ++layouts;
    if (onLayout) onLayout();
  }
  void didAddSubview(View&) override { ++added; }
};

std::shared_ptr<View> tagged(int64_t tag, Rect frame = {}) {
  auto v = View::create(frame);
  v->setTag(tag);
  return v;
}

TEST(ViewTest, CreateRunsTheOverriddenSetFrameOnABuiltObject) {
  // In C++ a virtual call made from the base constructor would not reach the probe's override. One
  // recorded frame shows that creation sets the frame after the object is complete.
  auto v = View::create<ProbeView>(Rect(1, 2, 30, 40));
  EXPECT_EQ(v->framesSeen, (std::vector<Rect>{Rect(1, 2, 30, 40)}));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 30, 40));
  EXPECT_EQ(v->className(), "ProbeView");
  EXPECT_TRUE(v->isKindOf("View"));
}

TEST(ViewTest, ViewWithTagLooksAtItselfFirstThenDepthFirst) {
  auto root = tagged(0);
  auto a = tagged(1);
  auto a1 = tagged(2);
  auto b = tagged(2);
  root->addSubview(a);
  a->addSubview(a1);
  root->addSubview(b);
  // Two views carry tag 2. The one nested under the first child wins over the second child,
  // although it lies deeper.
  EXPECT_EQ(root->viewWithTag(2), a1) << "the first branch is searched through before the next sibling";
  EXPECT_EQ(root->viewWithTag(1), a);
  EXPECT_EQ(root->viewWithTag(0), root);
  EXPECT_EQ(root->viewWithTag(7), nullptr);
  root->setTag(2);
  EXPECT_EQ(root->viewWithTag(2), root);
}

TEST(ViewTest, AddingAnExistingSubviewMovesItToTheTop) {
  auto parent = View::create<ProbeView>();
  auto a = tagged(1), b = tagged(2), c = tagged(3);
  parent->addSubview(a);
  parent->addSubview(b);
  parent->addSubview(c);
  parent->addSubview(a);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{b, c, a}));
  EXPECT_EQ(parent->added, 3) << "a move is not a new addition";
  EXPECT_EQ(a->superview(), parent);

  // The order is now a, b, c, so the insert at 0 below moves c from the end to the front and gives
  // c, a, b.
  parent->sendSubviewToBack(a);
  EXPECT_EQ(parent->subviews().front(), a);
  parent->insertSubview(c, 0);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));

  auto other = View::create();
  // Adding to a new parent also takes the view out of the old one, so no separate removal is
  // needed first.
  other->addSubview(b);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a})) << "a view has one superview";
  EXPECT_EQ(b->superview(), other);
  b->removeFromSuperview();
  EXPECT_TRUE(other->subviews().empty());
  EXPECT_EQ(b->superview(), nullptr);
}

TEST(ViewTest, CyclesAreRefused) {
  auto parent = View::create();
  auto child = View::create();
  parent->addSubview(child);
  // A parent owns its subviews through shared pointers, so a loop would keep itself alive and a
  // walk down the tree would not end. The call is ignored and the existing link stays.
  child->addSubview(parent);
  parent->addSubview(parent);
  EXPECT_EQ(parent->superview(), nullptr);
  EXPECT_TRUE(child->subviews().empty());
}

TEST(ViewTest, ASubviewDoesNotKeepItsSuperviewAlive) {
  auto child = View::create();
  {
    auto parent = View::create();
    parent->addSubview(child);
  }
  // The link upwards does not own the parent, and it reads as null once the parent is gone.
  // Removing the orphan afterwards must do nothing.
  EXPECT_EQ(child->superview(), nullptr);
  child->removeFromSuperview();
}

TEST(ViewTest, HitTestingFindsTheTopmostInteractiveView) {
  auto root = View::create(Rect(0, 0, 100, 100));
  auto back = tagged(1, Rect(0, 0, 100, 100));
  auto hidden = tagged(2, Rect(0, 0, 50, 50));
  hidden->setHidden(true);
  // This alpha and the 0.01 further down sit on either side of the limit: 0.01 itself still takes
  // touches.
  auto faint = tagged(3, Rect(50, 0, 50, 50));
  faint->setAlpha(0.005);
  auto inert = tagged(4, Rect(0, 50, 50, 50));
  inert->setUserInteractionEnabled(false);
  auto inertChild = tagged(5, Rect(0, 0, 20, 20));
  inert->addSubview(inertChild);
  auto lower = tagged(6, Rect(50, 50, 40, 40));
  auto upper = tagged(7, Rect(70, 70, 30, 30));
  auto justVisible = tagged(8, Rect(90, 0, 10, 10));
  justVisible->setAlpha(0.01);
  auto overhang = tagged(9, Rect(30, 30, 40, 40));
  // Added from bottom to top, so where two views overlap the later one in this list is hit. (75,
  // 75) lies in both "lower" and "upper" and finds the latter.
  for (auto& v : {back, hidden, faint, inert, lower, upper, justVisible}) root->addSubview(v);
  hidden->addSubview(overhang);

  struct Case {
    const char* why;
    Point p;
    int64_t tag;  // -1: nothing
  };
  const Case cases[] = {
      {"a hidden view lets the touch pass", {10, 10}, 1},
      {"alpha 0.005 lets the touch pass", {60, 10}, 1},
      {"alpha 0.01 takes the touch", {95, 5}, 8},
      {"a non-interactive view and its subviews let it pass", {10, 60}, 1},
      {"the later sibling is on top", {75, 75}, 7},
      {"the lower sibling where the upper is not", {55, 55}, 6},
      {"outside the root nothing", {150, 10}, -1},
      {"on the right edge nothing", {100, 50}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Edges are half open: x = 100 is already outside a root that is 100 wide, so the point on its
    // right edge finds nothing.
    auto hit = root->hitTest(c.p);
    if (c.tag < 0) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->tag(), c.tag);
    }
  }

  // The overhang spans 30 to 70 but its parent only 0 to 50. (45, 45) is in both; (60, 40) is
  // outside the parent, so the subview is never asked.
  hidden->setHidden(false);
  EXPECT_EQ(root->hitTest({45, 45})->tag(), 9) << "inside the subview and its parent";
  EXPECT_EQ(root->hitTest({60, 40})->tag(), 1) << "outside the parent the overhang is not hit";
}

TEST(ViewTest, AutoresizingFollowsTheSuperviewsSize) {
  struct Case {
    const char* why;
    unsigned mask;
    Rect after;
  };
  const Case cases[] = {
      {"fixed", AutoresizingNone, Rect(10, 10, 80, 20)},
      {"flexible width", AutoresizingFlexibleWidth, Rect(10, 10, 180, 20)},
      {"flexible left margin", AutoresizingFlexibleLeftMargin, Rect(110, 10, 80, 20)},
      {"both margins keep it centred", AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin,
       Rect(60, 10, 80, 20)},
      {"flexible height and bottom margin share by length",
       AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin, Rect(10, 10, 80, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto parent = View::create(Rect(0, 0, 100, 100));
    auto child = View::create(Rect(10, 10, 80, 20));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The parent grows by 100 across and 90 down. Two flexible margins of 10 take 50 each, moving
    // the child from 10 to 60. A height of 20 and a bottom margin of 70 share the 90 as 20 to 70,
    // so the height becomes 40.
    parent->setFrame(Rect(0, 0, 200, 190));
    EXPECT_EQ(child->frame(), c.after) << child->frame().description();
  }
}

TEST(ViewTest, LayoutRunsOnceWhenMarkedAndTopDown) {
  auto parent = View::create<ProbeView>(Rect(0, 0, 10, 10));
  auto child = View::create<ProbeView>(Rect(0, 0, 5, 5));
  parent->addSubview(child);
  // New views start out marked, so the first pass lays out both.
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1);
  EXPECT_EQ(child->layouts, 1);
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1) << "nothing marked, nothing laid out";
  parent->setFrame(Rect(0, 0, 10, 10));
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1) << "an unchanged frame marks nothing";
  // Only the parent's frame changes. The child keeps its own and is not laid out again.
  parent->setFrame(Rect(0, 0, 20, 10));
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 2);
  EXPECT_EQ(child->layouts, 1);
}

TEST(ViewTest, LayoutFindsEveryMarkBelowTheViewItRunsOn) {
  // root > a > a1, root > b > b1 > b2
  auto root = View::create<ProbeView>(Rect(0, 0, 10, 10));
  auto a = View::create<ProbeView>();
  auto a1 = View::create<ProbeView>();
  auto b = View::create<ProbeView>();
  auto b1 = View::create<ProbeView>();
  auto b2 = View::create<ProbeView>();
  root->addSubview(a);
  a->addSubview(a1);
  root->addSubview(b);
  b->addSubview(b1);
  b1->addSubview(b2);
  root->layoutIfNeeded();
  for (const auto& v : {root, a, a1, b, b1, b2}) ASSERT_EQ(v->layouts, 1);

  // The pass must go down through b and b1 to reach this mark, without laying those two out again.
  b2->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(b2->layouts, 2) << "a mark three levels down is reached";
  for (const auto& v : {root, a, a1, b, b1}) EXPECT_EQ(v->layouts, 1);

  // A mark made by a later sibling's layout waits for the next pass, and is not lost.
  b->onLayout = [&] { a1->setNeedsLayout(); };
  // The pass visits a and its subviews before b, so the mark b sets on a1 comes too late for this
  // pass. It has to survive until the next one.
  b->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(b->layouts, 2);
  EXPECT_EQ(a1->layouts, 1);
  // Cleared so that a later layout of b cannot mark a1 again and upset the counts.
  b->onLayout = nullptr;
  root->layoutIfNeeded();
  EXPECT_EQ(a1->layouts, 2);

  // A branch marked while away from the tree is laid out once it is back.
  b->removeFromSuperview();
  // While b is detached, this mark cannot reach the root. Adding b back has to make the tree aware
  // of it.
  b2->setNeedsLayout();
  a->addSubview(b);
  root->layoutIfNeeded();
  EXPECT_EQ(b2->layouts, 3);

  // A layout that removes an earlier sibling shifts the next one; its mark is not lost.
  auto c = View::create<ProbeView>();
  auto d = View::create<ProbeView>();
  root->addSubview(c);
  root->addSubview(d);
  root->layoutIfNeeded();
  // The root holds a, c, d here. Removing a while c is laid out moves d from index 2 to 1, so a
  // walk by index would step past it.
  c->onLayout = [&] { a->removeFromSuperview(); };
  c->setNeedsLayout();
  d->setNeedsLayout();
  root->layoutIfNeeded();
  // The mark on d may be served in either pass; the counts require only that it is served once.
  root->layoutIfNeeded();
  EXPECT_EQ(c->layouts, 2);
  EXPECT_EQ(d->layouts, 2);
}

TEST(ViewTest, SettersInvalidateOnlyOnChange) {
  auto v = View::create(Rect(0, 0, 10, 10));
  // The mark is cleared first, because the check below is only meaningful from an unmarked start.
  // The values set next are the ones the view already has.
  v->clearNeedsDisplay();
  v->setAlpha(1);
  v->setHidden(false);
  v->setBackgroundColor(std::nullopt);
  v->layer().setCornerRadius(0);
  EXPECT_FALSE(v->needsDisplay());
  v->layer().setBorderWidth(1);
  EXPECT_TRUE(v->needsDisplay());
  v->setAlpha(3);
  EXPECT_EQ(v->alpha(), 1) << "alpha is kept within 0..1";
}

TEST(ViewTest, ConvertsPointsThroughFramesAndBounds) {
  auto root = View::create(Rect(0, 0, 300, 300));
  auto mid = View::create(Rect(100, 50, 100, 100));
  auto leaf = View::create(Rect(10, 20, 30, 30));
  root->addSubview(mid);
  mid->addSubview(leaf);
  // Each step up adds the view's origin: 1 + 10 + 100 = 111 and 2 + 20 + 50 = 72. With a null
  // target the conversion runs to the top of the tree.
  EXPECT_EQ(leaf->convertPointTo({1, 2}, nullptr), (Point{111, 72}));
  EXPECT_EQ(leaf->convertPointTo({1, 2}, mid.get()), (Point{11, 22}));
  EXPECT_EQ(leaf->convertPointFrom({111, 72}, root.get()), (Point{1, 2}));
  // The bounds origin is subtracted for everything inside the view, so the same point moves from
  // 72 up to 42.
  mid->setBounds(Rect(0, 30, 100, 100));  // scrolled down by 30
  EXPECT_EQ(leaf->convertPointTo({1, 2}, nullptr), (Point{111, 42}));
  EXPECT_EQ(mid->frame(), Rect(100, 50, 100, 100)) << "moving the bounds origin keeps the frame";
}

TEST(ViewTest, AttachedValuesAndDefaults) {
  auto v = View::create();
  EXPECT_TRUE(v->attachedValue("name").isNull());
  v->setAttachedValue("name", "股票");
  v->setAttachedValue("index", "5");
  EXPECT_EQ(v->attachedValue("name").stringOrEmpty(), "股票");
  EXPECT_EQ(v->attachedValue("index").intValue(), 5);
  EXPECT_EQ(v->window(), nullptr);
  v->sizeToFit();
  EXPECT_EQ(v->frame(), Rect()) << "a plain view fits its own size";
}

}  // namespace
}  // namespace platform
