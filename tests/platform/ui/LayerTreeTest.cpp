/*
 * Checks the tree of layers under a view: its order and ownership, how it is drawn, and how its
 * animations run. The tree and drawing tests build layers, draw the view into a recording context
 * and read back the operations. The animation tests move a manual clock by hand and compare the
 * presented value, which follows the animation, with the model value, which changes at once; a
 * recording delegate notes starts and stops. Transactions supply the duration, can switch implicit
 * animations off, and decide when a new layer is first presented.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/LayerNode.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TextLayer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/ManualClock.h"

namespace platform {
namespace {

// The path is a closed triangle with corners (0,0), (10,0) and (10,10); the tests using it look at
// fill colour, order and transform, not at the outline.
std::shared_ptr<ShapeLayer> square(const Color& fill, double z = 0) {
  auto layer = LayerNode::make<ShapeLayer>();
  Path p;
  p.moveTo({0, 0});
  p.lineTo({10, 0});
  p.lineTo({10, 10});
  p.closeSubpath();
  layer->setPath(p);
  layer->setFillColor(fill);
  layer->setZPosition(z);
  return layer;
}

// Path fills and rectangle fills go into one list in the order they were recorded, so shape layers
// and view backgrounds can be compared with each other. Strokes, text and images are left out.
std::vector<Color> fillOrder(View& view) {
  RecordingContext rc;
  drawViewTree(view, rc);
  std::vector<Color> out;
  for (const auto& op : rc.operations())
    if (op.kind == RecordingContext::Kind::FillPath || op.kind == RecordingContext::Kind::FillRect)
      out.push_back(op.color);
  return out;
}

TEST(LayerTreeTest, InsertRemoveAndMoveKeepTheListAndItsOwners) {
  auto view = View::create(Rect(0, 0, 100, 100));
  auto a = square(Color::red()), b = square(Color::green()), c = square(Color::blue());
  view->layer().addSublayer(a);
  view->layer().addSublayer(c);
  view->layer().insertSublayer(b, 1);
  EXPECT_EQ(view->layer().sublayers(), (std::vector<std::shared_ptr<LayerNode>>{a, b, c}));
  // The parent of a top-level layer is the root node inside the view's layer, not the view's layer
  // itself.
  EXPECT_EQ(a->superlayer().get(), &view->layer().sublayerRoot());

  view->layer().addSublayer(a);  // already there: moves to the end
  EXPECT_EQ(view->layer().sublayers(), (std::vector<std::shared_ptr<LayerNode>>{b, c, a}));
  view->layer().insertSublayer(a, 0);
  EXPECT_EQ(view->layer().sublayers(), (std::vector<std::shared_ptr<LayerNode>>{a, b, c}));
  // An index past the end is taken as the end, so c is last and the call does not fail.
  view->layer().insertSublayer(c, 99);
  EXPECT_EQ(view->layer().sublayers().back(), c);

  b->addSublayer(a);  // from one superlayer to another
  EXPECT_EQ(view->layer().sublayers(), (std::vector<std::shared_ptr<LayerNode>>{b, c}));
  EXPECT_EQ(a->superlayer(), b);
  // At this point b is a's superlayer, so the call is refused and a is left without sublayers.
  a->addSublayer(b);  // would make a cycle
  EXPECT_TRUE(a->sublayers().empty());

  // Two owners have to let go: removal drops the superlayer's reference and the reset drops this
  // test's own. The weak pointer expires only if nothing else still holds the layer.
  std::weak_ptr<LayerNode> weakC = c;
  c->removeFromSuperlayer();
  c.reset();
  EXPECT_TRUE(weakC.expired()) << "the superlayer was its owner";
  EXPECT_EQ(view->layer().sublayers(), (std::vector<std::shared_ptr<LayerNode>>{b}));
}

TEST(LayerTreeTest, DrawsByZPositionWithSubviewsBetween) {
  auto view = View::create(Rect(0, 0, 100, 100));
  auto sub = View::create(Rect(0, 0, 10, 10));
  sub->setBackgroundColor(Color::gray());
  view->addSubview(sub);
  // The colours differ in their red part alone, which is enough to tell from the fill list which
  // layer was drawn when.
  const Color c1{0.1, 0, 0}, c2{0.2, 0, 0}, c3{0.3, 0, 0}, c4{0.4, 0, 0};
  view->layer().addSublayer(square(c1, 100));
  view->layer().addSublayer(square(c2, 0));
  view->layer().addSublayer(square(c3, -1));
  view->layer().addSublayer(square(c4, 0));
  auto hidden = square(Color::green(), 5);
  hidden->setHidden(true);
  view->layer().addSublayer(hidden);
  // The subview counts as lying before the layers at z 0: c3 at -1 comes first, then the gray
  // view, then c2 and c4 in the order they were added, and c1 at 100 last although it was added
  // first.
  EXPECT_EQ(fillOrder(*view), (std::vector<Color>{c3, Color::gray(), c2, c4, c1}))
      << "below zero under the subviews; ties in list order; hidden layers not drawn";
}

TEST(LayerTreeTest, ShapeAndTextLayersDrawAtTheirPlace) {
  auto view = View::create(Rect(0, 0, 200, 100));
  auto shape = square(Color::red());
  shape->setStrokeColor(Color::whiteColor());
  shape->setLineWidth(3);
  shape->setLineJoin(LineJoin::Bevel);
  shape->setPosition({20, 30});
  view->layer().addSublayer(shape);
  auto text = LayerNode::make<TextLayer>();
  text->setString("25%");
  text->setFontName("HelveticaNeue");
  text->setFontSize(9);
  text->setAlignment(TextAlignment::Center);
  text->setBackgroundColor(Color::blue());
  text->setShadowColor(Color::black());
  text->setShadowOpacity(1);
  text->setShadowOffset({1, 2});
  // The frame is set before the position because it fixes the size and also places the layer, with
  // its centre at (20, 6). The position then moves that centre to (100, 50); in the other order
  // the frame would undo it.
  text->setFrame(Rect(0, 0, 40, 12));
  text->setPosition({100, 50});  // centre, by the anchor point
  text->setBorderWidth(1);
  shape->addSublayer(text);  // inside the shape: moves with it

  RecordingContext rc;
  drawViewTree(*view, rc);
  const auto fills = rc.operationsOf(RecordingContext::Kind::FillPath);
  const auto strokes = rc.operationsOf(RecordingContext::Kind::StrokePath);
  ASSERT_EQ(fills.size(), 1u);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(fills[0].transform.apply({0, 0}), (Point{20, 30}));
  EXPECT_EQ(strokes[0].stroke.join, LineJoin::Bevel);
  EXPECT_EQ(strokes[0].lineWidth, 3);
  EXPECT_EQ(strokes[0].color, Color::whiteColor());

  const auto texts = rc.operationsOf(RecordingContext::Kind::Text);
  ASSERT_EQ(texts.size(), 2u) << "shadow, then the text";
  EXPECT_EQ(texts[1].rect, Rect(100, 74, 40, 12)) << "20+100-20, 30+50-6";
  // The shadow is the same text drawn first, moved by its offset: 100 + 1 and 74 + 2.
  EXPECT_EQ(texts[0].rect, Rect(101, 76, 40, 12));
  EXPECT_EQ(texts[0].color, Color::black());
  EXPECT_EQ(texts[1].style.alignment, TextAlignment::Center);
  EXPECT_EQ(texts[1].style.font.pointSize(), 9);
  EXPECT_EQ(texts[1].color, Color::whiteColor()) << "white by default";
  const auto rects = rc.operationsOf(RecordingContext::Kind::FillRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].color, Color::blue());
  EXPECT_EQ(rc.operationsOf(RecordingContext::Kind::StrokeRect).size(), 1u) << "the border";
}

TEST(LayerTreeTest, ChangesAskTheViewToRedraw) {
  auto view = View::create(Rect(0, 0, 50, 50));
  auto outer = LayerNode::make();
  auto inner = LayerNode::make<TextLayer>();
  view->layer().addSublayer(outer);
  outer->addSublayer(inner);
  RecordingContext rc;
  // Drawing clears the view's request, so the one seen after setString can come only from the
  // inner layer, two levels down, passing its change up through the outer one.
  drawViewTree(*view, rc);
  EXPECT_FALSE(view->needsDisplay());
  inner->setString("x");
  EXPECT_TRUE(view->needsDisplay());
}

// A layer with a numeric key of its own, as charts animate their slices.
class AngleLayer : public ShapeLayer {
 public:
  double angle = 0;
  // Answers for the one key added here and leaves other keys to the base class. An empty result
  // means that the layer has no such number.
  std::optional<double> numericValue(std::string_view key) const override {
    if (key == "startAngle") return angle;
    return ShapeLayer::numericValue(key);
  }
  // The result tells whether the key was accepted. Both overrides must know the same keys, or a
  // value could be read but not written.
  bool setNumericValue(std::string_view key, double value) override {
    if (key != "startAngle") return ShapeLayer::setNumericValue(key, value);
    angle = value;
    return true;
  }

 protected:
  // The constructor is not public, so layers of this type are made through LayerNode::make; the
  // friend declaration lets it call the constructor.
  AngleLayer() = default;
  friend class LayerNode;
};

// Writes each callback as text with the animation's id, such as "start 7" or "stop 7 NO", so that
// a test can compare order, identity and the finished flag in one list.
class Recorder : public LayerAnimationDelegate {
 public:
  std::vector<std::string> events;
  void animationDidStart(const BasicAnimation& a) override { events.push_back("start " + std::to_string(a.id)); }
  void animationDidStop(const BasicAnimation& a, bool finished) override {
    events.push_back("stop " + std::to_string(a.id) + (finished ? " YES" : " NO"));
  }
};

class LayerAnimationTest : public ::testing::Test {
 protected:
  // Declared first so that it is built before the view and destroyed after it. Time moves when a
  // test calls advance.
  testsupport::ManualClock clock_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<View> view_ = View::create(Rect(0, 0, 100, 100));

  // The duration and curve are left unset, so a test either sets them or gets the transaction's
  // duration and the default curve.
  BasicAnimation angle(double from, double to) {
    BasicAnimation a;
    a.keyPath = "startAngle";
    a.fromValue = from;
    a.toValue = to;
    a.delegate = recorder_;
    return a;
  }
};

TEST_F(LayerAnimationTest, PresentedValuesFollowTheDefaultCurveOnTheClock) {
  auto layer = LayerNode::make<AngleLayer>();
  view_->layer().addSublayer(layer);
  Transaction::begin();
  Transaction::setAnimationDuration(0.5);
  const BasicAnimation added = layer->addAnimation(angle(0, 1), "startAngle");
  // The animation does not change the model. Without this line the presented value would fall back
  // to 0 when the animation ends.
  layer->angle = 1;
  Transaction::commit();
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"start " + std::to_string(added.id)});

  const TimingFunction curve = TimingFunction::defaultFunction();
  EXPECT_NEAR(curve.valueAt(0.5), 0.8024033877399112, 1e-6) << "the platform's default curve at half time";
  EXPECT_DOUBLE_EQ(*layer->presentedValue("startAngle"), 0);
  clock_.advance(0.25);
  EXPECT_NEAR(*layer->presentedValue("startAngle"), curve.valueAt(0.5), 1e-12);
  // 0.25 + 0.2499 = 0.4999 is just short of the 0.5 duration, so the animation is still there; the
  // next 0.0001 ends it.
  clock_.advance(0.2499);
  EXPECT_TRUE(layer->animationForKey("startAngle"));
  clock_.advance(0.0001);
  EXPECT_FALSE(layer->animationForKey("startAngle"));
  EXPECT_EQ(*layer->presentedValue("startAngle"), 1) << "the model value once it ended";
  EXPECT_EQ(recorder_->events.back(), "stop " + std::to_string(added.id) + " YES");
  EXPECT_FALSE(layer->presentedValue("noSuchKey"));
}

TEST_F(LayerAnimationTest, ReplacementMidWayStartsFromWhatIsShown) {
  auto layer = LayerNode::make<AngleLayer>();
  view_->layer().addSublayer(layer);
  BasicAnimation first = angle(0, 10);
  first.duration = 1;
  first.timingFunction = TimingFunction::linear();
  const auto a1 = layer->addAnimation(first, "startAngle");
  clock_.advance(0.5);
  BasicAnimation second = angle(0, 20);
  second.fromValue.reset();  // from what is shown now
  second.duration = 1;
  second.timingFunction = TimingFunction::linear();
  const auto a2 = layer->addAnimation(second, "startAngle");
  // The first animation is half way from 0 to 10, so 5 is shown and filled in as the missing
  // start. The copy returned by addAnimation carries it.
  EXPECT_DOUBLE_EQ(*a2.fromValue, 5);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"start " + std::to_string(a1.id),
                                                          "stop " + std::to_string(a1.id) + " NO",
                                                          "start " + std::to_string(a2.id)}));
  clock_.advance(0.5);
  // Half way from 5 to 20 is 5 + 15 * 0.5 = 12.5. This is also the moment the replaced animation
  // would have ended, and it must not stop its successor.
  EXPECT_DOUBLE_EQ(*layer->presentedValue("startAngle"), 12.5) << "the first one's end passed unnoticed";
  clock_.advance(0.5);
  // The fourth event is the end of the second animation.
  EXPECT_EQ(recorder_->events.size(), 4u);
}

TEST_F(LayerAnimationTest, LayersMadeInATransactionArePresentedAtItsCommit) {
  Transaction::begin();
  Transaction::setDisableActions(true);
  EXPECT_TRUE(Transaction::disableActions());
  Transaction::begin();
  EXPECT_TRUE(Transaction::disableActions()) << "nested transactions start from the outer one";
  auto layer = LayerNode::make<AngleLayer>();
  // Committing the nested transaction presents nothing; the layer made inside it waits for the
  // outermost commit.
  Transaction::commit();
  EXPECT_FALSE(layer->hasPresentation());
  EXPECT_FALSE(layer->presentedValue("startAngle"));
  Transaction::commit();
  EXPECT_TRUE(layer->hasPresentation());
  EXPECT_FALSE(Transaction::disableActions());
  EXPECT_EQ(Transaction::animationDuration(), Transaction::kDefaultDuration);
  EXPECT_TRUE(LayerNode::make()->hasPresentation()) << "made outside a transaction";
}

TEST_F(LayerAnimationTest, RemovalFromTheTreeAndZeroDurationsStopAnimations) {
  auto parent = LayerNode::make();
  auto layer = LayerNode::make<AngleLayer>();
  view_->layer().addSublayer(parent);
  parent->addSublayer(layer);
  BasicAnimation a = angle(0, 1);
  a.duration = 5;
  const auto running = layer->addAnimation(a, "startAngle");
  // The parent is removed, not the animated layer itself: leaving the tree stops animations
  // further down too, reported as not finished.
  parent->removeFromSuperlayer();
  EXPECT_EQ(recorder_->events.back(), "stop " + std::to_string(running.id) + " NO");
  EXPECT_TRUE(layer->animationKeys().empty());

  a.duration = 0;
  const auto instant = layer->addAnimation(a, "startAngle");
  // The pending run loop work is carried out before the stop of the zero-length animation is
  // looked for.
  RunLoop::main().runPending();
  EXPECT_EQ(recorder_->events.back(), "stop " + std::to_string(instant.id) + " YES");
  // The count also covers the five-second animation stopped above, whose timer must have been
  // cancelled with it.
  EXPECT_EQ(Clock::shared().pendingCount(), 0u) << "no timer left";
}

TEST_F(LayerAnimationTest, PositionGlidesUnlessImplicitAnimationsAreOff) {
  auto layer = LayerNode::make<ShapeLayer>();
  view_->layer().addSublayer(layer);
  layer->setPosition({100, 0});
  EXPECT_EQ(layer->position(), (Point{100, 0})) << "the model value at once";
  EXPECT_EQ(layer->presentedPosition(), (Point{0, 0}));
  clock_.advance(Transaction::kDefaultDuration / 2);
  // The default curve is already at about 0.802 at half time, so the layer is shown near x = 80,
  // not 50.
  const double half = 100 * TimingFunction::defaultFunction().valueAt(0.5);
  EXPECT_NEAR(layer->presentedPosition().x, half, 1e-9);
  clock_.advance(Transaction::kDefaultDuration / 2);
  EXPECT_EQ(layer->presentedPosition(), (Point{100, 0}));
  EXPECT_TRUE(layer->animationKeys().empty());

  Transaction::begin();
  Transaction::setDisableActions(true);
  layer->setPosition({0, 50});
  Transaction::commit();
  EXPECT_EQ(layer->presentedPosition(), (Point{0, 50})) << "switched off: there at once";
  EXPECT_TRUE(layer->animationKeys().empty());

  Transaction::begin();
  Transaction::setAnimationDuration(1);
  // Made inside the open transaction, this layer has no presentation yet, so there is no shown
  // place to glide from and the one-second duration goes unused.
  auto fresh = LayerNode::make<ShapeLayer>();
  view_->layer().addSublayer(fresh);
  fresh->setPosition({30, 30});
  Transaction::commit();
  EXPECT_EQ(fresh->presentedPosition(), (Point{30, 30})) << "a layer not yet shown does not glide";

  // Drawn where it is shown.
  Path p;
  // The path gives this layer something to fill; the fresh layer has none, which is why a single
  // fill is expected.
  p.moveTo({0, 0});
  p.lineTo({1, 1});
  layer->setPath(p);
  layer->setPosition({0, 150});
  clock_.advance(Transaction::kDefaultDuration / 2);
  RecordingContext drawn;
  drawViewTree(*view_, drawn);
  const auto fills = drawn.operationsOf(RecordingContext::Kind::FillPath);
  ASSERT_EQ(fills.size(), 1u);
  // The last model position was (0, 50), so half way in time to (0, 150) the drawing stands at
  // about 50 + 80.2 = 130.2.
  EXPECT_NEAR(fills[0].transform.apply({0, 0}).y, 50 + 100 * TimingFunction::defaultFunction().valueAt(0.5), 1e-9);
}

}  // namespace
}  // namespace platform
