/*
 * Draws a pie chart as one layer per slice inside a round container view. reloadData asks the data
 * source for values, reuses or makes slices and starts an animation for each of their two angles.
 * While animations run, one timer rebuilds the slice paths from the angles presented at that
 * moment. Touches come from the container to the chart, are tested against those paths, and on
 * release change the selection and tell the delegate. slices_ is kept in data order, so an index
 * means the same to source, touches and delegate.
 */
#include "Vantel/widgets/qmxPieView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Transaction.h"

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::TextLayer;
using platform::Transaction;

namespace {

constexpr double kPi = std::numbers::pi;
// Measured for the label's first size: a share over a name, as the largest label reads.
constexpr const char* kLabelSample = "100%\n主力流入";
constexpr const char* kInfoSample = "主力流入";

// The container of the slices. Touches on it belong to the chart, which reads them in the
// container's coordinates.
class qmxPieContainerView : public platform::View {
 public:
  // The chart is found as the superview, so the container needs no reference of its own back to
  // it.
  QMX_VIEW(qmxPieContainerView, platform::View)

  void touchesBegan(const platform::Touches& touches) override {
    if (auto chart = superview()) chart->touchesBegan(touches);
  }
  void touchesMoved(const platform::Touches& touches) override {
    if (auto chart = superview()) chart->touchesMoved(touches);
  }
  void touchesEnded(const platform::Touches& touches) override {
    if (auto chart = superview()) chart->touchesEnded(touches);
  }
  void touchesCancelled(const platform::Touches& touches) override {
    if (auto chart = superview()) chart->touchesCancelled(touches);
  }

 protected:
  qmxPieContainerView() = default;
};

Size lineSize(const std::string& text, const platform::Font& font) {
  return platform::TextMeasurer::current()->sizeOfLine(text, font);
}

}  // namespace

// Starting at the centre makes the outline a wedge: out to the arc, along it, and back by the
// closing line. Without the first move the path would be only the segment cut off by the chord.
platform::Path CGPathCreateArc(Point center, double radius, double startAngle, double endAngle) {
  platform::Path path;
  path.moveTo(center);
  path.addArc(center, radius, startAngle, endAngle, false);
  path.closeSubpath();
  return path;
}

std::shared_ptr<qmxPieView> qmxPieView::initWithFrame(const Rect& frame, Point center, double radius) {
  auto chart = View::create<qmxPieView>(frame);
  // Radius before centre: setting the radius moves the container, and setting the centre then puts
  // it in its final place.
  chart->setFPieRadius(radius);
  chart->setFPieCener(center);
  return chart;
}

void qmxPieView::init(const Rect& frame) {
  View::init(frame);
  setBackgroundColor(Color::clear());
  // The container comes first, since the radius and centre setters below work on its frame.
  pieView_ = View::create<qmxPieContainerView>(frame);
  pieView_->setBackgroundColor(Color::clear());
  addSubview(pieView_);
  nSelectSliceIndex_ = -1;
  animations_.clear();
  fAnimationSpeed = 0.5;
  fStartPieAngle = 3 * kPi / 2;
  fSelectedSliceStroke = 3;
  const double w = frame.width(), h = frame.height();
  // A frame under 20 points leaves no room for a pie, never a negative one.
  setFPieRadius(std::max(0.0, std::min(w / 2, h / 2) - 10));
  setFPieCener({w / 2, h / 2});
  // The font and the selection offset are derived from the radius just set: a frame of 200 by 200
  // gives a radius of 90, a font of 9 points and an offset of 10, its minimum. A later
  // setFPieRadius leaves both as they are.
  labelFont = platform::Font::named(g_nsFontName.get(), std::max(fPieRadius_ / 10, 5.0));
  labelColor = Color::whiteColor();
  fLabelRadius = 0;
  fSelectedSliceOffsetRadius = std::max(fPieRadius_ / 10, 10.0);
  bShowLabel = true;
  bShowPercentage_ = true;
}

