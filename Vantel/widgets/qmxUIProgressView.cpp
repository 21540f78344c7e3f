/*
 * Shows, lays out and removes the single waiting overlay held in g_qmxUIProgressView. A queued
 * show makes or reuses the overlay, stores its message and delegate and forces a layout; that
 * layout places spinner and label and leaves the box size in szSize_, from which drawRect paints.
 * A touch only turns the overlay invisible: it stays in its window and in the global until
 * hidden() drops it, and a show before then makes the same view visible again.
 */
#include "Vantel/widgets/qmxUIProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/DispatchQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

using platform::Rect;
using platform::Size;

std::shared_ptr<qmxUIProgressView> g_qmxUIProgressView;

namespace {

// Nearest whole number, halves away from zero, in single precision as the platform does.
double roundf32(double v) { return std::round(static_cast<float>(v)); }

// Called from init only, so an overlay keeps the font name that was set when it was made.
platform::Font labelFont() { return platform::Font::named(g_nsFontName.get(), qmxUIProgressView::kLabelFontSize); }

}  // namespace

void qmxUIProgressView::showWithMsg(std::optional<std::string> msg) { showWithMsg(std::move(msg), nullptr); }

void qmxUIProgressView::showWithMsg(std::optional<std::string> msg, std::shared_ptr<qmxUIProgressViewDelegate> delegate) {
  platform::DispatchQueue::main()->async([msg = std::move(msg), delegate = std::move(delegate)] {
    if (!g_qmxUIProgressView) {
      // Nowhere to show it: nothing is made, so no later hide has anything to wait for.
      auto key = platform::Window::keyWindow();
      if (!key) return;
      g_qmxUIProgressView = View::create<qmxUIProgressView>(key->bounds());
      key->addSubview(g_qmxUIProgressView);
    }
    const auto overlay = g_qmxUIProgressView;
    // Replaces the delegate of the show before, also with none, so an earlier caller no longer
    // hears of a cancel.
    overlay->setQmxdelegate(delegate);
    // A missing message reads as the default, never as a "(null)" text.
    overlay->setNsShowMsg(msg ? *msg : std::string(kDefaultMsg));
    // Needed for a reused overlay as well as a new one: init starts at alpha 0, and a touch goes
    // back to it.
    overlay->setAlpha(1);
    overlay->setNeedsLayout();
    overlay->layoutIfNeeded();
    overlay->setNeedsDisplay();
  });
}

void qmxUIProgressView::hidden() {
  platform::DispatchQueue::main()->async([] {
    if (!g_qmxUIProgressView) return;
    // The local reference keeps the view alive through the calls below, while the global is
    // already empty.
    const auto overlay = std::move(g_qmxUIProgressView);
    g_qmxUIProgressView = nullptr;
    overlay->setAlpha(0);
    overlay->setQmxdelegate({});
    overlay->removeFromSuperview();
  });
}

void qmxUIProgressView::init(const Rect& frame) {
  View::init(frame);
  setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
                      platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
  setBackgroundColor(platform::Color::clear());
  setAlpha(0);

  pIndicator_ = platform::ActivityIndicatorView::withStyle(platform::ActivityIndicatorViewStyle::WhiteLarge);
  addSubview(pIndicator_);
  pIndicator_->startAnimating();

  pLabel_ = View::create<platform::Label>(bounds());
  pLabel_->setAdjustsFontSizeToFitWidth(false);
  pLabel_->setTextAlignment(platform::TextAlignment::Center);
  pLabel_->setNumberOfLines(2);
  pLabel_->setBackgroundColor(platform::Color::clear());
  pLabel_->setTextColor(platform::Color::whiteColor());
  pLabel_->setFont(labelFont());
  pLabel_->setText(nsShowMsg_);
  addSubview(pLabel_);

  // No superview exists yet during creation, so this works from the frame given to init.
  setTransformForCurrentOrientation(false);
}

// Called at the end of each layout; an unchanged box asks for no redraw.
void qmxUIProgressView::setSzSize(Size size) {
  if (szSize_ == size) return;
  szSize_ = size;
  setNeedsDisplay();
}