qmxPieView::~qmxPieView() {
  // The timer's callback holds the chart weakly, so a running timer does not keep the chart from
  // being destroyed.
  if (animationTimer_) animationTimer_->invalidate();
}

std::shared_ptr<qmxPieView> qmxPieView::self() { return sharedAs<qmxPieView>(); }

void qmxPieView::setFPieRadius(double radius) {
  // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
  if (!(radius > 0) || !std::isfinite(radius)) radius = 0;
  fPieRadius_ = radius;
  // The centre kept is in the container's coordinates: changing the radius alone moves the
  // container, and hosts set the centre again afterwards.
  const Rect square(fPieCenter_.x - radius, fPieCenter_.y - radius, 2 * radius, 2 * radius);
  // From here the centre is the middle of the container. With a container of (10, 10, 180, 180)
  // and centre (90, 90), a radius of 50 moves the container to (40, 40, 100, 100) and makes the
  // centre (50, 50).
  fPieCenter_ = {radius, radius};
  pieView_->setFrame(square);
  pieView_->layer().setCornerRadius(radius);
}

void qmxPieView::setFPieCener(Point center) {
  const Rect f = pieView_->frame();
  // Moves the container so that its middle lies at the given point of the chart; its size, and
  // with it the radius, stays.
  pieView_->setFrame(Rect(center.x - f.width() / 2, center.y - f.height() / 2, f.width(), f.height()));
  fPieCenter_ = {f.width() / 2, f.height() / 2};
}

void qmxPieView::setPieBackgroudColor(std::optional<Color> color) { pieView_->setBackgroundColor(std::move(color)); }

void qmxPieView::addUserSubView(const std::shared_ptr<platform::View>& view) {
  if (view) pieView_->addSubview(view);
}

// Eight saturations from 0.3 to 1.0 for each of 20 hues: index 0 has hue 0.02 and saturation 0.3,
// index 7 saturation 1.0, index 8 hue 0.07 and saturation 0.3 again. The colours repeat after 160
// slices.
Color qmxPieView::defaultColor(size_t index) {
  const double hue = static_cast<double>((index / 8) % 20) / 20 + 0.02;
  const double saturation = static_cast<double>(index % 8 + 3) / 10;
  return Color::hsb(hue, saturation, 0.91, 1);
}

// Finds the label by its place as the slice's first sublayer, so createSliceLayer must add it
// before anything else.
std::shared_ptr<TextLayer> qmxPieView::labelOf(const qmxSliceLayer& slice) {
  if (slice.sublayers().empty()) return nullptr;
  return std::dynamic_pointer_cast<TextLayer>(slice.sublayers().front());
}

// The callout is the label's first sublayer and the arrow its second. A slice made while bShowInfo
// was off has neither, and both lookups then give null.
std::shared_ptr<TextLayer> qmxPieView::infoLayerOf(const qmxSliceLayer& slice) {
  auto label = labelOf(slice);
  if (!label || label->sublayers().size() < 2) return nullptr;
  return std::dynamic_pointer_cast<TextLayer>(label->sublayers()[0]);
}

std::shared_ptr<qmxArrowLayer> qmxPieView::arrowLayerOf(const qmxSliceLayer& slice) {
  auto label = labelOf(slice);
  if (!label || label->sublayers().size() < 2) return nullptr;
  return std::dynamic_pointer_cast<qmxArrowLayer>(label->sublayers()[1]);
}