void qmxUIProgressView::setTransformForCurrentOrientation(bool animated) {
  // Starting again from the parent's size keeps repeated calls from swapping bounds that an
  // earlier call has already swapped.
  if (auto parent = superview()) {
    setBounds(parent->bounds());
    setNeedsDisplay();
  }
  const platform::Environment env = platform::Environment::current();
  double angle = 0;
  switch (env.statusBarOrientation) {
    case platform::InterfaceOrientation::LandscapeLeft:
    case platform::InterfaceOrientation::LandscapeRight: {
      if (env.systemMajorVersion() < 8)
        angle = env.statusBarOrientation == platform::InterfaceOrientation::LandscapeLeft ? -std::numbers::pi / 2
                                                                                          : std::numbers::pi / 2;
      const Rect b = bounds();
      setBounds(Rect(0, 0, b.height(), b.width()));
      break;
    }
    case platform::InterfaceOrientation::PortraitUpsideDown:
      angle = std::numbers::pi;
      break;
    case platform::InterfaceOrientation::Portrait:
      break;
  }
  _rotationTransform = platform::AffineTransform::rotation(angle);
  if (animated) {
    platform::Animation::animate(0.3, [this] { setTransform(_rotationTransform); });
  } else {
    setTransform(_rotationTransform);
  }
}

// Stacks spinner and label in a centred box. On a 320 x 480 view, a 37 x 37 spinner and a text
// line of 100 x 15 give a content of 100 x (37 + 5 + 30) and a box of 140 x 112. The box top is at
// 184, the spinner at y 204 and the label at y 246, which ends 20 above the box's bottom edge at
// 296.
void qmxUIProgressView::layoutSubviews() {
  if (auto parent = superview()) setFrame(parent->bounds());
  // Four margins come off the width, two inside the box and two outside it: at 320 wide the
  // content gets at most 240 and the box 280, which leaves 20 free on either side.
  const double m = _nMargin;
  const double w = bounds().width();
  const double h = bounds().height();
  // A screen narrower than the margins leaves no room, not a negative one.
  const double widest = std::max(0.0, w - 4 * m);

  Rect spinner = pIndicator_->bounds();
  spinner.size.width = std::min(spinner.width(), widest);
  Size box{spinner.width(), spinner.height()};

  // An empty message leaves the spinner alone in the box: the label is emptied, not left
  // holding an earlier, longer text.
  double labelWidth = 0;
  double labelHeight = 0;
  if (!nsShowMsg_.empty()) {
    const Size text = platform::TextMeasurer::current()->sizeOfLine(nsShowMsg_, pLabel_->font());
    labelWidth = std::min(text.width, widest);
    // The text is measured as one line, but room for two is reserved, so a text wider than the
    // limit can wrap and a short one gets the same height.
    labelHeight = text.height * 2;
    box.width = std::max(box.width, labelWidth);
    box.height += labelHeight;
  }
  const double gap = labelHeight > 0 && spinner.height() > 0 ? kGap : 0;
  box.height += gap;
  box.width += 2 * m;
  box.height += 2 * m;

  double y = roundf32((h - box.height) / 2) + m;
  pIndicator_->setFrame(Rect(roundf32((w - spinner.width()) / 2), y, spinner.width(), spinner.height()));
  y += spinner.height() + gap;
  pLabel_->setFrame(Rect(roundf32((w - labelWidth) / 2), y, labelWidth, labelHeight));
  pLabel_->setText(nsShowMsg_);
  setSzSize(box);
}

// Uses the same rounding as layoutSubviews; if the two differed, spinner and text would sit off
// centre in the drawn box.
Rect qmxUIProgressView::boxRect() const {
  const Rect b = bounds();
  return Rect(b.minX() + roundf32((b.width() - szSize_.width) / 2), b.minY() + roundf32((b.height() - szSize_.height) / 2),
              szSize_.width, szSize_.height);
}

void qmxUIProgressView::drawRect(platform::Context& context, const Rect& rect) const {
  (void)rect;
  // Before the first layout the size is 0 x 0 and nothing is painted.
  if (szSize_.width <= 0 || szSize_.height <= 0) return;
  context.fillRect(boxRect(), platform::Color::white(0.2, 0.8), kCornerRadius);
}

void qmxUIProgressView::touchesEnded(const platform::Touches& touches) {
  (void)touches;
  // The delegate may drop the last other reference to this view, so it is held until the call
  // returns.
  const auto keep = sharedView();
  setAlpha(0);
  if (auto delegate = qmxdelegate_.lock()) {
    // Cleared before the call, so a further touch reports nothing until a show sets a delegate
    // again.
    qmxdelegate_.reset();
    delegate->qmxUIProgressViewCancel(*this);
  }
}