// Builds the tree the lookups above rely on: the slice holds the label, and the label holds the
// info text and then the arrow. The path and angles are left to the animation.
std::shared_ptr<qmxSliceLayer> qmxPieView::createSliceLayer() {
  auto slice = platform::LayerNode::make<qmxSliceLayer>();
  slice->setBorderWidth(2);
  slice->setBorderColor(Color::gray());
  slice->setZPosition(0);
  slice->setStrokeColor(std::nullopt);

  const double scale = platform::Environment::current().screenScale;
  auto label = platform::LayerNode::make<TextLayer>();
  label->setContentsScale(scale);
  label->setFontName(labelFont.fontName());
  label->setFontSize(labelFont.pointSize());
  label->setAnchorPoint({0.5, 0.5});
  label->setAlignment(platform::TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  if (labelShadowColor) {
    label->setShadowColor(labelShadowColor);
    label->setShadowOffset({0, 0});
    label->setShadowOpacity(0);
    label->setShadowRadius(0.5);
  }
  // Actions are off while the label is placed, so that it does not glide there from the origin.
  Transaction::setDisableActions(true);
  const Size size =
      platform::TextMeasurer::current()->sizeWrapped(kLabelSample, labelFont, 0, platform::LineBreakMode::WordWrap);
  label->setFrame(Rect(0, 0, size.width, size.height));
  // Angle 0 is only a starting place; updateTimerFired moves the label to the middle of its slice.
  label->setPosition({fPieCenter_.x + fLabelRadius * std::cos(0.0), fPieCenter_.y + fLabelRadius * std::sin(0.0)});
  Transaction::setDisableActions(false);
  slice->addSublayer(label);

  // Read only when a slice is made: a slice that reloadData reuses keeps the callout it has, or
  // stays without one.
  if (bShowInfo) {
    const Size info = lineSize(kInfoSample, labelFont);
    auto infoText = platform::LayerNode::make<TextLayer>();
    infoText->setContentsScale(scale);
    infoText->setFontName(labelFont.fontName());
    infoText->setFontSize(12);
    infoText->setAnchorPoint({0, 1});
    infoText->setAlignment(platform::TextAlignment::Center);
    infoText->setBackgroundColor(Color::clear());
    infoText->setForegroundColor(Color::gray());
    auto arrow = platform::LayerNode::make<qmxArrowLayer>();
    arrow->setFontSize(12);
    arrow->setAnchorPoint({0, 0});
    arrow->setAlignment(platform::TextAlignment::Center);
    arrow->setBackgroundColor(Color::clear());
    arrow->setForegroundColor(Color::gray());
    Transaction::setDisableActions(true);
    for (TextLayer* layer : {infoText.get(), static_cast<TextLayer*>(arrow.get())}) {
      // Both get the same position, but their anchors differ: with a height of 14 the info text
      // spans 0 to 14 and the arrow 14 to 28.
      layer->setBounds(Rect(0, 0, info.width, info.height));
      layer->setPosition({0, info.height});
    }
    Transaction::setDisableActions(false);
    label->addSublayer(infoText);
    label->addSublayer(arrow);
  }
  return slice;
}

// Shows whole numbers, so a share of 0.256 reads "26%". A value of 0 or a share under 1 percent
// hides the label, as its slice is too thin for it.
void qmxPieView::updateLabelForLayer(qmxSliceLayer& slice, double value) {
  auto label = labelOf(slice);
  if (!label) return;
  label->setHidden(!bShowLabel);
  if (!bShowLabel) return;
  const std::string text = bShowPercentage_ ? platform::format("%0.0f%%", slice.percentage * 100)
                                            : platform::format("%0.0f", value);
  const Size size = lineSize(text, labelFont);
  label->setHidden(false);
  Transaction::setDisableActions(true);
  if (value <= 0 || slice.percentage * 100 < 1) {
    label->setString("");
    label->setHidden(true);
  } else {
    label->setString(text);
    label->setBounds(Rect(0, 0, size.width + 10, size.height + 2));
  }
  Transaction::setDisableActions(false);
}

// Rewrites the labels at once with two decimals, "25.60%" for a share of 0.256, without asking the
// data source.
void qmxPieView::setBShowPercentage(bool show) {
  bShowPercentage_ = show;
  for (const auto& slice : slices_) {
    auto label = labelOf(*slice);
    if (!label) continue;
    label->setHidden(!bShowLabel);
    if (!bShowLabel) continue;
    const std::string text = show ? platform::format("%.2f%%", slice->percentage * 100)
                                  : platform::format("%.2f", slice->value);
    const Size size = lineSize(text, labelFont);
    // The text has to fit the arc at the label's radius: a share of 0.1 at radius 50 has 31.4
    // points, so a text 40 points wide is left out.
    if (2 * kPi * fLabelRadius * slice->percentage < std::max(size.width, size.height)) {
      label->setString("");
    } else {
      label->setString(text);
      label->setBounds(Rect(0, 0, size.width, size.height));
    }
  }
}

// The angles are counted from the pie's starting edge, without fStartPieAngle, so a full turn runs
// from 0 to about 6.28. Slices ending in the first half get form 0 or 1, later ones 1 to 3.
void qmxPieView::placeCallouts(qmxSliceLayer& slice, const Color& colour, double start, double end) {
  auto info = infoLayerOf(slice);
  auto arrow = arrowLayerOf(slice);
  if (!info || !arrow) return;
  const double ph = arrow->frame().height();
  const double ih = info->frame().height();
  arrow->setDrawColor(colour);
  // The thresholds are the chart's own numbers, near but not equal to π/2, π, π/4, 3π/4.
  if (end <= 1.575) {
    arrow->setNPosition(0);
    info->setPosition({0, 0});
    arrow->setPosition({0, ph});
  } else if (end <= 3.15) {
    // From 10 to 40 percent the angles are 0.63 and 2.51, which gives form 1 by the end; from 0 to
    // 35 percent the end is 2.2, which gives form 0.
    arrow->setNPosition(start > 0.7875 ? 1 : (end >= 2.3625 ? 1 : 0));
    info->setPosition({0, 0});
    arrow->setPosition({0, ph});
  } else {
    if (start <= 1.575) {
      arrow->setNPosition(1);
    } else {
      arrow->setPosition({0, -ph});
      arrow->setNPosition(start <= 3.15 ? 2 : 3);
    }
    // The info text is anchored at its bottom edge: with a height of 14 it spans 19 to 33 here,
    // against -14 to 0 in the two cases above.
    info->setPosition({0, 2 * ih + 5});
  }
  arrow->setNeedsDisplay();
}

// Matches new values to the existing slices by index, so that slices which stay can be reused, and
// replaces slices_ only when the new list is complete. Without a data source the chart stays as it
// is.
void qmxPieView::reloadData() {
  auto source = qmxDataSource_.lock();
  if (!source) return;
  // The data source is called many times below and could drop the chart's last owner meanwhile.
  auto keep = self();
  const std::vector<std::shared_ptr<qmxSliceLayer>> old = slices_;

  // A slice that stands out goes back first, because its offset belongs to its old angles. The
  // delegate is not told of this.
  nSelectSliceIndex_ = -1;
  for (size_t i = 0; i < old.size(); ++i)
    if (old[i]->isSelected) setSliceDeselectedAtIndex(i);

  const size_t n = source->numberOfSlicesInPieView(*this);
  std::vector<double> values;
  values.reserve(n);
  double largest = 0;
  for (size_t i = 0; i < n; ++i) {
    double v = source->qmxPieView_valueForSliceAtIndex(*this, i);
    // A value that cannot be a share counts as none.
    if (!std::isfinite(v) || v < 0) v = 0;
    values.push_back(v);
    largest = std::max(largest, v);
  }
  // Shares are taken of values scaled by the largest, so that a sum of large values cannot
  // overflow.
  double scaledSum = 0;
  // Two values of 1e308 would add up to infinity; scaled they are 1 and 1, the sum is 2 and each
  // share 0.5.
  for (double v : values) scaledSum += largest > 0 ? v / largest : 0;
  auto shareOf = [&](size_t i) { return scaledSum > 0 ? (values[i] / largest) / scaledSum : 0.0; };

  Transaction::begin();
  Transaction::setAnimationDuration(fAnimationSpeed);
  pieView_->setUserInteractionEnabled(false);

  if (!(scaledSum > 0)) {
    // Nothing to share out: an empty chart.
    Transaction::setDisableActions(true);
    slices_.clear();
    for (const auto& slice : old) slice->removeFromSuperlayer();
  } else {
    const bool isOnStart = old.empty();
    // The number of slices still to be inserted, or below 0 the number too many. Old values 10,
    // 20, 30 and new ones 10, 15, 20, 30 give 1: the first slice stays, the second is made new,
    // the third old slice takes the 20, the fourth is made new, and the old second slice is
    // removed.
    int64_t diff = static_cast<int64_t>(n) - static_cast<int64_t>(old.size());
    std::vector<std::shared_ptr<qmxSliceLayer>> toRemove = old;
    std::vector<std::shared_ptr<qmxSliceLayer>> next;
    auto weakSelf = std::weak_ptr<platform::LayerAnimationDelegate>(keep);
    double startTo = 0, endTo = 0;
    for (size_t i = 0; i < n; ++i) {
      const double share = shareOf(i);
      endTo += 2 * kPi * share;
      // By default an animation is given its target as its start too. Only on the first load does
      // every slice start closed at fStartPieAngle, so that the pie opens from there.
      double startFrom = fStartPieAngle + startTo;
      double endFrom = fStartPieAngle + endTo;
      std::shared_ptr<qmxSliceLayer> slice;
      if (i >= old.size()) {
        slice = createSliceLayer();
        if (isOnStart) startFrom = endFrom = fStartPieAngle;
        pieView_->layer().addSublayer(slice);
        --diff;
      } else if (diff == 0 || old[i]->value == values[i]) {
        slice = old[i];
      } else if (diff > 0) {
        slice = createSliceLayer();
        pieView_->layer().addSublayer(slice);
        --diff;
      } else {
        // Fewer slices than before: this one takes the value, and the ones past the end go.
        slice = old[i];
        diff = 0;
      }
      // What is left in toRemove after the loop was reused by no value.
      toRemove.erase(std::remove(toRemove.begin(), toRemove.end(), slice), toRemove.end());
      next.push_back(slice);

      slice->value = values[i];
      slice->percentage = share;
      std::optional<Color> colour = source->qmxPieView_colorForSliceAtIndex(*this, i);
      if (!colour) colour = defaultColor(i);
      slice->setFillColor(*colour);
      // Without a text from the source, a reused slice keeps the text it had.
      if (auto text = source->qmxPieChart(*this, i)) slice->text = *text;
      updateLabelForLayer(*slice, values[i]);

      auto label = labelOf(*slice);
      auto info = infoLayerOf(*slice);
      auto arrow = arrowLayerOf(*slice);
      // The callout is hidden together with the label. A value up to 0.001 counts as tiny even
      // when its share is large.
      const bool tiny = values[i] <= 0.001 || share * 100 < 1;
      for (platform::LayerNode* layer : {static_cast<platform::LayerNode*>(label.get()),
                                         static_cast<platform::LayerNode*>(info.get()),
                                         static_cast<platform::LayerNode*>(arrow.get())})
        if (layer) layer->setHidden(tiny);
      if (bShowLabel) {
        if (info) info->setString(slice->text);
        if (label) label->setBackgroundColor(*colour);
        if (bShowInfo) placeCallouts(*slice, *colour, startTo, endTo);
      }
      slice->createArcAnimationForKey("startAngle", startFrom, fStartPieAngle + startTo, weakSelf);
      slice->createArcAnimationForKey("endAngle", endFrom, fStartPieAngle + endTo, weakSelf);
      startTo = endTo;
    }

    Transaction::setDisableActions(true);
    for (const auto& gone : toRemove) gone->removeFromSuperlayer();
    slices_ = std::move(next);
    // The container draws and the touches count the slices in data order.
    for (const auto& slice : slices_) pieView_->layer().addSublayer(slice);
    for (const auto& slice : slices_) slice->setZPosition(qmxkDefaultSliceZOrder);
  }

  // Both branches above come through here, so touches are taken again also after an empty reload.
  pieView_->setUserInteractionEnabled(true);
  Transaction::setDisableActions(false);
  Transaction::commit();
}

void qmxPieView::animationDidStart(const platform::BasicAnimation& animation) {
  // One repeating timer, about 60 ticks a second, serves all animations; those that start later
  // only add their id.
  if (!animationTimer_) {
    std::weak_ptr<qmxPieView> weak = self();
    animationTimer_ = platform::Timer::scheduled(static_cast<double>(1.0f / 60), true, [weak] {
      if (auto chart = weak.lock()) chart->updateTimerFired();
    });
  }
  animations_.push_back(animation.id);
}

void qmxPieView::animationDidStop(const platform::BasicAnimation& animation, bool finished) {
  (void)finished;
  // Counted by id, whether the animation ended or was cut short, so the timer runs on until the
  // last one has stopped, also when a reload starts new ones before the old ones end.
  animations_.erase(std::remove(animations_.begin(), animations_.end(), animation.id), animations_.end());
  if (!animations_.empty()) return;
  if (animationTimer_) animationTimer_->invalidate();
  animationTimer_ = nullptr;
  // The last tick may have come before the end (or never, at a speed of 0): draw the
  // slices at the angles they now show.
  updateTimerFired();
}

// Redraws each slice from the angles presented now, not the final ones, which is what makes the
// pie move. Touches are tested against the paths set here.
void qmxPieView::updateTimerFired() {
  for (const auto& slice : slices_) {
    const double s = slice->presentedValue("startAngle").value_or(0);
    const double e = slice->presentedValue("endAngle").value_or(0);
    slice->setPath(CGPathCreateArc(fPieCenter_, fPieRadius_, s, e));
    if (auto label = labelOf(*slice)) {
      Transaction::setDisableActions(true);
      // The label sits on the slice's middle angle: between 0 and 1.57 that is 0.785, so at a
      // label radius of 50 it lies about 35 points from the centre along each axis.
      const double m = (s + e) / 2;
      label->setPosition({fPieCenter_.x + fLabelRadius * std::cos(m), fPieCenter_.y + fLabelRadius * std::sin(m)});
      Transaction::setDisableActions(false);
    }
  }
}

// Finds the slice under a point in the container's coordinates and outlines it. The loop does not
// stop at a hit, because the other slices have to lose the outline of an earlier touch; outside
// the pie all lose it and the result is -1.
int64_t qmxPieView::getCurrentSelectedOnTouch(Point point) {
  int64_t result = -1;
  for (size_t i = 0; i < slices_.size(); ++i) {
    qmxSliceLayer& slice = *slices_[i];
    if (slice.path().containsPoint(point, platform::FillRule::NonZero)) {
      slice.setLineWidth(fSelectedSliceStroke);
      slice.setStrokeColor(Color::whiteColor());
      slice.setLineJoin(platform::LineJoin::Bevel);
      // Raised above its neighbours, which would otherwise cover part of the outline.
      slice.setZPosition(std::numeric_limits<float>::max());
      result = static_cast<int64_t>(i);
    } else {
      slice.setZPosition(qmxkDefaultSliceZOrder);
      slice.setLineWidth(0);
    }
  }
  return result;
}

// A tap on another slice moves the selection, a tap outside clears it and a tap on the selected
// slice toggles it. From 2 to 4 the delegate hears: will deselect 2, will select 4, did deselect
// 2, did select 4.
void qmxPieView::notifyDelegateOfSelectionChangeFrom(int64_t previous, int64_t current) {
  auto keep = self();
  const auto count = static_cast<int64_t>(slices_.size());
  // An index that no longer fits the slices counts as no selection.
  if (previous < 0 || previous >= count) previous = -1;
  if (current < 0 || current >= count) current = -1;
  auto delegate = qmxDelegate_.lock();
  // For -1 these casts give a huge index, so p and q may be used only behind the checks against
  // -1.
  const auto p = static_cast<size_t>(previous), q = static_cast<size_t>(current);

  if (previous != current) {
    // Each change is told once, its will before and its did after the slices moved.
    if (previous != -1 && delegate) delegate->qmxPieView_willDeselectSliceAtIndex(*this, p);
    // Set before the old slice goes back: setSliceDeselectedAtIndex clears the selection when it
    // still names that slice, and the new one would be lost.
    nSelectSliceIndex_ = current;
    if (current != -1 && delegate) delegate->qmxPieView_willSelectSlictAtIndex(*this, q);
    if (current != -1) setSliceSelectedAtIndex(q);
    if (previous != -1) setSliceDeselectedAtIndex(p);
    if (previous != -1 && delegate) delegate->qmxPieView_didDeselectSliceAtIndex(*this, p);
    if (current != -1 && delegate) delegate->qmxPieView_didSelectSliceAtIndex(*this, q);
    return;
  }
  // With no offset a slice cannot move out, so a second tap on it has nothing to toggle.
  if (current == -1 || fSelectedSliceOffsetRadius <= 0) return;
  if (slices_[q]->isSelected) {
    if (delegate) delegate->qmxPieView_willDeselectSliceAtIndex(*this, q);
    setSliceDeselectedAtIndex(q);
    nSelectSliceIndex_ = -1;
    if (delegate) delegate->qmxPieView_didDeselectSliceAtIndex(*this, q);
  } else {
    // Reached when the index was selected while the slice stayed in place, as with an offset of 0
    // at that time; the index already names it.
    if (delegate) delegate->qmxPieView_willSelectSlictAtIndex(*this, q);
    setSliceSelectedAtIndex(q);
    if (delegate) delegate->qmxPieView_didSelectSliceAtIndex(*this, q);
  }
}

void qmxPieView::setSliceSelectedAtIndex(size_t index) {
  if (fSelectedSliceOffsetRadius <= 0 || index >= slices_.size()) return;
  qmxSliceLayer& slice = *slices_[index];
  // The offset is added to the current position, so a second call would push the slice out twice
  // as far.
  if (slice.isSelected) return;
  // Moves along the slice's middle angle: angles 0 and 1.57 with an offset of 10 shift it by about
  // 7.07 on each axis.
  const double m = (slice.startAngle + slice.endAngle) / 2;
  const double d = fSelectedSliceOffsetRadius;
  const Point at = slice.position();
  slice.setPosition({at.x + d * std::cos(m), at.y + d * std::sin(m)});
  slice.isSelected = true;
}

void qmxPieView::setSliceDeselectedAtIndex(size_t index) {
  if (index >= slices_.size()) return;
  qmxSliceLayer& slice = *slices_[index];
  // A slice that is out always comes back, also after the offset was set to 0.
  if (!slice.isSelected) return;
  // Back to the place slices rest at, rather than subtracting the offset, which may have changed
  // since.
  slice.setPosition({0, 0});
  slice.isSelected = false;
  if (nSelectSliceIndex_ == static_cast<int64_t>(index)) nSelectSliceIndex_ = -1;
}

void qmxPieView::touchesBegan(const platform::Touches& touches) { touchesMoved(touches); }

void qmxPieView::touchesMoved(const platform::Touches& touches) {
  if (touches.empty()) return;
  // Only the outline follows the finger; the selection waits for touchesEnded, so the result is
  // not used here.
  getCurrentSelectedOnTouch(touches.front().locationIn(pieView_.get()));
}

void qmxPieView::touchesEnded(const platform::Touches& touches) {
  if (!touches.empty()) {
    const int64_t index = getCurrentSelectedOnTouch(touches.front().locationIn(pieView_.get()));
    // Releasing outside the pie passes -1, which deselects.
    notifyDelegateOfSelectionChangeFrom(nSelectSliceIndex_, index);
  }
  // Clears the outline after the selection was handled; a slice that moved out stays out.
  touchesCancelled(touches);
}

void qmxPieView::touchesCancelled(const platform::Touches& touches) {
  (void)touches;
  for (const auto& slice : slices_) {
    slice->setZPosition(qmxkDefaultSliceZOrder);
    // A width of 0 is enough to remove the outline, so the stroke colour may stay set.
    slice->setLineWidth(0);
  }
}
